#include "heuristics/pawn_races.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "heuristics/black_piece_mobility.h"
#include "heuristics/node_filter_helpers.h"
#include "heuristics/running_black_pawns.h"

namespace {

int Officers(const TChessboard& p, int side)
{
    return p.m_byPieceCount[PC_WHITE_QUEENS + side] + p.m_byPieceCount[PC_WHITE_ROOKS + side]
           + p.m_byPieceCount[PC_WHITE_BISHOPS + side] + p.m_byPieceCount[PC_WHITE_KNIGHTS + side];
}

// The White pawn's path from (file, rank + 1) to the 8th rank holds no Black piece or White pawn, and no Black
// pawn stands beside it.
bool IsPawnPathFree(const TChessboard& p, int file, int rank)
{
    for (int r = rank + 1; r <= 7; ++r) {
        const uint8_t code = p.m_board[Square(file, r)];
        if ((code & BLACK) != 0 || code == WP)
            return false;
        for (const int df : {-1, 1})
            if (IsOnBoard(file + df, r) && p.m_board[Square(file + df, r)] == BP)
                return false;
    }
    return true;
}

template <bool WithCapture>
void CollectRunningBlackPawns(TChessboard& p, TSquareList& running, uint8_t* flags, TSquareList& marked)
{
    running.Clear();
    marked.Clear();
    for (uint8_t s = 8; s < 56; ++s) {
        if (p.m_board[s] != BP)
            continue;
        uint8_t mark = 0;
        if (TestRunningBlackPawn(p, FileOf(s), RankOf(s), &mark) != 0) {
            if constexpr (WithCapture)
                flags[running.m_byCount] = !CanWhiteTakeAtOnce(p, s)                   ? 0
                                           : CanWhiteCaptureOnSquare(p, FileOf(s), RankOf(s)) ? 2
                                                                                              : 1;
            running.AddUnique(s);
        } else if (mark != 0) {
            marked.AddUnique(s);
        }
    }
}

} // namespace

bool CanWhiteTakeAtOnce(const TChessboard& p, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t king = p.WhiteKingSquare();
    const bool kingTakes = std::max(std::abs(FileOf(king) - f), std::abs(RankOf(king) - r)) == 1
                           && !p.IsSquareAttackedByBlackWithout(f, r, king);
    if (kingTakes)
        return true;
    if (p.m_chWhiteKingChecker >= 0 && p.m_chWhiteKingChecker != static_cast<int8_t>(square))
        return false;
    uint8_t entry;
    if (p.FindLegalWhiteAttacker(f, r, &entry))
        return true;
    if (p.m_board[square] != BP || r != 4 || p.m_pParent == nullptr || p.m_lastMove.to != square
        || p.m_lastMove.from != square + 16)
        return false;
    for (const int df : {-1, 1})
        if (IsOnBoard(f + df, r) && p.m_board[Square(f + df, r)] == WP
            && !p.DoesWhiteMoveExposeKing(MakeMove(Square(f + df, r), static_cast<uint8_t>(square + 8))))
            return true;
    return false;
}

void ClassifyRunningBlackPawns(TChessboard& p, TSquareList& running, TSquareList& marked)
{
    CollectRunningBlackPawns<false>(p, running, nullptr, marked);
}

void ListRunningBlackPawnsWithCapture(TChessboard& p, TSquareList& running, uint8_t* flags, TSquareList& marked)
{
    CollectRunningBlackPawns<true>(p, running, flags, marked);
}

bool CanWhitePawnRunPastMinorPieces(TChessboard& p, int startRank, int file, int rank)
{
    const int heavy = p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS];
    const int bishops = p.m_byPieceCount[PC_BLACK_BISHOPS], knights = p.m_byPieceCount[PC_BLACK_KNIGHTS];
    if (heavy + bishops != 0) {
        if (heavy != 0 || bishops != 1 || knights != 0)
            return false;
        const uint8_t* bishop = std::find(p.m_board, p.m_board + 64, BB);
        if (bishop == p.m_board + 64 || CanBlackBishopStopWhitePawn(p, static_cast<uint8_t>(bishop - p.m_board), file, rank))
            return false;
    } else if (knights != 0) {
        if (rank >= 7 || p.m_board[Square(file, rank + 1)] != EMPTY)
            return false;
        for (uint8_t s = 0; s < 64; ++s)
            if (p.m_board[s] == BN && CanBlackKnightCatchWhitePawn(p, s, file, rank + 1))
                return false;
    }
    const int h = rank > startRank + 1 ? std::abs(7 - (startRank + 1)) : std::abs(7 - startRank);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int m = std::max(std::abs(7 - kr), std::abs(file - kf));
    if (h >= m) {
        if (std::abs(7 - kr) == std::abs(file - kf)) {
            // The king on a diagonal of the promotion square: Black pieces on the way slow it down.
            const int sf = file > kf ? 1 : -1;
            int count = 0;
            for (int f = kf + sf, r = kr + 1; r < 7; f += sf, ++r)
                count += (p.m_board[Square(f, r)] & BLACK) != 0 ? 1 : 0;
            if (m + count < h)
                return false;
            if (count == 1 && m + 1 == h) {
                for (int f = kf + sf, r = kr + 1; r < 7; f += sf, ++r) {
                    if (p.m_board[Square(f, r)] != BP)
                        continue;
                    if ((p.m_board[Square(f, r - 1)] & BLACK) == 0) {
                        if (r != 5 || !p.CanWhitePawnCaptureOn(f, 4))
                            return false;
                        if (p.m_board[Square(f, 6)] != BP && !p.IsSquareAttackedByWhite(f, r))
                            return false;
                    }
                    break;
                }
            }
        } else {
            const bool near = std::abs(kf - file) <= 2;
            const bool queen = p.m_byPieceCount[PC_WHITE_QUEENS] != 0, rook = p.m_byPieceCount[PC_WHITE_ROOKS] != 0;
            if ((near && !queen) || (!near && !queen && !rook))
                return false;
        }
    }
    return IsPawnPathFree(p, file, rank);
}

bool CanWhitePawnBelowRun(const TChessboard& p, int file, int rank)
{
    for (int r = rank - 1; r >= 1; --r) {
        const uint8_t code = p.m_board[Square(file, r)];
        if (code != EMPTY)
            return code == WP && CanWhitePawnRunUnopposed(p, file, r);
    }
    return false;
}

bool HasRunningWhitePawnAbove(const TChessboard& p, uint8_t square)
{
    for (int s = (square | 7) + 1; s < 64; ++s)
        if (p.m_board[s] == WP && CanWhitePawnRunUnopposed(p, FileOf(static_cast<uint8_t>(s)), RankOf(static_cast<uint8_t>(s))))
            return true;
    return false;
}

bool HasFartherRunningWhitePawnOnRank(const TChessboard& p, uint8_t pawn)
{
    if (p.m_byPieceCount[PC_WHITE_PAWNS] == 1)
        return false;
    const int c = std::abs(7 - p.m_byBlackKingRank), kf = p.m_byBlackKingFile, r = RankOf(pawn);
    const int own = std::max(c, std::abs(FileOf(pawn) - kf));
    for (int f = 0; f < 8; ++f) {
        const uint8_t s = Square(f, r);
        if (s != pawn && p.m_board[s] == WP && own < std::max(c, std::abs(f - kf)) && CanWhitePawnRunUnopposed(p, f, r))
            return true;
    }
    return false;
}

bool HasPassedWhitePawnBelow(const uint8_t* board, uint8_t square)
{
    const int file = FileOf(square);
    for (int r = RankOf(square) - 1; r >= 1; --r) {
        const uint8_t code = board[Square(file, r)];
        if (code == BP)
            return false;
        if (code != WP)
            continue;
        bool opposed = false;
        for (int f = std::max(0, file - 1); f <= std::min(7, file + 1) && !opposed; ++f)
            for (int above = r + 1; above <= 6 && !opposed; ++above)
                opposed = board[Square(f, above)] == BP;
        if (!opposed)
            return true;
    }
    return false;
}

void ListMostAdvancedRunningBlackPawns(TChessboard& p, TSquareList& out)
{
    TSquareList running, marked;
    uint8_t flags[23] = {};
    ListRunningBlackPawnsWithCapture(p, running, flags, marked);
    int lowest = 8;
    for (int i = 0; i < running.m_byCount; ++i)
        if (flags[i] == 0 && !marked.Contains(running.m_bySquares[i]))
            lowest = std::min(lowest, RankOf(running.m_bySquares[i]));
    for (int i = 0; i < running.m_byCount; ++i) {
        const uint8_t s = running.m_bySquares[i];
        if (flags[i] == 0 && !marked.Contains(s) && RankOf(s) == lowest)
            out.AddUnique(s);
    }
}

bool IsRunningBlackPawnOnFile(TChessboard& p, uint8_t pawn, uint8_t target)
{
    const int fb = FileOf(target), ra = RankOf(pawn);
    TSquareList advanced;
    advanced.Clear();
    bool listed = false;
    const auto inList = [&](uint8_t s) {
        if (!listed) {
            ListMostAdvancedRunningBlackPawns(p, advanced);
            listed = true;
        }
        return advanced.Contains(s);
    };
    if ((fb == 0 || fb == 7) && p.m_board[Square(7 - fb, 7 - ra)] == BP && inList(Square(7 - fb, 7 - ra)))
        return true;
    for (int i = 1; i < ra; ++i) {
        const uint8_t s = Square(fb, i);
        if (p.m_board[s] != BP)
            continue;
        bool open = true;
        for (int r = i + 1; r < ra && open; ++r)
            open = p.m_board[Square(fb, r)] == EMPTY;
        if (open && inList(s))
            return true;
    }
    return false;
}

bool DoWhitePawnsWinRace(TChessboard& p, uint8_t square)
{
    const int lim = 7 - RankOf(square);
    for (int s = std::max(0, 8 * lim); s < 64; ++s) {
        const uint8_t sq = static_cast<uint8_t>(s);
        const int f = FileOf(sq), r = RankOf(sq);
        if (p.m_board[sq] != WP || !CanWhitePawnRunUnopposed(p, f, r))
            continue;
        if (r > lim)
            return false;
        int next = -1;
        if (f > 0 && r < 7 && (p.m_board[Square(f - 1, r + 1)] & BLACK) != 0)
            next = Square(f - 1, r + 1);
        else if (f < 7 && r < 7 && (p.m_board[Square(f + 1, r + 1)] & BLACK) != 0)
            next = Square(f + 1, r + 1);
        else if (r < 7 && p.m_board[Square(f, r + 1)] == EMPTY)
            next = Square(f, r + 1);
        if (next >= 0 && IsRunningBlackPawnOnFile(p, sq, static_cast<uint8_t>(next)))
            return false;
        if (Officers(p, 0) != 0 && CanWhiteOfficerStopPawn(p, square))
            return false;
    }
    return true;
}

uint8_t RateBlackPawnRace(const TChessboard& p, uint8_t pawn, uint8_t other, const TSquareList& first,
                          const TSquareList& second)
{
    const int f = FileOf(pawn), r = RankOf(pawn);
    if (r < 6 && p.m_byPieceCount[PC_BLACK_PAWNS] != 0)
        for (const int df : {-1, 1})
            if (IsOnBoard(f + df, r + 1) && p.m_board[Square(f + df, r + 1)] == BP && p.PassesBlackPinRule(f + df, r + 1, f, r))
                return 0;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if ((std::max(std::abs(kf - f), std::abs(kr - r)) == 1 && !p.IsSquareAttackedByWhite(f, r))
        || p.IsSquareAttackedByBlackIgnoringKing(f, r))
        return 0;
    uint8_t rating = 2;
    if (other < 64 && p.m_board[other] == BP) {
        rating = IsInForwardCone(p, pawn, other) ? 1 : 0;
        if (rating == 0)
            return 0;
    }
    for (const TSquareList* list : {&first, &second})
        for (int i = 0; i < list->m_byCount; ++i) {
            const uint8_t v = IsInForwardCone(p, pawn, list->m_bySquares[i]) ? 1 : 0;
            if (v < rating) {
                if (v == 0)
                    return 0;
                rating = v;
            }
        }
    return rating;
}

uint8_t CountBlackKingRegionSpan(const TChessboard& p)
{
    TSquareList64 region;
    region.Clear();
    ListBlackKingReachableSquares(p, region);
    if (region.m_byCount == 0)
        return 0;
    uint8_t files = 0, ranks = 0;
    for (int i = 0; i < region.m_byCount; ++i) {
        files = static_cast<uint8_t>(files | (1u << FileOf(region.m_bySquares[i])));
        ranks = static_cast<uint8_t>(ranks | (1u << RankOf(region.m_bySquares[i])));
    }
    return static_cast<uint8_t>(std::min(__builtin_popcount(files), __builtin_popcount(ranks)));
}

uint8_t CountBlackKingRegionSpanAfterMove(const TChessboard& p, uint8_t from, uint8_t to)
{
    TChessboard q = p;
    const uint8_t captured = q.m_board[to], moving = q.m_board[from];
    if (const int index = PieceCountIndex(captured); index >= 0)
        --q.m_byPieceCount[index];
    q.m_board[to] = EMPTY;
    q.m_board[from] = EMPTY;
    if (const int index = PieceCountIndex(moving); index >= 0)
        --q.m_byPieceCount[index];
    q.PutPiece(to, moving);
    q.RebuildWhitePieceSquares();
    return CountBlackKingRegionSpan(q);
}

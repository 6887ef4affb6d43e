// Material-specific ending patterns of the node filter: two rooks against a minor piece near a corner, a rook
// against split pawns, mutual blockades, Black pawn-only endings, the last Black officer, rook-pair
// transpositions, and the small pawn and king-zone helpers they ask.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

int Count(const TChessboard& p, int index) { return p.m_byPieceCount[index]; }
bool IsBlackKingOnEdge(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0; }

constexpr int KNIGHT_JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int DIAGONALS[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

// The White rooks: from the piece-square lists when they are valid, else scanned from a1.
int ListWhiteRooks(const TChessboard& p, uint8_t* out)
{
    int n = 0;
    if (p.m_bPieceSquaresValid == 1) {
        for (int i = 0; i < std::min(Count(p, PC_WHITE_ROOKS), 2); ++i)
            out[n++] = p.m_byWhiteRookSquares[i];
        return n;
    }
    for (int s = 0; s < 64 && n < 10; ++s)
        if (p.m_board[s] == WR)
            out[n++] = static_cast<uint8_t>(s);
    return n;
}

// The rook check on the back rank (Ranks) or on the edge file (files): coordinates are read through Along/Across,
// so that one walk serves both.
template <bool Ranks>
uint8_t FindRookEdgeCheck(const TChessboard& p, uint8_t& excluded)
{
    // Across: the coordinate the check line is named by (rank for the back rank); Along: the other one.
    const auto across = [](int square) { return Ranks ? RankOf(static_cast<uint8_t>(square)) : FileOf(static_cast<uint8_t>(square)); };
    const auto along = [](int square) { return Ranks ? FileOf(static_cast<uint8_t>(square)) : RankOf(static_cast<uint8_t>(square)); };
    const auto at = [](int a, int c) { return Ranks ? Square(a, c) : Square(c, a); }; // (along, across)
    const uint8_t king = p.BlackKingSquare();
    int minor = -1;
    for (int s = 0; s < 64 && minor < 0; ++s)
        if (p.m_board[s] == BB)
            minor = s;
    for (int s = 0; s < 64 && minor < 0; ++s)
        if (p.m_board[s] == BN)
            minor = s;
    if (minor >= 0 && across(minor) == across(king))
        return static_cast<uint8_t>(across(king));
    uint8_t rooks[10];
    const int n = ListWhiteRooks(p, rooks);
    for (int i = 0; i < n; ++i) {
        const uint8_t rook = rooks[i];
        if (std::abs(across(rook) - across(king)) > 1)
            continue;
        if (across(rook) == 0 || across(rook) == 7)
            return static_cast<uint8_t>(across(rook));
        if (rook == excluded)
            continue;
        int edge;
        if (across(king) <= 1)
            edge = 0;
        else if (across(king) >= 6)
            edge = 7;
        else
            continue;
        const int step = edge == 0 ? -1 : 1;
        bool clear = true;
        for (int c = across(rook) + step; c != edge && clear; c += step)
            clear = p.m_board[at(along(rook), c)] == EMPTY;
        const int low = std::min(along(king), along(rook)), high = std::max(along(king), along(rook));
        for (int a = low + 1; a < high && clear; ++a)
            clear = p.m_board[at(a, edge)] == EMPTY;
        const uint8_t landing = at(along(rook), edge);
        if (clear && !p.IsSquareAttackedByBlackIgnoringKing(FileOf(landing), RankOf(landing))) {
            excluded = rook;
            return static_cast<uint8_t>(edge);
        }
    }
    return 255;
}

// Every on-board square reached by the steps from (file, rank) passes the test.
template <typename Steps, typename Test>
bool AllNeighbours(int file, int rank, const Steps& steps, Test&& test)
{
    for (const auto& step : steps) {
        const int f = file + step[0], r = rank + step[1];
        if (IsOnBoard(f, r) && !test(Square(f, r)))
            return false;
    }
    return true;
}

bool IsBlackNonKing(uint8_t code) { return (code & BLACK) != 0 && (code & KIND_MASK) != KIND_KING; }

// Part of the mutual blockade: a White piece (knight or bishop) is shut in, either by a Black pawn above it on its
// file with nothing but empty squares or the White king between, or by White pawns on all its move squares.
template <typename Steps>
bool IsWhiteMinorShutIn(const TChessboard& p, int file, int rank, const Steps& steps)
{
    for (int r = rank + 1; r < 8; ++r) {
        const uint8_t code = p.m_board[Square(file, r)];
        if (code == BP)
            return true;
        if (code != EMPTY && code != WK)
            break;
    }
    return AllNeighbours(file, rank, steps, [&](uint8_t s) { return p.m_board[s] == WP; });
}

} // namespace

// The White king or pawn beside or below the square's file on a lower rank gives the square White support, and so
// does a White officer there that is entombed (it stays where it stands).
bool HasNoWhiteSupportBelow(const TChessboard& p, int file, int rank)
{
    if (rank == 0)
        return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, file, rank) != 1;
    for (int r = 0; r < rank; ++r)
        for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f) {
            const uint8_t s = Square(f, r);
            const uint8_t code = p.m_board[s];
            if (code == WK || code == WP)
                return false;
            if ((code & WHITE) != 0 && IsWhitePieceEntombed(p, s))
                return false;
        }
    return true;
}

uint8_t FindMobileLowBlackPawn(const TChessboard& position)
{
    const TChessboard& p = position;
    for (int s = 8; s < 64; ++s) {
        if (p.m_board[s] != BP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(s)), r = RankOf(static_cast<uint8_t>(s));
        if (r >= 4)
            return 255;
        if (p.m_board[Square(f, r - 1)] == EMPTY && p.PassesBlackPinRule(f, r, f, r - 1)
            && HasNoWhiteSupportBelow(p, f, r - 1))
            return static_cast<uint8_t>(s);
        for (int tf = f - 1; tf <= f + 1; tf += 2)
            if (tf >= 0 && tf < 8 && p.m_board[Square(tf, r - 1)] == WP && p.PassesBlackPinRule(f, r, tf, r - 1)
                && HasNoWhiteSupportBelow(p, tf, r - 1) && !p.IsSquareAttackedByWhite(tf, r - 1))
                return static_cast<uint8_t>(s);
    }
    return 255;
}

bool TestTwoRooksAgainstMinorInCorner(const TChessboard& position)
{
    const TChessboard& p = position;
    if (p.m_chWhiteKingChecker >= 0 || p.m_chBlackKingChecker >= 0 || !IsBlackKingOnEdge(p)
        || EdgeDistance[p.m_byBlackKingFile] >= 2 || EdgeDistance[p.m_byBlackKingRank] >= 2)
        return false;
    if (Count(p, PC_WHITE_ROOKS) != 2 || Count(p, PC_WHITE_QUEENS) != 0
        || Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS) != 1
        || Count(p, PC_BLACK_BISHOPS) + Count(p, PC_BLACK_KNIGHTS) != 1
        || Count(p, PC_BLACK_ROOKS) + Count(p, PC_BLACK_QUEENS) != 0)
        return false;
    return CountRooksConfiningBlackKing(p) != 0;
}

uint8_t FindRookBackRankCheck(const TChessboard& position, uint8_t& rookSquare)
{
    return FindRookEdgeCheck<true>(position, rookSquare);
}
uint8_t FindRookEdgeFileCheck(const TChessboard& position, uint8_t& rookSquare)
{
    return FindRookEdgeCheck<false>(position, rookSquare);
}

uint8_t RateWhiteMinorPieceReach(const TChessboard& position, int file, int rank)
{
    const TChessboard& p = position;
    for (int s = 0; s < 64; ++s) {
        if (p.m_board[s] != WB)
            continue;
        const int bf = FileOf(static_cast<uint8_t>(s)), br = RankOf(static_cast<uint8_t>(s));
        // Reaches the line (on it already, or one diagonal move onto an empty square of it).
        const auto reaches = [&](bool fileLine) {
            if ((fileLine ? bf : br) == (fileLine ? file : rank))
                return true;
            for (const auto& d : DIAGONALS)
                for (int f = bf + d[0], r = br + d[1]; IsOnBoard(f, r) && p.m_board[Square(f, r)] == EMPTY;
                     f += d[0], r += d[1])
                    if ((fileLine ? f : r) == (fileLine ? file : rank))
                        return true;
            return false;
        };
        return static_cast<uint8_t>((reaches(true) ? 1 : 0) + (reaches(false) ? 1 : 0));
    }
    for (int s = 0; s < 64; ++s)
        if (p.m_board[s] == WN)
            return static_cast<uint8_t>((std::abs(FileOf(static_cast<uint8_t>(s)) - file) <= 2 ? 1 : 0)
                                        + (std::abs(RankOf(static_cast<uint8_t>(s)) - rank) <= 2 ? 1 : 0));
    return 0;
}

uint16_t DetectRookPairTransposition(const TChessboard& position)
{
    const TChessboard* parent = position.m_pParent;
    if (parent == nullptr || parent->m_pParent == nullptr || parent->m_pParent->m_pParent == nullptr)
        return 0;
    const TMove w1 = parent->m_lastMove, w0 = parent->m_pParent->m_pParent->m_lastMove;
    if (w1.to > 63 || w0.to > 63 || position.m_board[w1.to] != WR || position.m_board[w0.to] != WR)
        return 0;
    const bool w1File = FileOf(w1.from) == FileOf(w1.to), w0File = FileOf(w0.from) == FileOf(w0.to);
    bool matches;
    if (w1File)
        matches = w0File && RankOf(w0.to) == RankOf(w1.from) && RankOf(w0.from) == RankOf(w1.to);
    else
        matches = !w0File && FileOf(w0.to) == FileOf(w1.from) && FileOf(w0.from) == FileOf(w1.to);
    return matches ? static_cast<uint16_t>(w0.to * 256 + w1.to) : 0;
}

bool IsMutualBlockadePosition(const TChessboard& position)
{
    const TChessboard& p = position;
    if (Count(p, PC_BLACK_PAWNS) == 0 || Count(p, PC_WHITE_QUEENS) != 0 || Count(p, PC_WHITE_ROOKS) != 0
        || Count(p, PC_BLACK_ROOKS) != 0 || Count(p, PC_BLACK_QUEENS) != 0)
        return false;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        const int f = FileOf(static_cast<uint8_t>(s)), r = RankOf(static_cast<uint8_t>(s));
        if (code == WP) {
            if (r == 7)
                return false;
            const uint8_t front = p.m_board[Square(f, r + 1)];
            if (front == EMPTY || front == WK)
                return false;
            for (int df = -1; df <= 1; df += 2)
                if (IsOnBoard(f + df, r + 1) && (p.m_board[Square(f + df, r + 1)] & BLACK) != 0)
                    return false;
        } else if (code == WN) {
            if (!IsWhiteMinorShutIn(p, f, r, KNIGHT_JUMPS))
                return false;
        } else if (code == WB) {
            if (!IsWhiteMinorShutIn(p, f, r, DIAGONALS))
                return false;
        } else if (code == BN || code == BB) {
            const bool shut = code == BN ? AllNeighbours(f, r, KNIGHT_JUMPS, [&](uint8_t t) { return IsBlackNonKing(p.m_board[t]); })
                                         : AllNeighbours(f, r, DIAGONALS, [&](uint8_t t) { return IsBlackNonKing(p.m_board[t]); });
            if (!shut)
                return false;
        }
    }
    const auto coveredOrBlack = [&](uint8_t s) {
        uint8_t entry;
        return (p.m_board[s] & BLACK) != 0 || p.FindWhiteAttackerPinMarked(FileOf(s), RankOf(s), &entry);
    };
    const uint8_t whiteKing = p.WhiteKingSquare(), blackKing = p.BlackKingSquare();
    if (KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank) == 2) {
        TSquareList common{};
        ListCommonNeighbourSquares(whiteKing, blackKing, common);
        for (int i = 0; i < common.m_byCount; ++i)
            if (!coveredOrBlack(common.m_bySquares[i]))
                return false;
    }
    // Exactly one flight of the Black king, and that flight boxed in.
    int flights = 0;
    uint8_t flight = 255;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            const uint8_t s = Square(f, r);
            if ((p.m_board[s] & BLACK) == 0 && !p.IsSquareAttackedByWhite(f, r)) {
                ++flights;
                flight = s;
            }
        }
    if (flights != 1)
        return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(flight) + df, r = RankOf(flight) + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || Square(f, r) == blackKing)
                continue;
            if ((p.m_board[Square(f, r)] & BLACK) == 0 && !p.IsSquareAttackedByWhite(f, r))
                return false;
        }
    return HasWhiteKingFlightSquareKingOnBoard(p);
}

bool AreBlackPawnsIsolatedAndSlow(TChessboard& position)
{
    TChessboard& p = position;
    if (HasMobileBlackMinorOrMajorPiece(p))
        return false;
    const int queenFile = FileOf(p.m_byWhiteQueenSquare);
    bool accepted[8] = {};
    bool seen[8] = {};
    for (int s = 8; s < 56; ++s) {
        const int f = FileOf(static_cast<uint8_t>(s)), r = RankOf(static_cast<uint8_t>(s));
        if (p.m_board[s] != BP || seen[f])
            continue;
        seen[f] = true; // the lowest Black pawn of the file
        if ((f > 0 && accepted[f - 1]) || (f < 7 && accepted[f + 1]))
            return false;
        const uint8_t below = p.m_board[Square(f, r - 1)];
        if ((below & BLACK) != 0 || below == WK)
            continue;
        if (std::abs(f - queenFile) <= 1 || std::abs(f - p.m_byWhiteKingFile) == 1 || r + std::abs(f - queenFile) < 7)
            return false;
        accepted[f] = true;
    }
    return true;
}

uint8_t RateBlackPawnsOnlyEnding(const TChessboard& position)
{
    const TChessboard& p = position;
    if (Count(p, PC_BLACK_PAWNS) == 0 || BlackOfficers(p) != 0)
        return 0;
    const int officers = WhiteOfficers(p);
    if (officers > 2 || (officers == 2 && Count(p, PC_WHITE_QUEENS) + Count(p, PC_WHITE_ROOKS) != 0))
        return 0;
    bool running = false;
    for (int s = 8; s < 56 && !running; ++s)
        if (p.m_board[s] == WP) {
            const int f = FileOf(static_cast<uint8_t>(s)), r = RankOf(static_cast<uint8_t>(s));
            running = !HasBlackPawnAheadOnAdjacentFiles(p, f, r) && p.m_wPliesLeft / 2 + 1 >= 7 - r;
        }
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    bool strong = Count(p, PC_WHITE_QUEENS) != 0
                  || (Count(p, PC_WHITE_PAWNS) >= 3 && CountWhitePawnsNearBlackKing(p) >= 3);
    if (!strong && officers == 2
        && KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, kf, kr) == 2) {
        bool pawnBelow = false;
        for (int f = std::max(kf - 1, 0); f <= std::min(kf + 1, 7); ++f)
            for (int r = kr - 2; r <= kr - 1; ++r)
                pawnBelow = pawnBelow || (r >= 0 && p.m_board[Square(f, r)] == WP);
        strong = pawnBelow && CountWhitePiecesControllingBlackKingZone(p) > 1;
    }
    const int t = strong ? 1 : 0;
    const int free = std::min<int>(CountBlackKingFlightSquares(p), t + 1);
    if (running)
        return free > t && FindMobileLowBlackPawn(p) != 255 ? 255 : 0;
    if (free > t || (Count(p, PC_WHITE_PAWNS) == 0 && officers == 1 && !IsBlackKingOnEdge(p)))
        return FindMobileLowBlackPawn(p) != 255 ? 1 : 0;
    return 0;
}

bool CanWhiteTakeLastBlackOfficer(TChessboard& position)
{
    TChessboard& p = position;
    if (BlackOfficers(p) != 1)
        return false;
    const int heavy = Count(p, PC_WHITE_QUEENS) + Count(p, PC_WHITE_ROOKS);
    const int minors = Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS);
    if (!((heavy == 1 && minors == 0) || (heavy == 0 && minors == 2)))
        return false;
    int officer = -1;
    for (int s = 0; s < 64 && officer < 0; ++s)
        if (IsBlackNonKing(p.m_board[s]) && p.m_board[s] != BP)
            officer = s;
    if (officer < 0)
        return false;
    const uint8_t target = static_cast<uint8_t>(officer);
    uint8_t capturers[48];
    const int n = ListSafeWhiteCapturesOfSquare(p, FileOf(target), RankOf(target), capturers);
    TTrialSlot slot(p);
    for (int i = 0; i < n; ++i) {
        const uint8_t from = capturers[i];
        const bool pawn = p.m_board[from] == WP;
        // A pawn beside the target takes en passant onto the square above it; one reaching the 8th rank queens.
        const uint8_t to = pawn && RankOf(from) == RankOf(target) ? static_cast<uint8_t>(target + 8) : target;
        const TMove capture = MakeMove(from, to, pawn && RankOf(to) == 7 ? KIND_QUEEN : 0);
        if (slot.MakeWhite(capture) != 0 && RateBlackPawnsOnlyEnding(slot.Child()) == 1)
            return true;
    }
    return false;
}

uint8_t FindRookFileBetweenPromotingPawns(const TChessboard& position, const TSquareList& pawns)
{
    const TChessboard& p = position;
    if (Count(p, PC_WHITE_ROOKS) != 1 || Count(p, PC_WHITE_QUEENS) + Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS) != 0
        || BlackOfficers(p) != 0 || pawns.m_byCount < 2)
        return 0;
    bool rookOnFirst = false;
    for (int s = 0; s < 8; ++s)
        rookOnFirst = rookOnFirst || p.m_board[s] == WR;
    if (!rookOnFirst)
        return 0;
    for (int s = 8; s < 56; ++s)
        if (p.m_board[s] == WP && !HasBlackPawnAheadOnAdjacentFiles(p, FileOf(static_cast<uint8_t>(s)), RankOf(static_cast<uint8_t>(s))))
            return 0;
    int files[2], found = 0;
    for (int i = pawns.m_byCount - 1; i >= 0 && found < 2; --i)
        if (RankOf(pawns.m_bySquares[i]) <= 1)
            files[found++] = FileOf(pawns.m_bySquares[i]);
    if (found < 2 || std::abs(files[0] - files[1]) != 4)
        return 0;
    for (int i = 0; i < pawns.m_byCount; ++i) {
        const int r = RankOf(pawns.m_bySquares[i]), f = FileOf(pawns.m_bySquares[i]);
        if ((r == 0 || r == 2 || r == 3) && (std::abs(f - files[0]) == 1 || std::abs(f - files[1]) == 1))
            return 0;
    }
    return static_cast<uint8_t>((files[0] + files[1]) / 2);
}

bool IsRookVersusSplitPawns(const TChessboard& position)
{
    const TChessboard& p = position;
    if (Count(p, PC_WHITE_PAWNS) != 1 || Count(p, PC_WHITE_ROOKS) != 1
        || Count(p, PC_WHITE_QUEENS) + Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS) != 0 || BlackOfficers(p) != 0)
        return false;
    int rook = -1;
    for (int s = 0; s < 8 && rook < 0; ++s)
        if (p.m_board[s] == WR)
            rook = s;
    if (rook < 0)
        return false;
    const int rf = FileOf(static_cast<uint8_t>(rook));
    for (int df = -1; df <= 1; df += 2)
        if (IsOnBoard(rf + df, 1) && p.m_board[Square(rf + df, 1)] == BP
            && p.PassesBlackPinRule(rf + df, 1, rf, 0))
            return false;
    if (KingDistance(rf, 0, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1)
        return false;
    int onSecond = 0;
    bool files[8] = {};
    for (int s = 8; s < 64; ++s)
        if (p.m_board[s] == BP) {
            files[FileOf(static_cast<uint8_t>(s))] = true;
            onSecond += RankOf(static_cast<uint8_t>(s)) == 1 ? 1 : 0;
        }
    for (int f = 0; f < 7; ++f)
        if (files[f] && files[f + 1])
            return false;
    return Count(p, PC_BLACK_PAWNS) >= 2 && onSecond >= 2;
}

uint8_t FindMostValuableMovedBlackPiece(const TChessboard& position)
{
    const TChessboard& p = position;
    if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0 || p.m_pSearchContext == nullptr)
        return 255;
    const int n = std::min<int>(p.m_pSearchContext->m_state.m_byTrackedPieceCount, 8);
    uint8_t best = 255;
    int bestValue = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t s = p.m_byMovedBlackPieces[i];
        if (s > 63)
            continue;
        const int value = MaterialValue(p.m_board[s]);
        if (value > bestValue) {
            bestValue = value;
            best = s;
        }
    }
    return best;
}

uint8_t IsBlackPieceEntombed(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    const uint8_t code = p.m_board[square];
    const int f = FileOf(square), r = RankOf(square);
    const auto isPawn = [&](uint8_t s) { return (p.m_board[s] & KIND_MASK) == KIND_PAWN; };
    if (code == BB) {
        if (Count(p, PC_BLACK_ROOKS) + Count(p, PC_BLACK_QUEENS) == 0)
            return 0;
        const bool onEdge = f == 0 || f == 7 || r == 0 || r == 7;
        if (!onEdge || !AllNeighbours(f, r, DIAGONALS, isPawn))
            return 0;
        const int dir = board_lines::Sign(p.m_byWhiteKingFile - f);
        if (r == 0 && p.m_byWhiteKingRank == 0 && dir != 0)
            for (int g = f + dir; g >= 0 && g < 8; g += dir)
                if (p.m_board[Square(g, 1)] == BP)
                    return 2;
        return 1;
    }
    if (code != BR)
        return 0;
    constexpr int ORTHOGONALS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    if (!AllNeighbours(f, r, ORTHOGONALS, [&](uint8_t s) { return IsBlackNonKing(p.m_board[s]); }))
        return 0;
    TChessboard lifted = p;
    lifted.m_board[square] = EMPTY;
    --lifted.m_byPieceCount[PC_BLACK_ROOKS];
    const auto immobileAndCovered = [&](uint8_t s) {
        const int nf = FileOf(s), nr = RankOf(s);
        bool immobile = false;
        if (p.m_board[s] == BP) {
            immobile = nr > 0 && p.m_board[Square(nf, nr - 1)] != EMPTY;
            for (int df = -1; df <= 1 && immobile; df += 2)
                if (nr > 0 && IsOnBoard(nf + df, nr - 1) && (p.m_board[Square(nf + df, nr - 1)] & WHITE) != 0)
                    immobile = false;
        } else if (p.m_board[s] == BB) {
            immobile = AllNeighbours(nf, nr, DIAGONALS, [&](uint8_t t) { return p.m_board[t] == BP; });
        }
        return immobile && lifted.IsSquareAttackedByBlack(nf, nr);
    };
    return AllNeighbours(f, r, ORTHOGONALS, immobileAndCovered) ? 1 : 0;
}

bool CanWhiteWinBlackOfficerAfterMove(TChessboard& position, TMove move)
{
    (void)position;
    (void)move;
    // Not yet complete: waits for HasBlackReplyAgainstSquare (Black has a reply saving the piece), a helper of the
    // candidate trials; until it exists Black is taken to have one and the officer is never counted as won.
    return false;
}

bool DidLastMoveFreeWhitePawn(const TChessboard& position)
{
    const TChessboard& p = position;
    if (p.m_pParent == nullptr)
        return false;
    const TChessboard& parent = *p.m_pParent;
    const uint8_t e = p.m_lastMove.from, d = p.m_lastMove.to;
    if (d > 63 || e > 63)
        return false;
    for (int s = 8; s < 56; ++s) {
        if (p.m_board[s] != WP)
            continue;
        const bool moved = s == d && parent.m_board[e] == WP;
        const uint8_t start = moved ? e : static_cast<uint8_t>(s);
        const int f = FileOf(start);
        bool ruledOut = false, obstacle = false;
        for (int r = RankOf(start) + 1; r < 8 && !ruledOut; ++r) {
            const uint8_t sq = Square(f, r);
            const auto meet = [&](uint8_t at) {
                obstacle = true;
                ruledOut = ruledOut || at != d;
            };
            const uint8_t code = parent.m_board[sq];
            if ((code & BLACK) != 0 || code == WP)
                meet(sq);
            for (int df = -1; df <= 1; df += 2)
                if (IsOnBoard(f + df, r) && parent.m_board[Square(f + df, r)] == BP)
                    meet(Square(f + df, r));
            uint8_t attackers[40];
            const int n = parent.CollectLegalBlackAttackersWithKing(f, r, attackers);
            if (n > 1)
                ruledOut = true;
            else if (n == 1)
                meet(attackers[0] & 0x3F);
        }
        if (ruledOut || !obstacle)
            continue;
        if (!moved)
            return true;
        bool free = true;
        for (int r = RankOf(d) + 1; r < 8 && free; ++r) {
            const uint8_t code = p.m_board[Square(FileOf(d), r)];
            free = (code & BLACK) == 0 && code != WP && !p.IsSquareAttackedByBlack(FileOf(d), r);
            for (int df = -1; df <= 1 && free; df += 2)
                free = !(IsOnBoard(FileOf(d) + df, r) && p.m_board[Square(FileOf(d) + df, r)] == BP);
        }
        if (free)
            return true;
    }
    return false;
}

bool FindDoubledPawnRookPattern(const TChessboard& position, uint8_t* out)
{
    const TChessboard& p = position;
    if (p.m_bPieceSquaresValid != 1 || Count(p, PC_BLACK_PAWNS) < 3 || Count(p, PC_WHITE_ROOKS) == 0
        || RankOf(p.m_byWhiteRookSquares[0]) != 0)
        return false;
    uint8_t list[64];
    int n = 0;
    for (int s = 8; s < 56; ++s)
        if (p.m_board[s] == BP)
            list[n++] = static_cast<uint8_t>(s);
    if (n < 2 || RankOf(list[0]) != 1)
        return false;
    const int secondRank = RankOf(list[1]), secondFile = FileOf(list[1]);
    if (p.m_board[list[0] - 8] != WR) {
        if (secondRank > 2)
            return false;
        for (int df = -1; df <= 1; ++df)
            if (IsOnBoard(secondFile + df, secondRank - 1) && p.m_board[Square(secondFile + df, secondRank - 1)] == WP)
                return false;
    } else if (secondRank != 1) {
        return false;
    }
    if (p.m_byBlackKingRank <= p.m_byWhiteKingRank)
        return false;
    int a = -1;
    for (int i = 0; i < n && a < 0; ++i) {
        if (RankOf(list[i]) != 1)
            continue;
        const int f = FileOf(list[i]);
        if (p.m_board[Square(f, 2)] == BP || (p.m_board[Square(f, 2)] == EMPTY && p.m_board[Square(f, 3)] == BP))
            a = f;
    }
    if (a < 0 || (p.m_board[Square(a, 2)] != BP && p.m_board[Square(a, 3)] != BP))
        return false;
    // The files next to a file: Black pawns only from rank index `from` up with a White pawn right below them, and
    // no White pawn on the 2nd or 3rd rank.
    const auto neighboursHeld = [&](int file, int from) {
        for (int g = file - 1; g <= file + 1; g += 2) {
            if (g < 0 || g > 7)
                continue;
            if (p.m_board[Square(g, 1)] == WP || p.m_board[Square(g, 2)] == WP)
                return false;
            for (int r = 1; r < 7; ++r)
                if (p.m_board[Square(g, r)] == BP && (r < from || p.m_board[Square(g, r - 1)] != WP))
                    return false;
        }
        return true;
    };
    if (!neighboursHeld(a, 5))
        return false;
    int b = -1, bRank = 0;
    for (int i = 0; i < n && b < 0; ++i)
        if (FileOf(list[i]) != a && p.m_board[list[i] - 8] != WP) {
            b = FileOf(list[i]);
            bRank = RankOf(list[i]);
        }
    if (b < 0 || !neighboursHeld(b, bRank + 2))
        return false;
    if (out != nullptr) {
        out[0] = static_cast<uint8_t>(a);
        out[1] = static_cast<uint8_t>(b);
    }
    return true;
}

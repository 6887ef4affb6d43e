// Interposers: the pieces of one side (king excepted) that can move onto an empty square, with or without the pin
// rule, for blocking a check between a line piece and the king.
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"

namespace {

using board_lines::FirstPieceOnRay;
using board_lines::IsPathEmpty;

constexpr int DiagonalFile[4] = {1, 1, -1, -1}; // up-right, down-right, up-left, down-left
constexpr int DiagonalRank[4] = {1, -1, 1, -1};
constexpr int StraightFile[4] = {0, 0, -1, 1}; // down, up, toward the a-file, toward the h-file
constexpr int StraightRank[4] = {-1, 1, 0, 0};

// Visits, in the fixed order, every piece of the side other than the king that can move onto the empty target by
// its way of moving: the pawn (push or double step), knights, diagonal sliders, rank-file sliders. With
// tracked set (White only) the White piece-square fields replace the board search for knights and sliders when
// they are valid: knights, then the queen, the rooks, the bishops. visit(file, rank, isKnight) returns true to
// stop the walk; the result tells whether it stopped.
template <bool W, bool Tracked, typename Visit>
bool VisitInterposerCandidates(const TChessboard& p, int tf, int tr, Visit&& visit)
{
    const uint8_t* board = p.m_board;
    const uint8_t own = W ? WHITE : BLACK;
    const int t = Square(tf, tr);
    // The pawn.
    const int back = W ? -8 : 8;
    const uint8_t pawn = W ? WP : BP;
    if (W ? tr >= 2 : tr <= 5) {
        if (board[t + back] == pawn) {
            if (visit(tf, tr - (W ? 1 : -1), false))
                return true;
        } else if (tr == (W ? 3 : 4) && board[t + back] == EMPTY && board[t + 2 * back] == pawn) {
            if (visit(tf, tr - (W ? 2 : -2), false))
                return true;
        }
    }
    const uint8_t* counts = p.m_byPieceCount;
    const int side = W ? 0 : 1;
    const int knights = counts[PC_WHITE_KNIGHTS + side];
    const int queens = counts[PC_WHITE_QUEENS + side];
    const int rooks = counts[PC_WHITE_ROOKS + side];
    const int bishops = counts[PC_WHITE_BISHOPS + side];

    if (Tracked && p.m_bPieceSquaresValid) {
        for (int i = 0; i < knights && i < 2; ++i) {
            const uint8_t s = p.m_byWhiteKnightSquares[i];
            if (std::abs(FileOf(s) - tf) * std::abs(RankOf(s) - tr) == 2 && visit(FileOf(s), RankOf(s), true))
                return true;
        }
        auto lineReaches = [&](uint8_t s, bool straight, bool diagonal) {
            const int df = std::abs(FileOf(s) - tf), dr = std::abs(RankOf(s) - tr);
            const bool aligned = (straight && (df == 0 || dr == 0)) || (diagonal && df == dr);
            return s != t && aligned && IsPathEmpty(board, FileOf(s), RankOf(s), tf, tr);
        };
        if (queens > 0 && lineReaches(p.m_byWhiteQueenSquare, true, true) &&
            visit(FileOf(p.m_byWhiteQueenSquare), RankOf(p.m_byWhiteQueenSquare), false))
            return true;
        for (int i = 0; i < rooks && i < 2; ++i) {
            const uint8_t s = p.m_byWhiteRookSquares[i];
            if (lineReaches(s, true, false) && visit(FileOf(s), RankOf(s), false))
                return true;
        }
        for (int i = 0; i < bishops && i < 2; ++i) {
            const uint8_t s = p.m_byWhiteBishopSquares[i];
            if (lineReaches(s, false, true) && visit(FileOf(s), RankOf(s), false))
                return true;
        }
        return false;
    }

    if (knights > 0) {
        const uint8_t row = KnightJumps.m_byRow[t];
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
            const int s = t + KnightJumps.m_chOffsets[row][i];
            if (board[s] == (own | KIND_KNIGHT) && visit(FileOf(static_cast<uint8_t>(s)), RankOf(static_cast<uint8_t>(s)), true))
                return true;
        }
    }
    if (bishops + queens > 0) {
        const uint8_t mask = own | KIND_BISHOP;
        for (int d = 0; d < 4; ++d) {
            const int s = FirstPieceOnRay(board, tf, tr, DiagonalFile[d], DiagonalRank[d]);
            if (s >= 0 && (board[s] & mask) == mask &&
                visit(FileOf(static_cast<uint8_t>(s)), RankOf(static_cast<uint8_t>(s)), false))
                return true;
        }
    }
    if (rooks + queens > 0) {
        const uint8_t mask = own | KIND_ROOK;
        for (int d = 0; d < 4; ++d) {
            const int s = FirstPieceOnRay(board, tf, tr, StraightFile[d], StraightRank[d]);
            if (s >= 0 && (board[s] & mask) == mask &&
                visit(FileOf(static_cast<uint8_t>(s)), RankOf(static_cast<uint8_t>(s)), false))
                return true;
        }
    }
    return false;
}

template <bool W>
bool PassesPinRule(const TChessboard& p, int pf, int pr, int tf, int tr)
{
    const int kf = W ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
    const int kr = W ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    const int df = pf - kf, dr = pr - kr;
    if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr))
        return true; // no shared line
    if (pf == 0 || pf == 7 || pr == 0 || pr == 7) {
        // Beyond a piece on the edge the line to its king leaves the board, unless it runs along that edge.
        const bool kingOnEdge =
            W ? (kf == 0 || kf == 7 || kr == 0 || kr == 7) : (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0;
        const bool alongEdge = (df == 0 && (pf == 0 || pf == 7)) || (dr == 0 && (pr == 0 || pr == 7));
        if (!kingOnEdge || !alongEdge)
            return true;
    }
    if (dr * (pf - tf) == (pr - tr) * df)
        return true; // the move stays on the line
    return W ? !p.IsPinnedToWhiteKing(pf, pr) : !p.IsPinnedToBlackKing(pf, pr);
}

template <bool W, bool Tracked>
uint8_t CollectPairs(const TChessboard& p, int tf, int tr, uint8_t* pairs, bool pinRule)
{
    uint8_t n = 0;
    VisitInterposerCandidates<W, Tracked>(p, tf, tr, [&](int f, int r, bool) {
        if (!pinRule || PassesPinRule<W>(p, f, r, tf, tr)) {
            pairs[2 * n] = static_cast<uint8_t>(f);
            pairs[2 * n + 1] = static_cast<uint8_t>(r);
            ++n;
        }
        return false;
    });
    return n;
}

} // namespace

bool TChessboard::PassesWhitePinRule(int pieceFile, int pieceRank, int toFile, int toRank) const
{
    return PassesPinRule<true>(*this, pieceFile, pieceRank, toFile, toRank);
}
bool TChessboard::PassesBlackPinRule(int pieceFile, int pieceRank, int toFile, int toRank) const
{
    return PassesPinRule<false>(*this, pieceFile, pieceRank, toFile, toRank);
}

uint8_t TChessboard::CollectWhiteInterposersForEvasion(int file, int rank, uint8_t* pairs) const
{
    return CollectPairs<true, true>(*this, file, rank, pairs, false);
}
uint8_t TChessboard::CollectBlackInterposersForEvasion(int file, int rank, uint8_t* pairs) const
{
    return CollectPairs<false, false>(*this, file, rank, pairs, false);
}

bool TChessboard::FindBlackInterposer(int8_t file, int8_t rank, uint8_t* fileRankOut) const
{
    return VisitInterposerCandidates<false, false>(*this, file, rank, [&](int f, int r, bool isKnight) {
        // A knight never moves along its pin line: only whether it is pinned at all matters.
        const bool free = isKnight ? !IsSquarePinnedToBlackKing(Square(f, r)) : PassesPinRule<false>(*this, f, r, file, rank);
        if (free) {
            fileRankOut[0] = static_cast<uint8_t>(f);
            fileRankOut[1] = static_cast<uint8_t>(r);
        }
        return free;
    });
}

uint8_t TChessboard::CollectBlackInterposers(int8_t file, int8_t rank, uint8_t* pairs) const
{
    return CollectPairs<false, false>(*this, file, rank, pairs, true);
}
uint8_t TChessboard::CollectWhiteInterposers(int8_t file, int8_t rank, uint8_t* pairs) const
{
    return CollectPairs<true, true>(*this, file, rank, pairs, true);
}

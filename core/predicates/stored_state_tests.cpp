// Whether a position is told by its 64 squares alone (no castling right, no en-passant capture), which pawns may
// take a double-stepped pawn en passant, and whether the Black figures kept shut in are still shut in. Single
// passes over the board or the parent chain, without move generation.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// Some position of the chain (this one and every ancestor that itself has a parent) was reached by a move onto
// the square.
bool HasChainMoveOnto(const TChessboard& p, uint8_t square)
{
    for (const TChessboard* q = &p; q->m_pParent != nullptr; q = q->m_pParent)
        if (q->m_lastMove.to == square)
            return true;
    return false;
}

// The root of the search: the context's root position, or without a context the top of the parent chain.
const TChessboard& RootOf(const TChessboard& p) { return SearchRootOf(p); }

// The side W keeps a castling right: its king on the home square here and at the root, not moved in the chain,
// and a rook in a corner here and at the root that did not move in the chain.
template <bool W>
bool HasCastlingRight(const TChessboard& p, const TChessboard& root)
{
    const uint8_t king = W ? 4 : 60, queenCorner = W ? 0 : 56, kingCorner = W ? 7 : 63;
    const uint8_t kingCode = W ? WK : BK, rookCode = W ? WR : BR;
    if (p.m_board[king] != kingCode || root.m_board[king] != kingCode
        || (p.m_board[queenCorner] != rookCode && p.m_board[kingCorner] != rookCode))
        return false;
    if (HasChainMoveOnto(p, king))
        return false;
    for (uint8_t corner : {queenCorner, kingCorner})
        if (p.m_board[corner] == rookCode && root.m_board[corner] == rookCode && !HasChainMoveOnto(p, corner))
            return true;
    return false;
}

// The side W to move can take en passant: the last move was the other side's double step, W is not in check
// from another piece, and a pawn of W stands beside the stepped pawn (pins are not looked at).
template <bool W>
bool CanTakeEnPassant(const TChessboard& p)
{
    const uint8_t to = p.m_lastMove.to;
    const uint8_t stepped = W ? BP : WP, capturer = W ? WP : BP;
    if (to > 63 || RankOf(to) != (W ? 4 : 3) || p.m_lastMove.from != (W ? to + 16 : to - 16)
        || p.m_board[to] != stepped)
        return false;
    const int8_t checker = W ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker;
    if (checker >= 0 && checker != to)
        return false;
    const int f = FileOf(to);
    return (f > 0 && p.m_board[to - 1] == capturer) || (f < 7 && p.m_board[to + 1] == capturer);
}

// The double step of a pawn of the side W from `from` uncovers a line piece of W onto the enemy king along the
// home rank of the pawns or along a diagonal: the enemy is then in check from that piece, and en passant cannot
// follow.
template <bool W>
bool DoesDoubleStepUncoverCheck(const TChessboard& p, uint8_t from)
{
    const int kf = W ? p.m_byBlackKingFile : p.m_byWhiteKingFile, kr = W ? p.m_byBlackKingRank : p.m_byWhiteKingRank;
    const int ff = FileOf(from), fr = RankOf(from);
    const uint8_t own = W ? WHITE : BLACK;
    if (kr == fr && kf != ff && IsPathEmpty(p.m_board, kf, kr, ff, fr)) {
        const int beyond = FirstPieceOnRay(p.m_board, ff, fr, Sign(ff - kf), 0);
        if (beyond >= 0 && (p.m_board[beyond] & (own | KIND_ROOK)) == (own | KIND_ROOK))
            return true;
    }
    if (AreDiagonal(kf, kr, ff, fr) && IsPathEmpty(p.m_board, kf, kr, ff, fr)) {
        const int beyond = FirstPieceOnRay(p.m_board, ff, fr, Sign(ff - kf), Sign(fr - kr));
        if (beyond >= 0 && (p.m_board[beyond] & (own | KIND_BISHOP)) == (own | KIND_BISHOP))
            return true;
    }
    return false;
}

// The neighbours of a shut-in figure that must hold Black pieces: diagonal steps for a bishop, straight steps for
// a rook, all eight for a queen, the jumps for a knight.
bool AreFigureNeighboursBlack(const TChessboard& p, uint8_t square)
{
    static constexpr int StepFile[16] = {-1, 1, -1, 1, 0, 0, -1, 1, -2, -2, -1, -1, 1, 1, 2, 2};
    static constexpr int StepRank[16] = {-1, -1, 1, 1, -1, 1, 0, 0, -1, 1, -2, 2, -2, 2, -1, 1};
    const uint8_t code = p.m_board[square];
    int first, last;
    if (code == BB)
        first = 0, last = 4;
    else if (code == BR)
        first = 4, last = 8;
    else if (code == BQ)
        first = 0, last = 8;
    else if (code == BN)
        first = 8, last = 16;
    else
        return true;
    const int f = FileOf(square), r = RankOf(square);
    for (int i = first; i < last; ++i) {
        const int nf = f + StepFile[i], nr = r + StepRank[i];
        if (IsOnBoard(nf, nr) && (p.m_board[Square(nf, nr)] & BLACK) == 0)
            return false;
    }
    return true;
}

} // namespace

bool IsFreeOfCastlingAndEnPassant(const TChessboard& position)
{
    if ((position.m_byRestrictionMode & 3) != 0)
        return false;
    const TChessboard& root = RootOf(position);
    if (HasCastlingRight<true>(position, root) || HasCastlingRight<false>(position, root))
        return false;
    if (position.m_pParent == nullptr)
        return true;
    return position.IsWhiteToMove() ? !CanTakeEnPassant<true>(position) : !CanTakeEnPassant<false>(position);
}

uint8_t ListEnPassantCapturersAfterDoubleStep(const TChessboard& position, const TMove& doubleStep, uint8_t* out)
{
    const uint8_t to = doubleStep.to;
    if (to > 63)
        return 0;
    const bool white = position.IsWhiteToMove();
    const uint8_t from = white ? static_cast<uint8_t>(to - 16) : static_cast<uint8_t>(to + 16);
    if (white ? DoesDoubleStepUncoverCheck<true>(position, from) : DoesDoubleStepUncoverCheck<false>(position, from))
        return 0;
    const uint8_t capturer = white ? BP : WP;
    uint8_t count = 0;
    if (FileOf(to) > 0 && position.m_board[to - 1] == capturer)
        out[count++] = static_cast<uint8_t>(to - 1);
    if (FileOf(to) < 7 && position.m_board[to + 1] == capturer)
        out[count++] = static_cast<uint8_t>(to + 1);
    return count;
}

bool AreTrackedBlackPiecesStillBlocked(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    const TSearchState& state = position.m_pSearchContext->m_state;
    const int count = state.m_byTrackedPieceCount > 8 ? 8 : state.m_byTrackedPieceCount;
    if (count == 0)
        return false;
    // The reply must have ended next to a listed figure that it could have freed.
    const uint8_t t = position.m_lastMove.to;
    if (t > 63)
        return false;
    bool near = false;
    for (int i = 0; i < count && !near; ++i) {
        const uint8_t s = state.m_byTrackedPieceRootSquares[i];
        if (s > 63 || KingDistance(FileOf(s), RankOf(s), FileOf(t), RankOf(t)) != 1)
            continue;
        const uint8_t code = position.m_board[s];
        const bool straight = FileOf(s) == FileOf(t) || RankOf(s) == RankOf(t);
        near = code == BQ || (code == BR && straight) || (code == BB && !straight);
    }
    if (!near)
        return false;
    for (int i = 0; i < count; ++i) {
        const uint8_t listed = state.m_byTrackedPieceRootSquares[i];
        const uint8_t now = listed < 64 ? position.TrackRootPieceSquare(listed) : 255;
        position.m_byMovedBlackPieces[i] = now;
        if (now != listed)
            return false;
    }
    for (int i = 0; i < count; ++i)
        if (!AreFigureNeighboursBlack(position, state.m_byTrackedPieceRootSquares[i]))
            return false;
    return true;
}

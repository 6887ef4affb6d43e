// Tracked and blocked Black pieces: how many tracked pieces of a kind are still blocked, how many tracked heavy
// pieces still stand, whether a promoted Black piece or a minor piece on the edge has just moved out.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

enum TBlockedKind { BLOCKED_QUEEN, BLOCKED_ROOK, BLOCKED_BISHOP, BLOCKED_KNIGHT };

template <TBlockedKind Kind>
uint8_t CountBlockedTracked(const TChessboard& p)
{
    constexpr uint8_t code = Kind == BLOCKED_QUEEN ? BQ : Kind == BLOCKED_ROOK ? BR : Kind == BLOCKED_BISHOP ? BB : BN;
    if (p.m_pSearchContext == nullptr)
        return 0;
    const TSearchState& state = p.m_pSearchContext->m_state;
    const uint8_t rootCount = Kind == BLOCKED_QUEEN    ? state.m_byRootBlockedBlackQueens
                              : Kind == BLOCKED_ROOK   ? state.m_byRootBlockedBlackRooks
                              : Kind == BLOCKED_BISHOP ? state.m_byRootBlockedBlackBishops
                                                       : state.m_byRootBlockedBlackKnights;
    if (p.m_wPliesLeft == p.m_wPliesAtRoot || rootCount == 0)
        return rootCount;
    const TChessboard* root = state.m_pRoot;
    if (root == nullptr)
        return 0;
    uint8_t count = 0;
    for (int i = 0; i < state.m_byTrackedPieceCount && i < 8; ++i) {
        const uint8_t rootSquare = state.m_byTrackedPieceRootSquares[i];
        if (rootSquare > 63 || root->m_board[rootSquare] != code)
            continue;
        const uint8_t now = p.TrackRootPieceSquare(rootSquare);
        if (now > 63)
            continue;
        TSquareList visited, attackers;
        visited.Clear();
        attackers.Clear();
        int8_t escapes = 0;
        const int f = FileOf(now), r = RankOf(now);
        bool blocked;
        if constexpr (Kind == BLOCKED_QUEEN)
            blocked = IsBlackQueenBlocked(p, f, r, visited, attackers);
        else if constexpr (Kind == BLOCKED_ROOK)
            blocked = IsBlackRookBlocked(p, f, r, escapes, attackers);
        else if constexpr (Kind == BLOCKED_BISHOP)
            blocked = IsBlackBishopBlocked(p, f, r, escapes, attackers, 1);
        else
            blocked = AreKnightJumpsOnBlackPiecesOrKing(p, f, r, true);
        if (blocked)
            ++count;
    }
    return count;
}

} // namespace

uint8_t CountBlockedTrackedBlackQueens(const TChessboard& position)
{
    return CountBlockedTracked<BLOCKED_QUEEN>(position);
}
uint8_t CountBlockedTrackedBlackRooks(const TChessboard& position)
{
    return CountBlockedTracked<BLOCKED_ROOK>(position);
}
uint8_t CountBlockedTrackedBlackBishops(const TChessboard& position)
{
    return CountBlockedTracked<BLOCKED_BISHOP>(position);
}
uint8_t CountBlockedTrackedBlackKnights(const TChessboard& position)
{
    return CountBlockedTracked<BLOCKED_KNIGHT>(position);
}

uint8_t CountTrackedBlackHeavyPieces(const TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return 0;
    const TSearchState& state = position.m_pSearchContext->m_state;
    uint8_t count = state.m_byTrackedHeavySetAside;
    for (int i = 0; i < state.m_byTrackedPieceCount && i < 8; ++i) {
        const uint8_t s = position.m_byMovedBlackPieces[i];
        if (s < 64 && (position.m_board[s] & 0x88) == 0x88)
            ++count;
    }
    return count;
}

bool DidPromotedBlackPieceMove(const TChessboard& position)
{
    const uint8_t from = position.m_lastMove.from;
    if (from > 7)
        return false;
    // The positions two, four, six ... plies up the chain, each after an earlier Black move.
    const TChessboard* p = position.m_pParent != nullptr ? position.m_pParent->m_pParent : nullptr;
    while (p != nullptr && p->m_pParent != nullptr) {
        if (p->m_lastMove.to == from)
            return p->m_pParent->m_board[p->m_lastMove.from] == BP;
        p = p->m_pParent->m_pParent;
    }
    return false;
}

bool DidBlackMinorPieceBreakOut(const TChessboard& position)
{
    const TChessboard* q = position.m_pParent;
    if (q == nullptr)
        return false;
    const uint8_t f = position.m_lastMove.from, t = position.m_lastMove.to;
    if (f > 63 || t > 63)
        return false;
    auto onEdge = [](uint8_t s) { return FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7; };
    if (!onEdge(f) || onEdge(t))
        return false;
    const uint8_t code = position.m_board[t];
    if (code != BB && code != BN)
        return false;
    if (q->IsSquareAttackedByBlack(FileOf(f), RankOf(f)) || !position.IsSquareAttackedByBlack(FileOf(t), RankOf(t)))
        return false;
    if (code == BN)
        return true;
    return CountDiagonalExits(*q, f) == 1 && CountDiagonalExits(position, t) > 1;
}

bool AreKnightJumpsOnBlackPiecesOrKing(const TChessboard& position, int file, int rank, bool kingCounts)
{
    if (!IsOnBoard(file, rank))
        return false;
    const uint8_t s = Square(file, rank);
    const int row = KnightJumps.m_byRow[s];
    for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
        const uint8_t code = position.m_board[s + KnightJumps.m_chOffsets[row][i]];
        if ((code & BLACK) == 0 || (code == BK && !kingCounts))
            return false;
    }
    return true;
}

namespace {

// The orthogonal or diagonal neighbours of the square on the board without a piece of the square's own colour
// (all of them for an empty square).
template <bool Diagonal>
uint8_t CountExits(const TChessboard& position, uint8_t square)
{
    constexpr int FileSteps[2][4] = {{-1, 1, 0, 0}, {-1, -1, 1, 1}};
    constexpr int RankSteps[2][4] = {{0, 0, -1, 1}, {-1, 1, -1, 1}};
    if (square > 63)
        return 0;
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t colour = position.m_board[square] & (WHITE | BLACK);
    uint8_t count = 0;
    for (int i = 0; i < 4; ++i) {
        const int tf = f + FileSteps[Diagonal][i], tr = r + RankSteps[Diagonal][i];
        if (IsOnBoard(tf, tr) && (colour == 0 || (position.m_board[Square(tf, tr)] & colour) == 0))
            ++count;
    }
    return count;
}

} // namespace

uint8_t CountDiagonalExits(const TChessboard& position, uint8_t square) { return CountExits<true>(position, square); }
uint8_t CountOrthogonalExits(const TChessboard& position, uint8_t square)
{
    return CountExits<false>(position, square);
}

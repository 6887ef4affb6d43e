// Short predicates of the cut test and the candidate trials: the last move's history, White's battery on the Black
// king, a like-for-like recapture, lines of White rooks and queens, a diagonal neighbour next to the Black king,
// Black officers that were not just promoted, a White queen with a safe move and the deep FindForcedMate modes.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// The squares of the White pieces of one kind: the tracked list when valid (as many as the counter says, at most
// the list's room), else every such piece on the board.
int CollectWhitePieceSquares(const TChessboard& p, uint8_t code, uint8_t* out)
{
    const int index = PieceCountIndex(code);
    if (p.m_bPieceSquaresValid == 1) {
        const uint8_t* list = code == WR ? p.m_byWhiteRookSquares : code == WB ? p.m_byWhiteBishopSquares
                            : code == WN ? p.m_byWhiteKnightSquares : &p.m_byWhiteQueenSquare;
        const int room = code == WQ ? 1 : 2;
        const int n = p.m_byPieceCount[index] < room ? p.m_byPieceCount[index] : room;
        for (int i = 0; i < n; ++i)
            out[i] = list[i];
        return n;
    }
    int n = 0;
    for (int sq = 0; sq < 64 && n < 16; ++sq)
        if (p.m_board[sq] == code)
            out[n++] = static_cast<uint8_t>(sq);
    return n;
}

} // namespace

bool IsLastMoveBackAndForth(const TChessboard& position)
{
    const TChessboard* parent = position.m_pParent;
    if (parent == nullptr || parent->m_pParent == nullptr)
        return false;
    const TMove& grand = parent->m_pParent->m_lastMove;
    return grand.from == position.m_lastMove.to && grand.to == position.m_lastMove.from;
}

bool IsLastMoveOnRootBlackKingSquare(const TChessboard& position)
{
    if (position.m_pSearchContext == nullptr || position.m_pSearchContext->m_state.m_pRoot == nullptr)
        return false;
    const uint8_t king = position.m_pSearchContext->m_state.m_pRoot->BlackKingSquare();
    return position.m_lastMove.from == king || position.m_lastMove.to == king;
}

bool HasWhiteBatteryAgainstBlackKing(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    uint8_t squares[16];
    int n = CollectWhitePieceSquares(position, WN, squares);
    for (int i = 0; i < n; ++i)
        if (IsPinnedToBlackKingAt(position, squares[i]))
            return true;
    n = CollectWhitePieceSquares(position, WB, squares);
    for (int i = 0; i < n; ++i)
        if ((FileOf(squares[i]) == kf || RankOf(squares[i]) == kr) && IsPinnedToBlackKingAt(position, squares[i]))
            return true;
    n = CollectWhitePieceSquares(position, WR, squares);
    for (int i = 0; i < n; ++i)
        if (AreDiagonal(FileOf(squares[i]), RankOf(squares[i]), kf, kr) && IsPinnedToBlackKingAt(position, squares[i]))
            return true;
    return false;
}

bool CanWhiteRecaptureLikeForLike(const TChessboard& position)
{
    const TChessboard* parent = position.m_pParent;
    const uint8_t s = position.m_lastMove.to;
    if (parent == nullptr || s > 63 || position.m_chWhiteKingChecker >= 0)
        return false;
    const uint8_t captured = parent->m_board[s];
    if ((captured & WHITE) == 0 || !IsWhitePieceCloseToBlackKing(*parent, FileOf(s), RankOf(s)))
        return false;
    // The capture test lifts pieces for a moment; it works on a copy so that the record stays untouched.
    TChessboard work = position;
    uint8_t recapturers[48];
    const int n = ListSafeWhiteCapturesOfSquare(work, FileOf(s), RankOf(s), recapturers);
    const uint8_t k = captured & KIND_MASK;
    for (int i = 0; i < n; ++i) {
        const uint8_t r = position.m_board[recapturers[i]] & KIND_MASK;
        if (r == KIND_PAWN && RankOf(recapturers[i]) == 6)
            return true;
        const bool like = k == KIND_PAWN     ? r == KIND_PAWN || r == KIND_BISHOP || r == KIND_QUEEN
                          : k == KIND_BISHOP ? r == KIND_BISHOP || r == KIND_QUEEN
                          : k == KIND_ROOK   ? r == KIND_ROOK || r == KIND_QUEEN
                                             : r == k;
        if (like)
            return true;
    }
    return false;
}

bool IsSquareOnWhiteRookOrQueenLine(const TChessboard& position, int file, int rank)
{
    for (uint8_t code : {WR, WQ}) {
        uint8_t squares[16];
        const int n = CollectWhitePieceSquares(position, code, squares);
        for (int i = 0; i < n; ++i) {
            const int pf = FileOf(squares[i]), pr = RankOf(squares[i]);
            if ((pf != file && pr != rank) || (pf == file && pr == rank))
                continue;
            const int fs = Sign(pf - file), rs = Sign(pr - rank);
            int between = 0;
            for (int f = file + fs, r = rank + rs; f != pf || r != pr; f += fs, r += rs)
                between += position.m_board[Square(f, r)] != EMPTY ? 1 : 0;
            if (between <= 1)
                return true;
        }
    }
    return false;
}

uint8_t FindDiagonalNeighbourNextToBlackKing(const TChessboard& position, uint8_t square)
{
    static constexpr int ORDER[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : ORDER) {
        const int f = FileOf(square) + d[0], r = RankOf(square) + d[1];
        if (IsOnBoard(f, r) && KingDistance(f, r, position.m_byBlackKingFile, position.m_byBlackKingRank) == 1)
            return Square(f, r);
    }
    return 255;
}

bool HasBlackOfficerNotJustPromoted(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    const int n = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS];
    if (n == 0)
        return false;
    if (n >= 2 || position.m_wPliesLeft == position.m_wPliesAtRoot)
        return true;
    const TChessboard* mover = position.IsWhiteToMove() ? &position : position.m_pParent;
    if (mover == nullptr || mover->m_pParent == nullptr)
        return true;
    const TMove& last = mover->m_lastMove;
    const bool promotion = last.PromotionKind() != 0 && last.to < 8 && last.from != last.to;
    return !promotion;
}

bool CanWhiteQueenMove(const TChessboard& position)
{
    const bool blackToMove = !position.IsWhiteToMove();
    for (int sq = 0; sq < 64; ++sq) {
        if (position.m_board[sq] != WQ)
            continue;
        if (blackToMove && (position.m_chBlackKingChecker == sq || position.m_chBlackKingChecker == 64))
            continue;
        // The searches' safe-check test plays its moves on the next slots of the stack and leaves the position
        // itself as it was; without the searches (or a stack) the simple move test stands in for it.
        const uint8_t queen = static_cast<uint8_t>(sq);
        if (SearchHooks.m_pfnHasWhitePieceSafeMove != nullptr && position.m_pSearchContext != nullptr) {
            if (SearchHooks.m_pfnHasWhitePieceSafeMove(const_cast<TChessboard&>(position), queen))
                return true;
        } else if (HasWhitePieceSimpleSafeMove(position, queen)) {
            return true;
        }
    }
    return false;
}

bool IsDeepFFMModeOn(const TChessboard& position)
{
    return (position.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) != 0 && position.m_pSearchContext != nullptr
           && position.m_pSearchContext->m_state.m_byFFMMode >= 4;
}

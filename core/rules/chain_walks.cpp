// Walks along the chain of parent positions, and the heuristic-parameters signature.
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"

uint32_t TChessboard::ComputeHeurParams() const
{
    if (m_dwSpecialHeuristics == 0)
        return 0;
    // Not yet complete: the parameters of the heuristics that take them come with the heuristics themselves;
    // until then every mask has the empty signature.
    return 0;
}

namespace {

// A castling move (king from the e-file over two files) carries the rook from its corner to the square the
// king crossed; nothing else moves besides the piece on `from`.
bool IsCastlingMove(const TChessboard& parent, const TMove& move)
{
    return (parent.m_board[move.from] & KIND_MASK) == KIND_KING && FileOf(move.from) == 4 &&
           (FileOf(move.to) == 6 || FileOf(move.to) == 2) && RankOf(move.from) == RankOf(move.to);
}

} // namespace

uint8_t TChessboard::TrackRootPieceSquare(uint8_t square) const
{
    // Collect the chain newest first; the oldest position (no parent) is the root whose square is given.
    constexpr int CAPACITY = POSITION_STACK_SIZE + SPARE_POSITION_COUNT + 1;
    const TChessboard* chain[CAPACITY];
    int length = 0;
    for (const TChessboard* p = this; p->m_pParent != nullptr && length < CAPACITY; p = p->m_pParent)
        chain[length++] = p;
    // A chain longer than any stack (impossible for copy-make) would be cut at the oldest end; the walk then
    // starts further down, which is all the caller can be told.
    uint8_t current = square;
    for (int i = length - 1; i >= 0; --i) {
        const TMove& move = chain[i]->m_lastMove;
        if (move.from == move.to)
            continue; // a pass
        if (move.from == current)
            current = move.to;
        else if (move.to == current)
            return 255;
    }
    return current;
}

bool TChessboard::IsPromotedBlackPiece(uint8_t square) const
{
    // Walk back from the newest move: follow the piece on the square to where it came from. A piece that a Black
    // promotion of the line made is on the board of every position from its promotion on, and each of them
    // counts it in SF_BLACK_PROMOTIONS (the counter saturates and is lowered only for a captured promoted piece):
    // the walk ends at the first position whose counter is zero.
    uint8_t current = square;
    for (const TChessboard* p = this; p->m_pParent != nullptr; p = p->m_pParent) {
        if ((p->m_wStateFlags & SF_BLACK_PROMOTIONS) == 0)
            return false;
        const TMove& move = p->m_lastMove;
        const TChessboard& parent = *p->m_pParent;
        if (move.from == move.to)
            continue;
        if (move.to == current) {
            uint8_t mover = parent.m_board[move.from];
            if (move.PromotionKind() != 0 && (mover & BLACK) && (mover & KIND_MASK) == KIND_PAWN)
                return true;
            current = move.from;
        } else if (IsCastlingMove(parent, move)) {
            uint8_t rank = RankOf(move.from);
            uint8_t rookTo = Square(FileOf(move.to) == 6 ? 5 : 3, rank);
            if (current == rookTo)
                current = Square(FileOf(move.to) == 6 ? 7 : 0, rank);
        }
    }
    return false;
}

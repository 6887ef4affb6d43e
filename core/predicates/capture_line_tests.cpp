// Yes/no tests of the node filter about single squares and lines: stalemate of Black, White moves onto a square
// that all stalemate, lines held by rooks and queens, a promotion square held by one Black piece, and the editor
// that drops a piece's moves next to a square.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

bool IsBlackStalemated(const TChessboard& position)
{
    if (position.m_chBlackKingChecker >= 0 ||
        position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank))
        return false;
    TMove moves[MOVE_BUFFER];
    const uint8_t count = static_cast<uint8_t>(position.GenerateAllMovesOf(false, moves));
    return FilterLegalBlackMoves(position, moves, count) == 0;
}

bool DoAllWhiteMovesToSquareStalemate(TChessboard& position, uint8_t square)
{
    TMove moves[MOVE_BUFFER];
    const uint8_t count = ListLegalWhiteMoversToSquare(position, square, moves);
    TTrialSlot slot(position);
    for (int i = 0; i < count; ++i)
        if (slot.MakeWhite(moves[i]) != 0 && !IsBlackStalemated(slot.Child()))
            return false;
    return true;
}

bool IsLineHeldByRooksAndQueens(const TChessboard& position, int file1, int rank1, int file2, int rank2)
{
    if (!AreStraight(file1, rank1, file2, rank2))
        return false;
    const uint8_t colour = position.m_board[Square(file1, rank1)] & (WHITE | BLACK);
    const int step = Sign(file2 - file1) + 8 * Sign(rank2 - rank1);
    const int to = Square(file2, rank2);
    int opposite = 0;
    for (int sq = Square(file1, rank1) + step; sq != to; sq += step) {
        const uint8_t code = position.m_board[sq];
        if (code == 0)
            continue;
        const uint8_t kind = code & KIND_MASK;
        if (kind != KIND_ROOK && kind != KIND_QUEEN)
            return false;
        if ((code & (WHITE | BLACK)) != colour && ++opposite > 1)
            return false;
    }
    return true;
}

bool IsPromotionSquareHeldByOneBlackPiece(const TChessboard& position, uint8_t square)
{
    if (square < 56 || square > 63 || position.m_board[square] != 0 || position.m_board[square - 8] != WP)
        return false;
    const int file = FileOf(square), rank = RankOf(square);
    TChessboard lifted = position;
    lifted.m_board[square - 8] = 0;
    if (lifted.m_byPieceCount[PC_WHITE_PAWNS] != 0)
        --lifted.m_byPieceCount[PC_WHITE_PAWNS];
    lifted.m_bPieceSquaresValid = 0;
    uint8_t entry;
    if (lifted.FindLegalWhiteAttacker(file, rank, &entry))
        return false;
    uint8_t attackers[40];
    return lifted.CollectBlackAttackersWithKingPinMarkedXRay(file, rank, attackers) == 1;
}

int RemoveMovesNextToSquare(TMove* moves, int count, uint8_t from, uint8_t square)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        if (m.from == from && KingDistance(FileOf(m.to), RankOf(m.to), FileOf(square), RankOf(square)) <= 1)
            continue;
        moves[kept++] = m;
    }
    return kept;
}

// The kings' opposition square, and how a White heavy piece's square bears near the Black king: the cost of the
// obstacles on its way and the nearness test of the heavy-piece moves.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

uint8_t GetOppositionSquare(const TChessboard& position)
{
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    const int bf = position.m_byBlackKingFile, br = position.m_byBlackKingRank;
    if (wf == bf)
        return std::abs(wr - br) == 2 ? Square(wf, (wr + br) / 2) : 0;
    if (wr == br && std::abs(wf - bf) == 2)
        return Square((wf + bf) / 2, wr);
    return 0;
}

uint8_t CountLineObstacleCost(const TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    const uint8_t* board = position.m_board;
    const int fs = Sign(toFile - fromFile), rs = Sign(toRank - fromRank);
    if (fs == 0 && rs == 0)
        return 0;
    int cost = 0;
    for (int f = fromFile + fs, r = fromRank + rs; (f != toFile || r != toRank) && IsOnBoard(f, r); f += fs, r += rs) {
        const uint8_t code = board[Square(f, r)];
        if (code == EMPTY)
            continue;
        if ((code & BLACK) != 0) {
            cost += position.IsSquareAttackedByBlack(f, r) ? 8 : 1;
            continue;
        }
        const bool blockedPawn = code == WP && r < 7 && (board[Square(f, r + 1)] & BLACK) != 0
                                 && (f == 0 || (board[Square(f - 1, r + 1)] & BLACK) == 0)
                                 && (f == 7 || (board[Square(f + 1, r + 1)] & BLACK) == 0);
        cost += blockedPawn ? 8 : 1;
    }
    return static_cast<uint8_t>(cost > 255 ? 255 : cost);
}

uint8_t GetHeavyPieceApproachCost(const TChessboard& position, int file, int rank)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (KingDistance(file, rank, kf, kr) <= 2)
        return 0;
    if (std::abs(file - kf) <= 1)
        return CountLineObstacleCost(position, file, kr + 2 * Sign(rank - kr), file, rank);
    return CountLineObstacleCost(position, kf + 2 * Sign(file - kf), rank, file, rank);
}

bool IsSquareNearBlackKingForHeavyPiece(const TChessboard& position, int file, int rank)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (std::abs(file - kf) > 1 && std::abs(rank - kr) > 1)
        return false;
    return KingDistance(file, rank, kf, kr) <= 3 || GetHeavyPieceApproachCost(position, file, rank) <= 2;
}

// Position tests of the problem analysis that play moves or ask the short mate searches: Black pawns held by a
// White bishop, and a lone Black pawn on the 2nd rank that alone stops a mate.
#include "heuristics/problem_analysis.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "search/fixed_depth.h"

using board_lines::KingDistance;

namespace {

// The line through the square and the Black king: 0 none, 1 rank or file, 2 a diagonal.
int LineToBlackKing(const TChessboard& position, int file, int rank)
{
    const int df = file - position.m_byBlackKingFile, dr = rank - position.m_byBlackKingRank;
    if (df == 0 || dr == 0)
        return 1;
    return df == dr || df == -dr ? 2 : 0;
}

// The Black pawn on (file, rank) beside an examined pawn cannot capture on the square in front of it.
bool NeighbourCannotCapture(const TChessboard& position, int file, int rank, int frontFile, int frontRank)
{
    const int line = LineToBlackKing(position, file, rank);
    if (line == 0)
        return false;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if ((file == 0 || file == 7) && !(kf == file || (kr == rank && (kf == 0 || kf == 7))))
        return false;
    // A pin along the capture diagonal (through the square in front) does not stop the capture.
    const int df = frontFile - file, dr = frontRank - rank;
    if (line == 2 && (kf - file) * dr == (kr - rank) * df)
        return false;
    return position.IsPinnedToBlackKing(file, rank);
}

} // namespace

bool AreBlackPawnsHeldByWhiteBishop(TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    if (position.m_wPliesLeft <= 15 || c[PC_WHITE_BISHOPS] == 0 || c[PC_BLACK_PAWNS] <= 2 ||
        CanBlackNonKingPieceMove(position))
        return false;
    const int kf = position.m_byBlackKingFile;
    int held = 0;
    uint8_t attackers[40];
    for (uint8_t sq = 8; sq < 64; ++sq) {
        if (position.m_board[sq] != BP)
            continue;
        const int file = FileOf(sq), rank = RankOf(sq);
        const int frontRank = rank - 1;
        if (position.m_board[Square(file, frontRank)] == EMPTY) {
            const bool unpinnable = file == kf || file == 0 || file == 7 || LineToBlackKing(position, file, rank) == 0;
            if (unpinnable || !position.IsPinnedToBlackKing(file, rank)) {
                for (const int df : {-1, 1}) {
                    const int nf = file + df;
                    if (nf >= 0 && nf < 8 && position.m_board[Square(nf, rank)] == BP &&
                        !NeighbourCannotCapture(position, nf, rank, file, frontRank))
                        return false;
                }
                if (position.FindLegalBlackAttackerWithSquareEmptied(file, frontRank, attackers, sq))
                    return false;
                const uint8_t count = position.CollectLegalWhiteAttackers(file, frontRank, attackers);
                bool bishop = false;
                for (int i = 0; i < count; ++i)
                    bishop = bishop || position.m_board[attackers[i] & 0x3F] == WB;
                if (!bishop)
                    return false;
                ++held;
            }
        }
        for (const int df : {-1, 1})
            if (file + df >= 0 && file + df < 8 && (position.m_board[Square(file + df, frontRank)] & WHITE))
                return false;
    }
    return held > 2;
}

bool IsLoneBlackPawnBlockingMate(TChessboard& position)
{
    if (position.m_wPliesLeft <= 13)
        return false;
    uint8_t lowest = 255;
    for (uint8_t sq = 0; sq < 64 && lowest == 255; ++sq)
        if (position.m_board[sq] == BP)
            lowest = sq;
    if (lowest == 255 || RankOf(lowest) != 1 || KingDistance(lowest, position.BlackKingSquare()) <= 2)
        return false;
    for (int file = 0; file < 8; ++file)
        if (Square(file, 1) != lowest && position.m_board[Square(file, 1)] == BP)
            return false;
    const TChessboard saved = position;
    position.m_board[lowest] = EMPTY;
    bool blocking = false;
    if (position.RecountPosition(false) && position.m_chBlackKingChecker < 0)
        blocking = HasWhiteMateInThree(position);
    position = saved;
    return blocking;
}

// Shared helpers of the problem analysis: the counts of the start position and small board questions.
#include "heuristics/problem_analysis_internal.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "heuristics/predefined_heuristics.h"

using board_lines::KingDistance;

namespace problem_analysis {

int EdgeDistanceOf(int file, int rank) { return std::min(EdgeDistance[file], EdgeDistance[rank]); }

int LiftedKingFlights(const TChessboard& position)
{
    return CountBlackKingFlightsFrom(position, position.m_byBlackKingFile, position.m_byBlackKingRank);
}

TCounts TakeCounts(const TChessboard& position, bool trapped)
{
    const uint8_t* c = position.m_byPieceCount;
    TCounts k{};
    k.wq = c[PC_WHITE_QUEENS], k.wr = c[PC_WHITE_ROOKS], k.wb = c[PC_WHITE_BISHOPS], k.wn = c[PC_WHITE_KNIGHTS];
    k.wp = c[PC_WHITE_PAWNS], k.bq = c[PC_BLACK_QUEENS], k.br = c[PC_BLACK_ROOKS], k.bb = c[PC_BLACK_BISHOPS];
    k.bn = c[PC_BLACK_KNIGHTS], k.bp = c[PC_BLACK_PAWNS];
    k.woff = k.wq + k.wr + k.wb + k.wn;
    const int lowered = trapped ? 1 : 0;
    k.wqAdj = k.wq - lowered, k.woffAdj = k.woff - lowered, k.wqrAdj = k.wq + k.wr - lowered;
    k.wmat = 9 * k.wq + 5 * k.wr + 3 * (k.wb + k.wn) + k.wp;
    k.bmat = 9 * k.bq + 5 * k.br + 3 * (k.bb + k.bn) + k.bp;
    k.flights = LiftedKingFlights(position);
    k.edge = EdgeDistanceOf(position.m_byBlackKingFile, position.m_byBlackKingRank);
    k.kdist = KingDistance(position.WhiteKingSquare(), position.BlackKingSquare());
    k.corner = (position.m_byBlackKingFile == 0 || position.m_byBlackKingFile == 7) &&
               (position.m_byBlackKingRank == 0 || position.m_byBlackKingRank == 7);
    return k;
}

int CountBlackMenInBox(const TChessboard& position, int distance, bool pawnsOnly)
{
    int count = 0;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int f = std::max(0, kf - distance); f <= std::min(7, kf + distance); ++f)
        for (int r = std::max(0, kr - distance); r <= std::min(7, kr + distance); ++r) {
            const uint8_t code = position.m_board[Square(f, r)];
            if ((f != kf || r != kr) && (pawnsOnly ? code == BP : (code & BLACK) != 0))
                ++count;
        }
    return count;
}

bool IsReplyMapEmpty(const TChessboard& position)
{
    const TReplyMap* map = position.m_pProblem->m_pReplyMap;
    return map == nullptr || map->empty();
}

bool UsesPredefined(const TChessboard& position)
{
    const TChessProblem& problem = *position.m_pProblem;
    return problem.m_settings.m_byUsePredefinedIndications != 0 || problem.UsesPredefinedSettings();
}

void ApplyPredefined(TChessboard& position)
{
    ApplyPredefinedAdditionalHeuristics(position, &StateOf(position).bSurroundedStrict);
}

void Recompute(TChessboard& position) { position.m_dwHeurParams = position.ComputeHeurParams(); }

bool HasSafeHeavyPieceBesideBlackKing(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
        const int f = kf + step[0], r = kr + step[1];
        if (f < 0 || f > 7 || r < 0 || r > 7)
            continue;
        const uint8_t code = position.m_board[Square(f, r)];
        if (code != WR && code != WQ)
            continue;
        if (!position.IsSquareAttackedByBlackIgnoringKing(f, r) && position.IsSquareAttackedByWhite(f, r))
            return true;
    }
    return false;
}

int CountWhiteOfficersNearBlackKing(const TChessboard& position)
{
    int count = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & WHITE) && (code & KIND_MASK) != KIND_PAWN && KingDistance(sq, position.BlackKingSquare()) <= 4)
            ++count;
    }
    return count;
}

} // namespace problem_analysis

// Two tests of the problem analysis before solving: whether the FindForcedMate cycle runs twice (first with every
// other heuristic on), and whether a Black bishop's diagonal region is sealed by blocked Black pawns.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

void SetDoubleCycle(TSearchState& state, uint8_t& secondCycleRelaxCount)
{
    state.bRunFFMCycleTwice = 1;
    secondCycleRelaxCount = state.m_byFFMRelaxationCount;
}

bool IsOccupied(const uint8_t* board, int f, int r) { return IsOnBoard(f, r) && board[Square(f, r)] != EMPTY; }

} // namespace

void ChooseFFMCycleTwice(TChessboard& position, int16_t blackStartMaterial, uint8_t& secondCycleRelaxCount)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return;
    TSearchState& state = p.m_pSearchContext->m_state;
    const uint32_t mask = p.m_dwSpecialHeuristics;
    const uint8_t* n = p.m_byPieceCount;
    const bool promotedRule = (mask & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) != 0;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const bool kingOnEdge = kf == 0 || kf == 7 || kr == 0 || kr == 7;
    const int officers = n[PC_WHITE_QUEENS] + n[PC_WHITE_ROOKS] + n[PC_WHITE_BISHOPS] + n[PC_WHITE_KNIGHTS];
    if ((mask & SH_KEEPKINGONTHEEDGE) && kingOnEdge && officers <= 2 &&
        KingDistance(kf, kr, p.m_byWhiteKingFile, p.m_byWhiteKingRank) <= 3) {
        SetDoubleCycle(state, secondCycleRelaxCount);
        if (secondCycleRelaxCount < 3 && promotedRule && blackStartMaterial > 24 && CountBlackPawnsOnLowRanks(p, 2) > 2)
            secondCycleRelaxCount = 3;
        return;
    }
    if (!(mask & SH_DONTLETBLACKQUEENCHECKTWICE) || !promotedRule || CountBlackPawnsOnLowRanks(p, 1) <= 2)
        return;
    // White's own promotion chances leave the single cycle alone.
    if (CanWhiteForcePromotion(p))
        return;
    {
        TemporaryPieceRemoval king(p, p.BlackKingSquare());
        if (CountBlackKingFlightSquares(p) > 1)
            return;
    }
    if (n[PC_WHITE_QUEENS] > 1)
        return;
    if (n[PC_WHITE_QUEENS] == 1) {
        uint8_t queen = p.m_byWhiteQueenSquare;
        if (queen >= 64 || p.m_board[queen] != WQ)
            for (queen = 0; queen < 64 && p.m_board[queen] != WQ; ++queen) {
            }
        if (queen >= 64 || !p.IsSquareAttackedByBlackIgnoringKing(FileOf(queen), RankOf(queen)))
            return;
        if (HasWhitePieceSafeMoveByExchange(p, queen))
            return;
    }
    SetDoubleCycle(state, secondCycleRelaxCount);
}

bool IsDiagonalRegionSealedByBlockedPawns(const uint8_t* board, int file, int rank, uint8_t* path, int depth,
                                           TSquareList& pawns, TSquareList64& visited)
{
    const uint8_t s = Square(file, rank);
    path[depth] = s;
    visited.AddUnique(s);
    static constexpr int STEPS[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& step : STEPS) {
        const int f = file + step[0], r = rank + step[1];
        if (!IsOnBoard(f, r))
            continue;
        const uint8_t n = Square(f, r);
        bool onPath = false;
        for (int i = 0; i <= depth && !onPath; ++i)
            onPath = path[i] == n;
        if (onPath)
            continue;
        const uint8_t code = board[n];
        if (code == EMPTY) {
            if (IsOccupied(board, f - 1, r) || IsOccupied(board, f + 1, r) || IsOccupied(board, f, r - 1) ||
                IsOccupied(board, f, r + 1))
                return false;
            if (!IsDiagonalRegionSealedByBlockedPawns(board, f, r, path, depth + 1, pawns, visited))
                return false;
            continue;
        }
        if (code != BP || r == 0 || board[Square(f, r - 1)] != WP)
            return false;
        if (f > 0 && ((board[Square(f - 1, r - 1)] & WHITE) || (board[Square(f - 1, r)] & BLACK)))
            return false;
        if (f == 7 || (!(board[Square(f + 1, r - 1)] & WHITE) && !(board[Square(f + 1, r)] & BLACK)))
            pawns.AddUnique(n);
        else
            return false;
    }
    return true;
}

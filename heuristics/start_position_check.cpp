#include "heuristics/start_position_check.h"

#include <cstring>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "heuristics/relaxation.h"

namespace {

constexpr uint64_t MAX_COUNTED_RELAXATIONS = 1024;

} // namespace

TMenCounts CountMenByKind(const TChessboard& position)
{
    TMenCounts counts;
    for (uint8_t code : position.m_board) {
        if (code == EMPTY)
            continue;
        const bool pawn = (code & KIND_MASK) == KIND_PAWN;
        const bool white = (code & WHITE) != 0;
        if (pawn) {
            ++counts.m_byPawns;
            counts.m_byWhitePawns += white;
        } else {
            ++counts.m_byOfficers;
            counts.m_byWhiteOfficers += white;
        }
    }
    return counts;
}

void CheckStartPosition(TChessboard& position, uint16_t plies, uint8_t validationFlag, const TChessboard* counted)
{
    position.m_wPliesLeft = plies;
    position.m_wPliesAtRoot = plies;
    position.ValidatePosition(validationFlag != 0);
    if (plies & 1) {
        if (position.IsSquareAttackedByWhite(position.m_byBlackKingFile, position.m_byBlackKingRank))
            throw ChessException("Black king cannot be checked in the mate task starting postition.");
    } else if (position.IsSquareAttackedByBlack(position.m_byWhiteKingFile, position.m_byWhiteKingRank)) {
        throw ChessException("White king cannot be checked in the mate-defence task starting postition.");
    }
    TChessProblem* problem = position.m_pProblem;
    if (problem == nullptr)
        return;
    problem->m_fProgressPercent.exchange(0.0f);
    problem->m_nNodeCount.exchange(0);
    problem->m_nDeepNodeCount.exchange(0);
    const TMenCounts men = CountMenByKind(counted != nullptr ? *counted : position);
    uint8_t* checks = problem->m_abStartChecks;
    checks[0] = men.m_byOfficers;
    checks[1] = men.m_byPawns;
    checks[2] = men.m_byWhiteOfficers;
    checks[3] = men.m_byWhitePawns;
    checks[4] = static_cast<uint8_t>(checks[0] - checks[2]);
    checks[5] = static_cast<uint8_t>(checks[1] - checks[3]);
    checks[6] = static_cast<uint8_t>(checks[1] + checks[0]);
    checks[7] = static_cast<uint8_t>(checks[3] + checks[2]);
    checks[8] = static_cast<uint8_t>(checks[5] + checks[4]);
    uint8_t blackQueens = 0;
    for (uint8_t code : position.m_board)
        blackQueens += code == BQ;
    checks[9] = blackQueens;
}

void CountPossibleRelaxations(TChessboard& position, uint64_t out[2], bool stopAtEdge)
{
    TChessProblem* problem = position.m_pProblem;
    const TChessboard savedPosition = position;
    const uint8_t savedSafeMode = problem != nullptr ? problem->m_bSafeMode : 0;
    uint64_t savedTicks[8] = {};
    if (problem != nullptr)
        std::memcpy(savedTicks, problem->m_anPlyTicks + 1, sizeof savedTicks);
    TSearchState* state = position.m_pSearchContext != nullptr ? &position.m_pSearchContext->m_state : nullptr;
    TSearchState* savedState = state != nullptr ? new TSearchState(*state) : nullptr;

    // The count starts from the initial edge pass of FindForcedMate when there is one. Every step removes or
    // weakens something; the bound only keeps a fault from hanging the caller.
    RelaxFFMToExtEdge(position);
    uint64_t count = 0;
    uint64_t timed = 0;
    uint8_t step = TryRelaxSpecialHeuristics(position);
    while (step != 0 && count < MAX_COUNTED_RELAXATIONS) {
        ++count;
        if (step & 0x80)
            ++timed;
        if (stopAtEdge && (position.m_dwSpecialHeuristics & (0x4 | 0x80000)) == 0)
            break;
        step = TryRelaxSpecialHeuristics(position);
    }

    position = savedPosition;
    if (problem != nullptr) {
        problem->m_bSafeMode = savedSafeMode;
        std::memcpy(problem->m_anPlyTicks + 1, savedTicks, sizeof savedTicks);
    }
    if (savedState != nullptr) {
        *state = *savedState;
        delete savedState;
    }
    out[0] = count;
    out[1] = timed;
}

#include "solving/solved_problems.h"

#include <algorithm>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"

namespace {

uint32_t MillisecondsField(uint64_t milliseconds)
{
    return static_cast<uint32_t>(std::min<uint64_t>(milliseconds, UINT32_MAX));
}

} // namespace

TChessboardRegister<bool>& BindSolvedProblemsRegister(TChessProblem& problem, const TChessboard& start)
{
    TChessboardRegister<bool>& reg = GetSolvedProblemsRegister(problem);
    reg.SetPosition(start.m_board, &problem);
    if (problem.m_bDatabaseLoadPending != 0 || reg.m_sProblemFileName.empty())
        reg.LoadDatabaseFiles(&problem);
    return reg;
}

bool HasAllSolutions(const TChessboardRegister<bool>& reg, int16_t plies)
{
    const TSolvedProblemHeader& header = reg.m_header;
    if (header.m_bAllSolutions == 0)
        return false;
    return plies < 0 || header.m_shPlies == plies;
}

bool HasSolution(const TChessboardRegister<bool>& reg, int16_t plies)
{
    const TSolvedProblemHeader& header = reg.m_header;
    if (header.m_bSingleSolution == 0)
        return false;
    if (plies < 0)
        return true;
    return header.m_dwHasKeyMove != 0 ? plies >= header.m_shPlies : header.m_shPlies >= plies;
}

bool FindStoredSolution(TChessProblem& problem, const TChessboard& start, uint16_t plies, TMoveList& moves,
                        TStoredSolutionRecord& record)
{
    TChessboardRegister<bool>& reg = BindSolvedProblemsRegister(problem, start);
    const TSolvedProblemHeader& header = reg.m_header;
    const int16_t signedPlies = static_cast<int16_t>(plies);
    if (HasAllSolutions(reg, signedPlies)) {
        moves.Clear();
        for (size_t i = 0; i < reg.m_keyMoves.Size(); ++i)
            moves.Add(*reg.m_keyMoves.Item(i));
        record = TStoredSolutionRecord{header.m_dwAllDate, header.m_dwAllTime, header.m_dwAllMark, header.m_dwAllMs};
        return true;
    }
    if (HasSolution(reg, signedPlies)) {
        moves.Clear();
        if (header.m_dwHasKeyMove != 0)
            moves.Add(MakeMove(header.m_byKeyFrom, header.m_byKeyTo, static_cast<uint8_t>(header.m_byKeyKind & KIND_MASK)));
        record = TStoredSolutionRecord{header.m_dwSingleDate, header.m_dwSingleTime, header.m_dwSingleMark,
                                       header.m_dwSingleMs};
        return true;
    }
    return false;
}

void StoreSolution(TChessProblem& problem, const TChessboard& start, const TMove* firstKey, uint16_t plies,
                   uint64_t solvingMs)
{
    BindSolvedProblemsRegister(problem, start)
        .RecordSingleSolution(firstKey, static_cast<int16_t>(plies), MillisecondsField(solvingMs));
}

void StoreAllSolutions(TChessProblem& problem, const TChessboard& start, const TMoveList& keys, uint16_t plies,
                       uint64_t solvingMs)
{
    BindSolvedProblemsRegister(problem, start)
        .RecordAllSolutions(keys, static_cast<int16_t>(plies), MillisecondsField(solvingMs));
}

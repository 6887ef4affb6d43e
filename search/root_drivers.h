// The root drivers: a problem solved with two or more threads is driven from its root by a pool of workers
// that take White's first moves from a shared list; each worker solves the positions after the moves it takes,
// relaxing its heuristics step by step, and reports every key move at once. A worker that finds no first move
// left lends its thread to the nodes of the moves still being searched (see LendSpareSearchThreads).
//
// A worker whose search raises (an allocation failure included) stops the solve: the driver waits for every
// worker and raises the error again, so that the solve ends with the error message, never with "no mate".
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// One worker of a root driver.
struct TRootThreadRecord {
    TChessboard* m_pPosition = nullptr; // owned: a whole copy of the root with a cloned search context
    TRootChessboard* m_pRoot = nullptr;
    uint64_t m_qwThreadIndex = 0;
    std::atomic<int32_t> m_nResult{0};  // 0 working, 1 found a key move, 2 found none
    TMoveList m_keyMoves;               // unique flag clear
    std::exception_ptr m_error;
    uint8_t m_bLogMoves = 0;            // the worker runs SolveFirstMoveCandidateLogged

    explicit TRootThreadRecord(TRootChessboard& root);
    ~TRootThreadRecord();
    TRootThreadRecord(const TRootThreadRecord&) = delete;
    TRootThreadRecord& operator=(const TRootThreadRecord&) = delete;
};

// The two drivers (by the window handle): 1 a key (or a solution limit), 0 none (also after a
// stop), 127 a required heuristic is missing, -N: run with N threads instead (nothing searched).
int8_t SolveFirstMovesInThreads(TRootChessboard& root, uint16_t plies, TMoveList& keyMoves, uint8_t bAllowEarlyAnswer);
int8_t SolveFirstMovesInThreadsInteractive(TRootChessboard& root, uint16_t plies, TMoveList& keyMoves,
                                           uint8_t bAllowEarlyAnswer);
// The logging twins: each worker writes the analysis log into the file of its index (analysis_log.h).
int8_t SolveFirstMovesInThreadsLogged(TRootChessboard& root, uint16_t plies, TMoveList& keyMoves,
                                      uint8_t bAllowEarlyAnswer);
int8_t SolveFirstMovesInThreadsInteractiveLogged(TRootChessboard& root, uint16_t plies, TMoveList& keyMoves,
                                                 uint8_t bAllowEarlyAnswer);

// The worker's thread procedure and its work.
uint32_t SolveFirstMovesThreadProc(void* record);
uint8_t SolveFirstMoveCandidate(TRootThreadRecord& record);
// The same writing the analysis log; the worker's log file is closed when it returns.
uint8_t SolveFirstMoveCandidateLogged(TRootThreadRecord& record);

// Process-wide values of the solving control that the drivers read.
extern std::atomic<int32_t> SolvingTimeLimitSeconds;  // -1: no limit
extern std::atomic<uint64_t> HeuristicsDialogMs;      // time spent in the heuristics dialog (not counted)
extern std::atomic<int32_t> RootProgressCounter;      // seconds shown by the progress line

// The heuristics' relaxation step, installed by the heuristics layer (the search sits below it): a non-zero
// answer when it relaxed the position's special heuristics; without it nothing is left to relax.
using TRelaxSpecialHeuristics = uint8_t (*)(TChessboard& position);
void SetRelaxSpecialHeuristics(TRelaxSpecialHeuristics relax);
TRelaxSpecialHeuristics GetRelaxSpecialHeuristics();

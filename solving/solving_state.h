// Process-wide state of the solving threads: the current problem and its displayed position, the sets of
// problems being solved and being stopped, the main-variant and animation modes, the request flags of the
// commands, the dialog-time counter, the regression flags and the solving time limit. The user-interface shell
// writes most of it; every solving thread reads it. The two problem sets change only under one critical section;
// the flags are atomics.
#pragma once

#include <atomic>
#include <cstdint>

class TChessProblem;

struct TSolvingFlags {
    std::atomic<uint8_t> m_nMainVariantMode{0};       // 0 off, 1 on, 2 paused
    std::atomic<uint8_t> m_nAnimationState{0};        // main-variant animation: 0 off, 1 running, 2 paused
    std::atomic<uint8_t> m_bAnalysisActive{0};        // from the start to the end of a solving thread
    std::atomic<uint8_t> m_bKeepRegisterRequest{0};   // Start button clicked in its top-left corner
    std::atomic<uint8_t> m_bHeuristicsDialogRequest{0};
    std::atomic<uint8_t> m_bQuickDefence{0};          // read by Black's defence thread
    std::atomic<uint8_t> m_bSetupPending{0};          // a full solution is about to show its start position
    std::atomic<uint8_t> m_bRegisterClearing{0};
    std::atomic<uint8_t> m_bPositionEditMode{0};
    std::atomic<uint8_t> m_bFileWatchSuspended{0};
    std::atomic<uint8_t> m_bRegressionRunning{0};     // cleared by the user's Stop
    std::atomic<uint8_t> m_bRegressionThread{0};      // the regression test's thread runs
    std::atomic<uint64_t> m_nDialogTimeMs{0};         // time spent in dialogs during a solve
    std::atomic<int32_t> m_nSolvingTimeLimit{-1};     // seconds, -1 none; the quick regression test sets 64
    std::atomic<uint32_t> m_nThreadsPerLevel{0};      // the thread count per multithreading level, 0: processors
    std::atomic<int32_t> m_nRunningSolvingThreads{0}; // solving threads started and not yet ended
    std::atomic<int32_t> m_nSelectedThread{-1};       // the progress panel's selected thread
    std::atomic<TChessProblem*> m_pProblemBeingSolved{nullptr}; // handed to the full-solution thread
};

TSolvingFlags& SolvingFlags();

// ---- Current problem (the one the board shows) ----
void SetCurrentProblem(TChessProblem* problem);
TChessProblem* GetCurrentProblem();
// Makes the problem the current one and its start position the displayed one, taking back every move made on
// the board (navigation to a problem with the move history cleared).
void GoToProblemStart(TChessProblem* problem);

// ---- The two problem sets ----
// The current problem's id enters (on) or leaves both sets (off).
void MarkCurrentProblemSolving(bool on);
void MarkProblemSolving(bool on, uint32_t problemId);
bool IsCurrentProblemBeingSolved();
// True when the id is being solved; with markStop the id also enters the set of problems being stopped.
bool IsProblemBeingSolved(uint32_t problemId, bool markStop);
bool IsProblemBeingStopped(uint32_t problemId);
bool IsAnyProblemBeingSolved();

// The user's Stop (command 142): ends a regression test after the current solve, resumes a pause, marks the
// problem as stopped by the user and posts the stop for all its threads.
void StopSolving(TChessProblem* problem);

// The start of every analysis of the displayed problem: StartSolving decides from the displayed position which
// solving thread routine runs, marks the problem as being solved, prepares it and starts the thread with a stack
// that grows with the stipulation. It never waits for the thread.
#pragma once

#include <cstddef>
#include <cstdint>

// A solving thread routine: takes no argument and reads the process-wide solving state.
using TSolvingThreadRoutine = void (*)();

// The routines of the four kinds of analysis. The full solution is built in; the analysis of a White-to-move
// position, Black's defence and the engine's move install theirs when they exist (null: not available).
struct TSolvingThreadRoutines {
    TSolvingThreadRoutine m_pfnSolveProblem = nullptr;
    TSolvingThreadRoutine m_pfnAnalysePosition = nullptr;
    TSolvingThreadRoutine m_pfnBlackDefence = nullptr;
    TSolvingThreadRoutine m_pfnEngineMove = nullptr;
};
TSolvingThreadRoutines& SolvingThreadRoutines();

// F5 (allSolutions off) and Shift+F5 (on) on the current problem.
void StartSolving(bool allSolutions);

// The stack of a solving thread: 2048 bytes per ply, at least 1 MiB.
size_t SolvingThreadStackSize(uint32_t plies);
// Starts the routine on a new detached thread with that stack and the priority (platform levels; below 0
// lowers the thread's scheduling priority). False when the thread cannot be created.
bool StartSolvingThread(TSolvingThreadRoutine routine, uint32_t plies, int32_t priority);
// Waits, polling every 15 ms, until no solving thread runs and no problem is being solved.
void WaitForSolvingThreads();

// The process-wide priority and processor affinity of the Priority menu. Linux keeps both per thread: a change is
// applied to every thread of the process (threads started later inherit it from the thread that starts them).
#pragma once

#include <cstdint>

// The Priority menu's classes, in the order of its items.
enum class TPriorityClass : uint8_t { High, AboveNormal, Normal, BelowNormal, Idle };

// Applies the class's nice value to every thread; false when one of them refused it (raising the priority above
// normal needs privileges), with the threads done before left changed.
bool SetProcessPriority(TPriorityClass priority);
TPriorityClass GetProcessPriority();

// Bit i: processor i may run the process (the first 64 processors).
uint64_t GetProcessAffinity();
// The processors present in the system (the first 64).
uint64_t GetSystemAffinity();
// False (nothing changed for the threads not yet done) when the mask is empty or refused.
bool SetProcessAffinity(uint64_t mask);

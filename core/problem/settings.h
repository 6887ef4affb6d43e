// Process-wide settings that the core reads.
#pragma once

#include <cstdint>
#include <string>

// Language of the user-visible texts: 0 Polish, 1 English (the default), 2 Ukrainian; any other value reads as
// English. The settings file loader ("options.ini", section "chess") sets it at start-up, before any text is built.
extern uint8_t LanguageId;

// ---- Temporary register ----
// Percent of the physical memory that a problem's temporary register may use (default 20).
extern uint32_t MaxMemRatioForTempReg;
// 1: an incoherent register entry in the final pass is reported by an "Error" message (default 1).
extern uint8_t CheckTempRegCoherency;
// 1: the register writes its clean-up steps to "registerInfo.log" (default 0).
extern uint8_t RegisterInfoLog;
// Minutes between automatic saves started by the register clean-up, and their size budget in MB (0 = none).
extern uint32_t AutoSaveMinutes;
extern uint32_t AutoSaveMB;

// ---- Precalculated endgame data ----
// Percent of the physical memory for precalculated endgame data (default 20); 0: no precalculated data are used.
// The make-move routines read it before any precalculated-data lookup.
extern uint8_t MaxMemRatioForPrecalculatedData;

// ---- The other keys of the settings file (defaults as after a missing file) ----
// Widths follow what each value can hold; the loader validates ranges before it stores a value.
extern uint8_t QuickMode;                        // 1; with 0 every new problem starts in safe mode
extern uint8_t WarningOnLichessDataRepetition;   // 0
extern uint16_t SchedulerLevels;                 // held as the file value + 1 (file 5, held 6)
extern uint8_t CustomScheduler;                  // 1
extern uint16_t ObserverLevels;                  // 0; only shown and written back
extern uint16_t LichessLevels;                   // 1
extern uint8_t WarnAboutSecondInstanceOfProgram; // 2
extern uint8_t PromptHeuristics;                 // 0
extern uint8_t ClearRegisterOnStartSolving;      // 1
extern uint8_t LetAnalyzeTheSameMoveInTwoThreads; // 1
extern uint8_t CommentCompatibilityMode;         // 0
extern uint8_t ShowMainVariant;                  // 1
extern uint8_t UseMainVariantAsSortIndications;  // 0, 1 or 2
extern uint8_t LogMoves;                         // 0
extern uint8_t TryRelaxSpecialHeuristicsLog;     // 0
extern uint8_t MinimizeToTray;                   // 2
extern uint8_t AskForGlobalRegisterRecompression; // 0; never above UseDataPackedForRandomAccess
extern uint8_t UseDataPackedForRandomAccess;     // 2
extern uint8_t GlobalRegisterForceDiskAccess;    // 1
extern std::wstring PrecalcPath;                 // empty; at most 254 characters
extern uint8_t AskIfSaveAfterDecompressAllToMem; // 0
extern uint8_t MultithreadingLevels;             // 1 (0 or 1 as read)
extern uint8_t LogToFileTmpRegLoad;              // 1
extern uint8_t CustomizedVersion;                // 0
extern uint8_t EnableManualEngineControl;        // 0
extern uint8_t ScalingWarningDismissed;          // 0
extern uint8_t UsePredefinedIndications;         // 0, 1 or 2

// ---- Budgets derived from the settings and the machine's memory ----
extern uint32_t TempRegisterBudgetMB;            // physical MB * MaxMemRatioForTempReg / 100
extern uint32_t SchedulerBudgetMB;               // physical MB * 20 / 100 (the thread scheduler's cap)
extern uint64_t PrecalculatedDataBudgetBytes;    // MaxMemRatioForPrecalculatedData * physical bytes / 100

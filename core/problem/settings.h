// The settings of "options.ini" as one value: the published settings that the user interface and the file code
// read, and the copy that each solve takes when it starts (TChessProblem::m_settings), which its searches read.
//
// A published TSettings never changes: a change publishes a new one, so a reader keeps a consistent set for as
// long as it holds the pointer. Node loops never ask for the published settings; they read their problem's copy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TSettings {
    // Language of the user-visible texts: 0 Polish, 1 English (the default), 2 Ukrainian; any other value reads
    // as English. The settings file loader ("options.ini", section "chess") sets it at start-up.
    uint8_t m_byLanguageId = 1;

    // ---- Temporary register ----
    // Percent of the physical memory that a problem's temporary register may use (default 20).
    uint32_t m_dwMaxMemRatioForTempReg = 20;
    // 1: an incoherent register entry in the final pass is reported by an "Error" message (default 1).
    uint8_t m_bCheckTempRegCoherency = 1;
    // 1: the register writes its clean-up steps to "registerInfo.log" (default 0).
    uint8_t m_bRegisterInfoLog = 0;
    // Minutes between automatic saves started by the register clean-up, and their size budget in MB (0 = none).
    uint32_t m_dwAutoSaveMinutes = 240;
    uint32_t m_dwAutoSaveMB = 256;

    // ---- Precalculated endgame data ----
    // Percent of the physical memory for precalculated endgame data (default 20); 0: no precalculated data are
    // used (published to the rules layer as SearchHooks.m_bPrecalculatedDataOn).
    uint8_t m_byMaxMemRatioForPrecalculatedData = 20;

    // ---- The other keys of the settings file (defaults as after a missing file) ----
    // Widths follow what each value can hold; the loader validates ranges before it stores a value.
    uint8_t m_bQuickMode = 1;                          // with 0 every new problem starts in safe mode
    uint8_t m_bWarningOnLichessDataRepetition = 0;
    uint16_t m_wSchedulerLevels = 6;                   // held as the file value + 1 (file 5, held 6)
    uint8_t m_bCustomScheduler = 1;
    uint16_t m_wObserverLevels = 0;                    // only shown and written back
    int16_t m_shLichessLevels = 1; // online-tablebase levels; negative switches every query off
    uint8_t m_byWarnAboutSecondInstanceOfProgram = 2;
    uint8_t m_bPromptHeuristics = 0;
    uint8_t m_bClearRegisterOnStartSolving = 1;
    uint8_t m_bLetAnalyzeTheSameMoveInTwoThreads = 1;
    uint8_t m_bCommentCompatibilityMode = 0;
    uint8_t m_bShowMainVariant = 1;
    uint8_t m_byUseMainVariantAsSortIndications = 0;   // 0, 1 or 2
    uint8_t m_bLogMoves = 0;
    uint8_t m_bTryRelaxSpecialHeuristicsLog = 0;
    uint8_t m_byMinimizeToTray = 2;
    uint8_t m_byAskForGlobalRegisterRecompression = 0; // never above m_byUseDataPackedForRandomAccess
    uint8_t m_byUseDataPackedForRandomAccess = 2;
    uint8_t m_bGlobalRegisterForceDiskAccess = 1;
    std::wstring m_wsPrecalcPath;                      // empty; at most 254 characters
    uint8_t m_bAskIfSaveAfterDecompressAllToMem = 0;
    uint8_t m_byMultithreadingLevels = 1;              // 0 or 1 as read
    uint8_t m_bLogToFileTmpRegLoad = 1;
    uint8_t m_bCustomizedVersion = 0;
    uint8_t m_bEnableManualEngineControl = 0;
    uint8_t m_bScalingWarningDismissed = 0;
    uint8_t m_byUsePredefinedIndications = 0;          // 0, 1 or 2

    // ---- Budgets derived from the settings and the machine's memory (0 until the settings file is read) ----
    uint32_t m_dwTempRegisterBudgetMB = 0;             // physical MB * m_dwMaxMemRatioForTempReg / 100
    uint32_t m_dwSchedulerBudgetMB = 0;                // physical MB * 20 / 100 (the thread scheduler's cap)
    // m_byMaxMemRatioForPrecalculatedData * physical bytes / 100; a solve sets its own copy from the problem's
    // options.
    uint64_t m_qwPrecalculatedDataBudgetBytes = 0;

    // ---- Online tablebase ----
    // Base URL of the online endgame tablebase service ("standard?fen=" and the position are appended): https, or
    // plain http to a loopback address; an empty value asks nothing.
    std::string m_sLichessTablebaseUrl = "https://tablebase.lichess.ovh/";
};

// The published settings (the defaults until the settings file is read or a change is published). Safe from any
// thread; each call shares the current set, so hold the pointer to read several fields of one set.
std::shared_ptr<const TSettings> Settings();

// Publishes a new set of settings; readers that hold the previous set keep it. Also publishes the language
// (Language()) and the precalculated-data switch of the rules layer.
void SetSettings(const TSettings& settings);

// Publishes the current settings as changed by change(TSettings&); updates and publications run one at a time,
// so concurrent updates do not lose each other's changes. The change must not itself publish settings.
void UpdateSettings(const std::function<void(TSettings&)>& change);

// The language of the published settings, for the texts built on any thread (a plain atomic read).
uint8_t Language();

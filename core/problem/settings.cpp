#include "core/problem/settings.h"

// Set later by the settings file loader; English until then.
uint8_t LanguageId = 1;

uint32_t MaxMemRatioForTempReg = 20;
uint8_t CheckTempRegCoherency = 1;
uint8_t RegisterInfoLog = 0;
uint32_t AutoSaveMinutes = 240;
uint32_t AutoSaveMB = 256;

uint8_t MaxMemRatioForPrecalculatedData = 20;

uint8_t QuickMode = 1;
uint8_t WarningOnLichessDataRepetition = 0;
uint16_t SchedulerLevels = 6;
uint8_t CustomScheduler = 1;
uint16_t ObserverLevels = 0;
uint16_t LichessLevels = 1;
uint8_t WarnAboutSecondInstanceOfProgram = 2;
uint8_t PromptHeuristics = 0;
uint8_t ClearRegisterOnStartSolving = 1;
uint8_t LetAnalyzeTheSameMoveInTwoThreads = 1;
uint8_t CommentCompatibilityMode = 0;
uint8_t ShowMainVariant = 1;
uint8_t UseMainVariantAsSortIndications = 0;
uint8_t LogMoves = 0;
uint8_t TryRelaxSpecialHeuristicsLog = 0;
uint8_t MinimizeToTray = 2;
uint8_t AskForGlobalRegisterRecompression = 0;
uint8_t UseDataPackedForRandomAccess = 2;
uint8_t GlobalRegisterForceDiskAccess = 1;
std::wstring PrecalcPath;
uint8_t AskIfSaveAfterDecompressAllToMem = 0;
uint8_t MultithreadingLevels = 1;
uint8_t LogToFileTmpRegLoad = 1;
uint8_t CustomizedVersion = 0;
uint8_t EnableManualEngineControl = 0;
uint8_t ScalingWarningDismissed = 0;
uint8_t UsePredefinedIndications = 0;

uint32_t TempRegisterBudgetMB = 0;
uint32_t SchedulerBudgetMB = 0;
uint64_t PrecalculatedDataBudgetBytes = 0;

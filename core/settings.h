// Process-wide settings that the core reads.
#pragma once

#include <cstdint>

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

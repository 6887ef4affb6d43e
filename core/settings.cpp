#include "core/settings.h"

// Set later by the settings file loader; English until then.
uint8_t LanguageId = 1;

uint32_t MaxMemRatioForTempReg = 20;
uint8_t CheckTempRegCoherency = 1;
uint8_t RegisterInfoLog = 0;
uint32_t AutoSaveMinutes = 240;
uint32_t AutoSaveMB = 256;

uint8_t MaxMemRatioForPrecalculatedData = 20;

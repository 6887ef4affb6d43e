// Test helper shared by the test folders: sets the user-interface language for a scope and restores it.
#pragma once

#include <cstdint>

#include "common/settings_scope.h"

class TLanguageScope : public TSettingsScope {
public:
    explicit TLanguageScope(uint8_t language)
        : TSettingsScope([language](TSettings& settings) { settings.m_byLanguageId = language; })
    {
    }
};

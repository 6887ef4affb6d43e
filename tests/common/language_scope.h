// Test helper shared by the test folders: sets the user-interface language for a scope and restores it.
#pragma once

#include <cstdint>

#include "core/problem/settings.h"

class TLanguageScope {
public:
    explicit TLanguageScope(uint8_t language) : m_saved(LanguageId) { LanguageId = language; }
    ~TLanguageScope() { LanguageId = m_saved; }
    TLanguageScope(const TLanguageScope&) = delete;
    TLanguageScope& operator=(const TLanguageScope&) = delete;

private:
    uint8_t m_saved;
};

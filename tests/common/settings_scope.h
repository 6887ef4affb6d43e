// Test helper shared by the test folders: publishes changed settings for a scope and puts the previous ones back.
#pragma once

#include <functional>
#include <memory>

#include "core/problem/settings.h"

class TSettingsScope {
public:
    explicit TSettingsScope(const std::function<void(TSettings&)>& change) : m_saved(Settings())
    {
        UpdateSettings(change);
    }
    ~TSettingsScope() { SetSettings(*m_saved); }
    TSettingsScope(const TSettingsScope&) = delete;
    TSettingsScope& operator=(const TSettingsScope&) = delete;

private:
    std::shared_ptr<const TSettings> m_saved;
};

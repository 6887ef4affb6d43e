#include "core/problem/settings.h"

#include <atomic>
#include <mutex>

#include "core/rules/search_hooks.h"

namespace {

// The current set; replaced whole, never changed in place.
std::atomic<std::shared_ptr<const TSettings>>& Published()
{
    static std::atomic<std::shared_ptr<const TSettings>> published{std::make_shared<const TSettings>()};
    return published;
}

// Serialises the publications, so that an update's copy, change and publication are one step.
std::mutex& PublishMutex()
{
    static std::mutex mutex;
    return mutex;
}

// English until the settings file is read.
std::atomic<uint8_t> g_language{1};

void Publish(const TSettings& settings)
{
    Published().store(std::make_shared<const TSettings>(settings));
    g_language.store(settings.m_byLanguageId, std::memory_order_relaxed);
    // The make-move routines read the switch without a lock: it is written only when it changes.
    const bool precalculatedDataOn = settings.m_byMaxMemRatioForPrecalculatedData != 0;
    if (SearchHooks.m_bPrecalculatedDataOn != precalculatedDataOn)
        SearchHooks.m_bPrecalculatedDataOn = precalculatedDataOn;
}

} // namespace

std::shared_ptr<const TSettings> Settings() { return Published().load(); }

void SetSettings(const TSettings& settings)
{
    std::lock_guard<std::mutex> lock(PublishMutex());
    Publish(settings);
}

void UpdateSettings(const std::function<void(TSettings&)>& change)
{
    std::lock_guard<std::mutex> lock(PublishMutex());
    TSettings settings = *Published().load();
    change(settings);
    Publish(settings);
}

uint8_t Language() { return g_language.load(std::memory_order_relaxed); }

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/settings_scope.h"
#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "core/rules/search_hooks.h"

namespace {

TEST(Settings, APublishedSetNeverChangesAndItsLanguageAndDataSwitchFollow)
{
    const TSettingsScope restore([](TSettings&) {});
    const std::shared_ptr<const TSettings> before = Settings();
    TSettings changed = *before;
    changed.m_byLanguageId = 0;
    changed.m_bLogMoves = 1;
    changed.m_byMaxMemRatioForPrecalculatedData = 0;
    changed.m_wsPrecalcPath = L"/data";
    SetSettings(changed);

    EXPECT_EQ(before->m_byLanguageId, 1); // the holder of the old set keeps it whole
    EXPECT_EQ(before->m_bLogMoves, 0);
    EXPECT_TRUE(before->m_wsPrecalcPath.empty());
    EXPECT_EQ(Settings()->m_bLogMoves, 1);
    EXPECT_EQ(Settings()->m_wsPrecalcPath, L"/data");
    EXPECT_EQ(Language(), 0);
    EXPECT_FALSE(SearchHooks.m_bPrecalculatedDataOn);

    UpdateSettings([](TSettings& settings) { settings.m_byMaxMemRatioForPrecalculatedData = 5; });
    EXPECT_TRUE(SearchHooks.m_bPrecalculatedDataOn);
    EXPECT_EQ(Settings()->m_bLogMoves, 1); // an update changes only what it sets
    EXPECT_EQ(Language(), 0);
}

TEST(Settings, ScopedChangesArePutBack)
{
    const uint8_t language = Language();
    const uint32_t budget = Settings()->m_dwAutoSaveMB;
    {
        const TSettingsScope scope([](TSettings& settings) {
            settings.m_byLanguageId = 2;
            settings.m_dwAutoSaveMB = 7;
        });
        EXPECT_EQ(Language(), 2);
        EXPECT_EQ(Settings()->m_dwAutoSaveMB, 7u);
    }
    EXPECT_EQ(Language(), language);
    EXPECT_EQ(Settings()->m_dwAutoSaveMB, budget);
}

// Writers keep two fields equal in every set they publish; a reader must never see them differ, and no
// increment may be lost between the writers.
TEST(Settings, ConcurrentUpdatesLoseNothingAndReadersSeeWholeSets)
{
    const TSettingsScope restore([](TSettings& settings) {
        settings.m_dwAutoSaveMinutes = 0;
        settings.m_dwAutoSaveMB = 0;
    });
    constexpr int WRITERS = 4;
    constexpr uint32_t UPDATES = 2000;
    std::atomic<int> writersLeft{WRITERS};
    std::atomic<uint32_t> tornReads{0};
    std::thread reader([&] {
        while (writersLeft.load() != 0) {
            const std::shared_ptr<const TSettings> s = Settings();
            if (s->m_dwAutoSaveMinutes != s->m_dwAutoSaveMB)
                tornReads.fetch_add(1);
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w) {
        writers.emplace_back([&] {
            for (uint32_t i = 0; i < UPDATES; ++i)
                UpdateSettings([](TSettings& settings) {
                    ++settings.m_dwAutoSaveMinutes;
                    settings.m_dwAutoSaveMB = settings.m_dwAutoSaveMinutes;
                });
            writersLeft.fetch_sub(1);
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    reader.join();
    EXPECT_EQ(Settings()->m_dwAutoSaveMinutes, WRITERS * UPDATES);
    EXPECT_EQ(tornReads.load(), 0u);
}

TEST(Settings, AProblemStartsFromThePublishedSetAndACopyKeepsItsSource)
{
    std::unique_ptr<TChessProblem> source;
    {
        const TSettingsScope safe([](TSettings& settings) {
            settings.m_bQuickMode = 0;
            settings.m_byMultithreadingLevels = 0;
            settings.m_wSchedulerLevels = 3;
        });
        source = std::make_unique<TChessProblem>();
    }
    EXPECT_EQ(source->m_settings.m_bQuickMode, 0);
    EXPECT_EQ(source->m_bSafeMode, 1); // its fields follow the set it was made with ...
    EXPECT_EQ(source->m_nLevels, 0);
    EXPECT_EQ(source->m_nSchedulerLevels, 3);
    EXPECT_EQ(Settings()->m_bQuickMode, 1); // ... not the one published now

    const TChessProblem copy(*source);
    EXPECT_EQ(copy.m_settings.m_bQuickMode, 0);
    EXPECT_EQ(copy.m_settings.m_wSchedulerLevels, 3);
}

} // namespace

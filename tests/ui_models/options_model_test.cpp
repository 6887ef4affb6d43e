// The Options dialog's check: the thread bound, the memory-share labels, each field's accepted and refused texts,
// and that a refused form changes no setting while an accepted one can be saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/language_scope.h"
#include "platform/string_utils.h"
#include "problems/options.h"
#include "ui/models/options_model.h"

namespace {

constexpr uint64_t MB = 1048576;
constexpr uint64_t PHYSICAL = 16384 * MB;

TOptionsValues Defaults()
{
    TOptionsValues values;
    values.m_dwThreadsPerLevel = 4;
    values.m_settings.m_dwTempRegisterBudgetMB = 3276;
    return values;
}

TOptionsApply Apply(const std::map<int, std::wstring>& texts, TDialogMessages& messages,
                    const TOptionsValues& current = Defaults())
{
    TDialogForm form = LoadOptionsForm(current, PHYSICAL);
    for (const auto& [control, text] : texts)
        form.SetText(control, text);
    return ApplyOptionsForm(form, current, PHYSICAL, messages);
}

TEST(OptionsModelTest, ThreadBound)
{
    const struct {
        int m_threads, m_levels;
        bool m_accepted;
    } cases[] = {{64, 2, true}, {64, 3, false}, {31, 3, true}, {32, 3, false}, {8, 4, true},
                 {8, 5, false}, {4, 7, true},   {4, 8, false},  {2, 14, true}, {2, 15, false}};
    TLanguageScope english(1);
    for (const auto& c : cases) {
        TDialogMessages messages;
        const TOptionsApply apply =
            Apply({{OC_THREADS, std::to_wstring(c.m_threads)}, {OC_LEVELS, std::to_wstring(c.m_levels)}}, messages);
        EXPECT_EQ(apply.m_bAccepted, c.m_accepted) << c.m_threads << "^" << c.m_levels;
        if (!c.m_accepted) {
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.back().m_text, L"Too many threads and/or multithreading levels.");
            EXPECT_EQ(apply.m_values.m_dwThreadsPerLevel, 4u); // nothing taken over
            EXPECT_FALSE(apply.m_bThreadSettingsChanged);
        }
    }
}

TEST(OptionsModelTest, MemoryShareLabels)
{
    EXPECT_EQ(FormatMemoryShare(999 * MB), L"999 MB");
    EXPECT_EQ(FormatMemoryShare(1000 * MB), L"1.0 GB");
    EXPECT_EQ(FormatMemoryShare(1024 * MB), L"1.0 GB");
    EXPECT_EQ(FormatPercentOfMemory(20, PHYSICAL), L"3.2 GB");
    EXPECT_EQ(FormatPercentOfMemory(250, 1000 * MB), L"2.4 GB"); // no range: a multiple of the memory
}

TEST(OptionsModelTest, FieldReadings)
{
    TLanguageScope english(1);
    const struct {
        int m_control;
        const wchar_t* m_text;
        bool m_accepted;
    } cases[] = {
        {OC_PRECALC_RATIO, L"101", false}, {OC_PRECALC_RATIO, L" 20 ", true}, {OC_PRECALC_RATIO, L"+20", false},
        {OC_PRECALC_RATIO, L"2 0", false}, {OC_PRECALC_RATIO, L"000", true},  {OC_TEMP_RATIO, L"abc", false},
        {OC_SCHEDULER, L"7x", true},       {OC_SCHEDULER, L"10", false},      {OC_SCHEDULER, L"", false},
        {OC_SCHEDULER, L"257", false},     {OC_SCHEDULER, L"0", true},        {OC_LICHESS, L"-1", true},
        {OC_LICHESS, L"-2", false},        {OC_LICHESS, L"256", false},       {OC_LICHESS, L"65535", false},
        {OC_AUTOSAVE_MINUTES, L"0", true}, {OC_AUTOSAVE_MINUTES, L"", true},  {OC_AUTOSAVE_MINUTES, L"00", false},
        {OC_AUTOSAVE_MB, L"-5", false},    {OC_AUTOSAVE_MB, L"x", false},
    };
    for (const auto& c : cases) {
        TDialogMessages messages;
        EXPECT_EQ(Apply({{c.m_control, c.m_text}}, messages).m_bAccepted, c.m_accepted)
            << c.m_control << " '" << ToNarrow(c.m_text) << "'";
    }
    TDialogMessages messages;
    const TOptionsApply apply = Apply({{OC_SCHEDULER, L"7x"}, {OC_PRECALC_RATIO, L"000"}}, messages);
    EXPECT_EQ(apply.m_values.m_settings.m_wSchedulerLevels, 7);
    EXPECT_EQ(apply.m_values.m_settings.m_byMaxMemRatioForPrecalculatedData, 0);
    EXPECT_EQ(apply.m_values.m_settings.m_qwPrecalculatedDataBudgetBytes, 0u);

    messages.clear();
    EXPECT_FALSE(Apply({{OC_SCHEDULER, L"10"}}, messages).m_bAccepted);
    EXPECT_EQ(messages.back().m_text, L"Invalid number of scheduler levels (min=0, max=9).");
}

TEST(OptionsModelTest, ThreadCountsAreAdjusted)
{
    TLanguageScope english(1);
    const struct {
        const wchar_t* m_threads;
        const wchar_t* m_levels;
        uint32_t m_wantThreads;
        uint8_t m_wantLevels;
        bool m_message;
    } cases[] = {{L"0", L"1", 1, 1, false},  {L"100", L"1", 64, 1, false}, {L"-3", L"1", 64, 1, false},
                 {L"1", L"9", 1, 1, false},  {L"4", L"0", 4, 1, true},     {L"4", L"-2", 4, 1, false}};
    for (const auto& c : cases) {
        TDialogMessages messages;
        const TOptionsApply apply = Apply({{OC_THREADS, c.m_threads}, {OC_LEVELS, c.m_levels}}, messages);
        ASSERT_TRUE(apply.m_bAccepted);
        EXPECT_EQ(apply.m_values.m_dwThreadsPerLevel, c.m_wantThreads);
        EXPECT_EQ(apply.m_values.m_settings.m_byMultithreadingLevels, c.m_wantLevels);
        EXPECT_EQ(!messages.empty(), c.m_message) << ToNarrow(c.m_threads) << "^" << ToNarrow(c.m_levels);
    }
    TDialogMessages messages;
    EXPECT_TRUE(Apply({{OC_THREADS, L"8"}}, messages).m_bThreadSettingsChanged);
    EXPECT_FALSE(Apply({}, messages).m_bThreadSettingsChanged);
}

TEST(OptionsModelTest, ButtonsAndBudget)
{
    TLanguageScope english(1);
    TOptionsValues current = Defaults();
    current.m_settings.m_byWarnAboutSecondInstanceOfProgram = 3; // no button of the row selected
    TDialogForm form = LoadOptionsForm(current, PHYSICAL);
    EXPECT_FALSE(form.Checked(OC_WARN_NO) || form.Checked(OC_WARN_YES) || form.Checked(OC_WARN_STATUS));
    form.SetText(OC_TEMP_RATIO, L"25");
    form.SetCheck(OC_MANUAL_NO, false);
    form.SetCheck(OC_MANUAL_YES, true);
    TDialogMessages messages;
    TOptionsApply apply = ApplyOptionsForm(form, current, PHYSICAL, messages);
    ASSERT_TRUE(apply.m_bAccepted);
    EXPECT_EQ(apply.m_values.m_settings.m_byWarnAboutSecondInstanceOfProgram, 1);
    EXPECT_EQ(apply.m_values.m_settings.m_dwTempRegisterBudgetMB, 4096u);
    EXPECT_TRUE(apply.m_bTempBudgetChanged);
    EXPECT_TRUE(apply.m_bManualControlChanged);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_caption, L"Warning");

    // A refused auto-save field after the manual control was switched on leaves the old settings.
    form.SetText(OC_AUTOSAVE_MB, L"-5");
    messages.clear();
    apply = ApplyOptionsForm(form, current, PHYSICAL, messages);
    EXPECT_FALSE(apply.m_bAccepted);
    EXPECT_EQ(apply.m_values.m_settings.m_bEnableManualEngineControl, 0);
    EXPECT_EQ(apply.m_values.m_settings.m_dwMaxMemRatioForTempReg, 20u);
    EXPECT_EQ(messages.back().m_text, L"Invalid settings for auto save");
}

TEST(OptionsModelTest, TextsFollowTheLanguage)
{
    {
        TLanguageScope polish(0);
        EXPECT_EQ(OptionsText(971), L"Custom scheduler");
        EXPECT_EQ(InformationCaption(), L"Informacja");
    }
    {
        TLanguageScope ukrainian(2);
        EXPECT_EQ(OptionsText(971), L"Індивідуальний");
        EXPECT_EQ(OptionsText(976), L"Ні   ");
    }
    TLanguageScope other(5);
    EXPECT_EQ(OptionsText(0), L"Options");
    EXPECT_NE(OptionsHelpText(861), nullptr);
    EXPECT_EQ(OptionsHelpText(921), OptionsHelpText(922));
}

TEST(OptionsModelTest, SchedulerSwitchedOffStaysOffAfterARestart)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "oskavell_options_scheduler";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "options.ini").string();
    std::filesystem::remove(path);
    TSettingsScope scope([](TSettings&) {});
    TDialogMessages messages;
    const TOptionsValues current = CurrentOptions();
    TDialogForm form = LoadOptionsForm(current, PHYSICAL);
    form.SetText(OC_SCHEDULER, L"0");
    const TOptionsApply apply = ApplyOptionsForm(form, current, PHYSICAL, messages);
    ASSERT_TRUE(apply.m_bAccepted);
    CommitOptions(apply, nullptr);
    ASSERT_TRUE(SaveOptions(path));
    LoadOptions(path);
    EXPECT_EQ(Settings()->m_wSchedulerLevels, 0);
    std::filesystem::remove_all(dir);
}

TEST(OptionsModelTest, SavedSettingsKeepTheObserverLevels)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "oskavell_options_model";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "options.ini").string();
    std::filesystem::remove(path);
    TSettingsScope scope([](TSettings& s) { s.m_wObserverLevels = 3; });
    TDialogMessages messages;
    TOptionsValues current = CurrentOptions();
    TDialogForm form = LoadOptionsForm(current, PHYSICAL);
    form.SetText(OC_SCHEDULER, L"4");
    form.SetText(OC_OBSERVER, L"9"); // shown disabled, never read
    TOptionsApply apply = ApplyOptionsForm(form, current, PHYSICAL, messages);
    ASSERT_TRUE(apply.m_bAccepted);
    CommitOptions(apply, nullptr);
    ASSERT_TRUE(SaveOptions(path));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("SchedulerLevels=3"), std::string::npos) << text; // held + 1 in memory
    EXPECT_NE(text.find("ObserverLevels=3"), std::string::npos) << text;
    EXPECT_LT(text.find("QuickMode="), text.find("AutoSaveMB="));
    std::filesystem::remove_all(dir);
}

} // namespace

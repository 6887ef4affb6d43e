#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/problem/settings.h"
#include "core/rules/search_hooks.h"
#include "platform/ini_file.h"
#include "platform/system.h"
#include "problems/options.h"

namespace {

namespace fs = std::filesystem;

std::wstring g_lastCaption;
std::wstring g_lastText;
int g_messages = 0;

void CaptureMessage(const std::wstring& caption, const std::wstring& text)
{
    g_lastCaption = caption;
    g_lastText = text;
    ++g_messages;
}

// A scratch "options.ini" in a directory of its own; the process-wide settings are reset to the defaults (a
// load of a missing file) before and after each test.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("oskavell_options_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_path = (m_dir / "options.ini").string();
        fs::remove(m_path);
        SetOptionsMessageCallback(&CaptureMessage);
        g_messages = 0;
        LoadOptions(m_path); // defaults
    }
    void TearDown() override
    {
        fs::remove(m_path);
        LoadOptions(m_path);
        SetOptionsMessageCallback(nullptr);
        fs::remove_all(m_dir);
    }
    void Write(const std::string& text)
    {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string Read() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    fs::path m_dir;
    std::string m_path;
};

TEST_F(OptionsTest, MissingFileGivesTheDefaultsAndIsNotCreated)
{
    EXPECT_EQ(Settings()->m_byLanguageId, 1);
    EXPECT_EQ(Settings()->m_bQuickMode, 1);
    EXPECT_EQ(Settings()->m_wSchedulerLevels, 6);
    EXPECT_EQ(Settings()->m_bCustomScheduler, 1);
    EXPECT_EQ(Settings()->m_shLichessLevels, 1);
    EXPECT_EQ(Settings()->m_byWarnAboutSecondInstanceOfProgram, 2);
    EXPECT_EQ(Settings()->m_dwMaxMemRatioForTempReg, 20u);
    EXPECT_EQ(Settings()->m_byMaxMemRatioForPrecalculatedData, 20);
    EXPECT_EQ(Settings()->m_byUseDataPackedForRandomAccess, 2);
    EXPECT_EQ(Settings()->m_byMultithreadingLevels, 1);
    EXPECT_EQ(Settings()->m_dwAutoSaveMinutes, 240u);
    EXPECT_EQ(Settings()->m_dwAutoSaveMB, 256u);
    EXPECT_TRUE(Settings()->m_wsPrecalcPath.empty());
    EXPECT_EQ(g_messages, 0);
    EXPECT_FALSE(fs::exists(m_path));
}

TEST_F(OptionsTest, ValuesAreConvertedOrFallBackToTheirDefaults)
{
    struct TCase {
        const char* name;
        const char* line;
        int (*read)();
        int expected;
    };
    const TCase cases[] = {
        {"SchedulerLevels=0 is held as 1", "SchedulerLevels=0", [] { return int(Settings()->m_wSchedulerLevels); }, 1},
        {"SchedulerLevels beyond the tables is its default", "SchedulerLevels=40", [] { return int(Settings()->m_wSchedulerLevels); }, 6},
        {"a negative SchedulerLevels is its default", "SchedulerLevels=-2", [] { return int(Settings()->m_wSchedulerLevels); }, 6},
        {"UseMainVariantAsSortIndications=7 reads as 2", "UseMainVariantAsSortIndications=7",
         [] { return int(Settings()->m_byUseMainVariantAsSortIndications); }, 2},
        {"MultithreadingLevels=3 reads as 1", "MultithreadingLevels=3", [] { return int(Settings()->m_byMultithreadingLevels); }, 1},
        {"a flag is 1 for any non-zero value", "QuickMode=-5", [] { return int(Settings()->m_bQuickMode); }, 1},
        {"a flag of 0", "QuickMode=0", [] { return int(Settings()->m_bQuickMode); }, 0},
        {"a non-numeric value is the default", "QuickMode=yes", [] { return int(Settings()->m_bQuickMode); }, 1},
        {"an empty value is the default", "LichessLevels=", [] { return int(Settings()->m_shLichessLevels); }, 1},
        {"a leading number is taken as far as it goes", "LichessLevels=12abc", [] { return int(Settings()->m_shLichessLevels); }, 12},
        {"blanks around the value are trimmed", "LichessLevels = \t 7 ", [] { return int(Settings()->m_shLichessLevels); }, 7},
        {"negative tablebase levels switch queries off", "LichessLevels=-1", [] { return int(Settings()->m_shLichessLevels); }, -1},
        {"a percentage above 100 is its default", "MaxMemRatioForTempReg=250", [] { return int(Settings()->m_dwMaxMemRatioForTempReg); }, 20},
        {"a number beyond 32 bits is its default", "AutoSaveMB=99999999999", [] { return int(Settings()->m_dwAutoSaveMB); }, 256},
        {"a negative size is its default", "AutoSaveMinutes=-1", [] { return int(Settings()->m_dwAutoSaveMinutes); }, 240},
        {"an unknown language reads as English", "LanguageId=256", [] { return int(Settings()->m_byLanguageId); }, 1},
        {"Ukrainian", "LanguageId=2", [] { return int(Settings()->m_byLanguageId); }, 2},
        {"key names ignore letter case", "schedulerlevels=3", [] { return int(Settings()->m_wSchedulerLevels); }, 4},
    };
    for (const TCase& c : cases) {
        Write(std::string("[chess]\n") + c.line + "\n");
        LoadOptions(m_path);
        EXPECT_EQ(c.read(), c.expected) << c.name;
    }
}

TEST_F(OptionsTest, SectionsAndDuplicateKeys)
{
    Write("[other]\nLichessLevels=9\n"
          "[CHESS]\nLichessLevels=3\nLichessLevels=4\n"
          "[chess]\nLichessLevels=5\n");
    LoadOptions(m_path);
    EXPECT_EQ(Settings()->m_shLichessLevels, 3); // the first matching section, its first matching key
}

TEST_F(OptionsTest, PrecalcPathIsValidated)
{
    Write("[chess]\nPrecalcPath=\"/data/endgames\"\n");
    LoadOptions(m_path);
    EXPECT_EQ(Settings()->m_wsPrecalcPath, L"/data/endgames");
    Write("[chess]\nPrecalcPath=" + std::string(255, 'a') + "\n");
    LoadOptions(m_path);
    EXPECT_TRUE(Settings()->m_wsPrecalcPath.empty());
    Write("[chess]\nPrecalcPath=/data/\x01x\n");
    LoadOptions(m_path);
    EXPECT_TRUE(Settings()->m_wsPrecalcPath.empty());
}

TEST_F(OptionsTest, RecompressionAboveThePackingModeIsReportedAndLowered)
{
    Write("[chess]\nAskForGlobalRegisterRecompression=2\nUseDataPackedForRandomAccess=1\nLanguageId=0\n");
    LoadOptions(m_path);
    EXPECT_EQ(Settings()->m_byAskForGlobalRegisterRecompression, 1);
    EXPECT_EQ(g_messages, 1);
    EXPECT_EQ(g_lastCaption, L"Ostrzeżenie");
    EXPECT_EQ(g_lastText, L"Wartość parametru AskForGlobalRegisterRecompression nie powinna być większa niż "
                          L"UseDataPackedForRandomAccess.");

    Write("[chess]\nLogMoves=1\nLanguageId=2\n");
    LoadOptions(m_path);
    EXPECT_EQ(g_lastCaption, L"Увага");
    EXPECT_EQ(g_lastText.rfind(L"Program has been opened with the option to write log of full analysis", 0), 0u);
}

TEST_F(OptionsTest, BudgetsFollowTheRatios)
{
    TPhysicalMemoryStatus status;
    ASSERT_TRUE(GetPhysicalMemoryStatus(status));
    Write("[chess]\nMaxMemRatioForTempReg=10\nMaxMemRatioForPrecalculatedData=0\n");
    LoadOptions(m_path);
    const uint64_t megabytes = status.m_qwTotalBytes / (1024 * 1024);
    EXPECT_EQ(Settings()->m_dwTempRegisterBudgetMB, megabytes * 10 / 100);
    EXPECT_EQ(Settings()->m_dwSchedulerBudgetMB, megabytes * 20 / 100);
    EXPECT_EQ(Settings()->m_qwPrecalculatedDataBudgetBytes, 0u);
    EXPECT_FALSE(SearchHooks.m_bPrecalculatedDataOn); // the rules layer learns it with the load
    Write("[chess]\nMaxMemRatioForPrecalculatedData=1\n");
    LoadOptions(m_path);
    EXPECT_TRUE(SearchHooks.m_bPrecalculatedDataOn);
}

TEST_F(OptionsTest, SaveWritesBackInPlaceAndKeepsOtherLines)
{
    Write("; settings\r\n[view]\r\nZoom=3\r\n[chess]\r\nUnknownKey=keep me\r\nSchedulerLevels=0\r\n"
          "UseMainVariantAsSortIndications=7\r\n\r\n[tail]\r\nX=1\r\n");
    LoadOptions(m_path);
    const std::string before = Read();
    EXPECT_EQ(Read(), before); // loading never writes
    ASSERT_TRUE(SaveOptions(m_path));
    const std::string text = Read();
    EXPECT_NE(text.find("; settings\r\n[view]\r\nZoom=3\r\n[chess]\r\nUnknownKey=keep me\r\nSchedulerLevels=0\r\n"
                        "UseMainVariantAsSortIndications=2\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("AutoSaveMB=256\r\n\r\n[tail]\r\nX=1\r\n"), std::string::npos) << text; // appended to the section
    EXPECT_EQ(text.find("LanguageId"), std::string::npos); // not a key of the save
    EXPECT_FALSE(fs::exists(m_path + ".tmp"));

    TIniFile file;
    ASSERT_TRUE(file.Load(m_path));
    EXPECT_EQ(file.GetString("chess", "QuickMode", ""), "1");
    EXPECT_EQ(file.GetString("chess", "WarnAboutSecondInstanceOfProgram", ""), "2");
    EXPECT_EQ(file.GetString("chess", "MaxMemRatioForTempReg", ""), "20");

    LoadOptions(m_path); // the round trip keeps the values
    EXPECT_EQ(Settings()->m_wSchedulerLevels, 1);
    EXPECT_EQ(Settings()->m_byUseMainVariantAsSortIndications, 2);
}

TEST_F(OptionsTest, WritingAKeyAppendsTheSectionWhenMissing)
{
    Write("[view]\nZoom=3");
    ASSERT_TRUE(SaveOptionValue("LanguageId", 2, m_path));
    EXPECT_EQ(Read(), "[view]\nZoom=3\n\n[chess]\nLanguageId=2\n");
    ASSERT_TRUE(SaveOptionValue("languageid", 0, m_path)); // updated in place, whatever the case of the name
    EXPECT_EQ(Read(), "[view]\nZoom=3\n\n[chess]\nlanguageid=0\n");
}

TEST(IniFile, ValueWithALineEndCannotSplitTheLine)
{
    TIniFile file;
    file.SetString("chess", "PrecalcPath", "a\n[evil]\nQuickMode=0");
    EXPECT_EQ(file.Text(), "[chess]\nPrecalcPath=a [evil] QuickMode=0\n");
    EXPECT_EQ(file.Find("evil", "QuickMode"), nullptr);
}

TEST(IniFile, IntegerReader)
{
    struct TCase {
        const char* text;
        bool ok;
        int32_t value;
    };
    const TCase cases[] = {
        {"42", true, 42},       {"-7", true, -7},   {"+3", true, 3},          {"12abc", true, 12},
        {"abc", false, 0},      {"", false, 0},     {"-", false, 0},          {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN}, {"0x10", true, 0},
    };
    for (const TCase& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(ParseProfileInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

} // namespace

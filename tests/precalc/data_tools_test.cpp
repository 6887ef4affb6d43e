#include <filesystem>
#include <string>
#include <vector>

#include "platform/system.h"
#include "precalc/data_tools.h"
#include "precalc/global_register.h"
#include "precalc/register_collection.h"
#include "precalc_fixtures.h"

namespace {

// A folder of data files: stand-in values (every byte v) for the types given.
class DataToolsTest : public ::testing::Test {
protected:
    DataToolsTest() : m_folder("data_tools")
    {
        SetPrecalcStartupFolder(m_folder.Path());
        std::filesystem::create_directories(std::filesystem::path(m_folder.Path()) / "Precalc");
        GlobalRegisters().UnloadGlobalRegisters(false);
    }
    ~DataToolsTest() override { GlobalRegisters().UnloadGlobalRegisters(false); }

    std::string WriteType(const std::string& text, uint8_t v)
    {
        TGlobalRegister reg(text);
        const std::string path = reg.GetFileName(PRECALC_RAW, false, false);
        WriteBytes(path, std::vector<uint8_t>(reg.GetIndexCount(), v));
        return path;
    }

    TScratchFolder m_folder;
};

// Without data the first list is the three men without pawns (B and N carry no data), then the lone pawn; with the
// survey declined after a list nothing more is reported.
TEST_F(DataToolsTest, SurveyListsMissingTypesPassByPass)
{
    std::vector<std::string> reports;
    TSurveyCallbacks callbacks;
    callbacks.m_fnReport = [&reports](const std::string& text, bool question) {
        EXPECT_TRUE(question);
        reports.push_back(text);
        return reports.size() < 2;
    };
    SurveyPrecalculatedData(false, "", callbacks);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "List of missing precalculated data for positions with 3 pieces without pawns:\nQ; R\n\n"
                          "Should program look for missing precalculated data for positions with more pieces?");
    EXPECT_EQ(reports[1].rfind("List of missing precalculated data for positions with 3 pieces with pawns:\nP\n\n", 0),
              0u);
    EXPECT_EQ(FormatMissingTypesList(7, true, "QQQQp", true),
              "List of missing precalculated data for positions with 7 pieces with pawns:\nQQQQp");
}

// Verification in the survey: from the first type with data, or from the start type on (Q is passed over when R is
// the start); the log lines by the fault count; a stopped run ends the survey.
TEST_F(DataToolsTest, SurveyVerifiesTypesWithData)
{
    WriteType("Q", 0);
    WriteType("R", 0);
    const struct {
        const char* start;
        int64_t faults;
        std::vector<std::string> verified;
        const char* lastLog;
        size_t reports;
    } cases[] = {
        {"", 0, {"Q", "R"}, "Verification of precalculated data for position type R complete - all OK", 1},
        {"R", 3, {"R"}, "Verification of precalculated data for position type R complete: 3 failure(s) detected", 1},
        {"", -1, {"Q"}, "Verification of precalculated data for position type Q complete - all OK but stopped by user.",
         0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> verified, log;
        size_t reports = 0;
        TSurveyCallbacks callbacks;
        callbacks.m_fnVerify = [&verified, &c](const std::string& text) {
            verified.push_back(text);
            return c.faults;
        };
        callbacks.m_fnLog = [&log](const std::string& line) { log.push_back(line); };
        callbacks.m_fnReport = [&reports](const std::string&, bool) {
            ++reports;
            return false;
        };
        TChessboard start = BoardFromFen(std::string("4k3/8/8/8/8/8/1") + (c.start[0] ? c.start : "Q") + "6/K7 w - - 0 1");
        SurveyPrecalculatedData(true, c.start[0] ? GetSurveyStartType(start) : "", callbacks);
        EXPECT_EQ(verified, c.verified) << c.start;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "Starting verification of precalculated data for position type " + c.verified.front());
        EXPECT_EQ(log.back(), c.lastLog);
        EXPECT_EQ(reports, c.reports);
    }
}

// The memory report: the first line alone with nothing loaded; then a line per loaded type (its use count while
// held, else the time since its last use) and the types without data at the end.
TEST_F(DataToolsTest, MemoryStatusReport)
{
    EXPECT_EQ(FormatGlobalRegisterMemoryStatus(TickCount64()), "Current size of global register in memory: 0 MB");
    WriteType("Q", 0);
    TGlobalRegister* missing = GlobalRegisters().GetRegisterOfKey(4); // "R": no file
    EXPECT_EQ(missing, nullptr);
    {
        TGlobalRegisterHandle q(GlobalRegisters().GetRegisterOfKey(2));
        ASSERT_TRUE(q);
        EXPECT_EQ(FormatGlobalRegisterMemoryStatus(TickCount64()),
                  "Current size of global register in memory: 0 MB\n\nDetails:\nQ 0 MB AllocCount=1\n"
                  "R - unavailable/redundant/not enough memory\n");
    }
    const std::string idle = FormatGlobalRegisterMemoryStatus(TickCount64());
    EXPECT_NE(idle.find("\nQ 0 MB LastAccess 0 sec(s). ago\n"), std::string::npos) << idle;
}

// The short text of a position: its men, and the stored value when its data answers; the set-up bit of data
// lookups follows whether a register holds the type.
TEST_F(DataToolsTest, InfoForPosition)
{
    const std::string q = WriteType("Q", 0);
    TChessboard mated = BoardFromFen("4k3/8/8/8/8/8/1Q6/K7 w - - 0 1");
    TGlobalRegister reg("Q");
    std::vector<uint8_t> bytes = ReadBytes(q);
    bytes[reg.PositionToIndex(mated)] = 3;
    WriteBytes(q, bytes);
    const struct {
        const char* fen;
        const char* text;
        bool lookups;
    } cases[] = {
        {"4k3/8/8/8/8/8/1Q6/K7 w - - 0 1", "2+1  DB: #3", true},
        {"3k4/8/8/8/8/8/1Q6/K7 w - - 0 1", "2+1  DB: Brak mata w tej pozycji", true},
        {"4k3/8/8/8/8/8/4Q3/K7 w - - 0 1", "2+1", false},        // Black in check: no value asked
        {"4k3/8/8/8/8/8/1R6/K7 w - - 0 1", "2+1", false},        // no data for R
        {"4k3/8/8/8/8/8/8/K7 w - - 0 1", "1+1", false},          // the kings alone
    };
    for (const auto& c : cases) {
        TChessboard position = BoardFromFen(c.fen);
        position.m_shSetupFlags = static_cast<int16_t>(c.lookups ? 0 : 0x800);
        EXPECT_EQ(FormatPrecalcInfoForPosition(position), c.text) << c.fen;
        if (position.m_chBlackKingChecker < 0) {
            EXPECT_EQ((position.m_shSetupFlags & 0x800) != 0, c.lookups) << c.fen;
        }
    }
}

} // namespace

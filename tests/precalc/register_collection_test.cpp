#include <set>
#include <thread>
#include <vector>

#include "precalc/browsing.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/register_collection.h"
#include "precalc_fixtures.h"

namespace {

class RegisterCollectionDataTest : public ::testing::Test {
protected:
    RegisterCollectionDataTest() : m_folder("collection")
    {
        SetPrecalcStartupFolder(m_folder.Path());
        EXPECT_EQ(GeneratePrecalcData("Q", TGenerationOptions{}), GENERATION_COMPLETE);
        GlobalRegisters().UnloadGlobalRegisters(false);
    }
    ~RegisterCollectionDataTest() override { GlobalRegisters().UnloadGlobalRegisters(false); }
    TScratchFolder m_folder;
};

// Threads asking at once for a missing type all get the one register that a single load made.
TEST_F(RegisterCollectionDataTest, ConcurrentRequestsShareOneLoad)
{
    std::vector<TGlobalRegister*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&got, t] { got[t] = GlobalRegisters().GetRegisterOfKey(2); });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(got[0], nullptr);
    for (TGlobalRegister* reg : got)
        EXPECT_EQ(reg, got[0]);
    std::map<std::string, TRegisterStatus> status;
    GlobalRegisters().CollectRegisterStatus(status);
    ASSERT_EQ(status.count("Q"), 1u);
    EXPECT_EQ(status["Q"].m_nUses, 8);
    EXPECT_EQ(status["Q"].m_qwMemory, 40960);

    // Registers in use survive the unloading of idle ones (all, or the one key); given back, they go.
    GlobalRegisters().UnloadGlobalRegisters(true);
    GlobalRegisters().UnloadIdle(2);
    EXPECT_EQ(GlobalRegisters().FindLoaded(2), got[0]);
    for (TGlobalRegister* reg : got)
        GlobalRegisters().Release(reg);
    GlobalRegisters().UnloadIdle(2);
    EXPECT_EQ(GlobalRegisters().FindLoaded(2), nullptr);
}

// The material of a regression test's Requires clause, in FEN letters.
TEST_F(RegisterCollectionDataTest, RequiredMaterial)
{
    EXPECT_TRUE(HasPrecalculatedDataForMaterial("Q"));
    EXPECT_FALSE(HasPrecalculatedDataForMaterial("R"));
    EXPECT_FALSE(HasPrecalculatedDataForMaterial(""));
    EXPECT_FALSE(HasPrecalculatedDataForMaterial("X"));
    EXPECT_FALSE(HasPrecalculatedDataForMaterial("QK")); // a second king
}

TEST_F(RegisterCollectionDataTest, QuotaRefusesWhatCannotFit)
{
    SetPrecalcMemoryQuotaOverride(100000);
    EXPECT_FALSE(ReservePrecalcMemory(100000, 4));
    EXPECT_TRUE(ReservePrecalcMemory(50000, 4));
    {
        // An idle register is unloaded to make room; one in use is not.
        TGlobalRegisterHandle q(GlobalRegisters().GetRegisterOfKey(2));
        ASSERT_TRUE(q);
        EXPECT_FALSE(ReservePrecalcMemory(70000, 4));
    }
    EXPECT_TRUE(ReservePrecalcMemory(70000, 4));
    EXPECT_EQ(GlobalRegisters().FindLoaded(2), nullptr);
    SetPrecalcMemoryQuotaOverride(0);
}

// Browsing: stepping over indexes that are no positions, a typed index, the longest mates one after another.
TEST_F(RegisterCollectionDataTest, Browsing)
{
    TGlobalRegisterHandle reg(GlobalRegisters().GetRegisterOfKey(2));
    ASSERT_TRUE(reg);
    TChessboard position(false);
    uint64_t found = 0;
    ASSERT_TRUE(StepPositionOfType(*reg.Get(), 0, 1, position, found));
    EXPECT_GT(found, 1u); // indexes 0 and 1 are no positions
    EXPECT_FALSE(StepPositionOfType(*reg.Get(), reg->GetIndexCount() - 1, 1, position, found));
    EXPECT_FALSE(StepPositionOfType(*reg.Get(), 0, -1, position, found));

    uint64_t index = 0;
    EXPECT_TRUE(ParsePositionIndex(" 42 ", index));
    EXPECT_EQ(index, 42u);
    EXPECT_FALSE(ParsePositionIndex("4a", index));
    EXPECT_FALSE(ParsePositionIndex("", index));
    EXPECT_FALSE(ParsePositionIndex("99999999999999999999", index));
    EXPECT_EQ(FormatPositionIndexInfo(5, 42), "#3 (indeks tej pozycji: 42)");
    EXPECT_EQ(FormatPositionIndexInfo(0, 7), "Brak mata w tej pozycji (indeks tej pozycji: 7)");
    EXPECT_EQ(FormatPositionIndexInfo(PRECALC_UNKNOWN, 7), "Brak danych o tej pozycji (indeks tej pozycji: 7)");

    TMaxMateBrowser browser;
    EXPECT_EQ(browser.StepMaxMatePosition(*reg.Get(), position), 10);
    EXPECT_EQ(browser.StepMaxMatePositionBack(*reg.Get(), position), 0xFFFF); // nothing before the first
    ASSERT_EQ(browser.Count(), 2u); // the two longest mates of the queen ending
    EXPECT_EQ(browser.StepMaxMatePosition(*reg.Get(), position), 10);
    EXPECT_EQ(browser.StatusText(10), "#10 (2/2)");
    EXPECT_EQ(browser.StepMaxMatePosition(*reg.Get(), position), 0); // the end of the set
    EXPECT_EQ(browser.StepMaxMatePositionBack(*reg.Get(), position), 10);
    EXPECT_EQ(browser.Ordinal(), 1);
    EXPECT_EQ(reg->IsMateByIndex(position), 19);
}

} // namespace

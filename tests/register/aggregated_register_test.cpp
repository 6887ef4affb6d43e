// The problem's register: main table with doubtful sub-registers, use counts, clean-up, clear, resize, swap, log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "register_test_util.h"
#include "common/settings_scope.h"
#include "core/problem/chess_problem.h"

namespace {

constexpr uint32_t KEY_LOW = 0x21;
constexpr uint32_t KEY_HIGH = 0x7;
constexpr uint32_t OTHER_LOW = 0x40;

class AggregatedRegisterTest : public ::testing::Test {
protected:
    void SetUp() override { m_register.SetBucketCount(1024, true); }

    TAggregatedTemporaryChessboardRegister m_register;
    TChessboard m_position = MakePosition({{4, WK}, {60, BK}, {3, WQ}});
};

TEST_F(AggregatedRegisterTest, MainTableAnswersBeforeTheSubRegister)
{
    m_register.Insert(5, m_position, true);
    m_register.InsertDoubtful(7, m_position, KEY_LOW, KEY_HIGH);
    EXPECT_EQ(m_register.Find(5, m_position, KEY_LOW, KEY_HIGH), REG_MATE);
    EXPECT_EQ(m_register.Find(3, m_position, KEY_LOW, KEY_HIGH), REG_DOUBTFUL);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 1u);
    EXPECT_EQ(m_register.GetCount(), 2u);
}

TEST_F(AggregatedRegisterTest, DoubtfulEntryAnswersOnlyUnderItsKey)
{
    m_register.InsertDoubtful(7, m_position, KEY_LOW, KEY_HIGH);
    EXPECT_EQ(m_register.Find(7, m_position, KEY_LOW, KEY_HIGH), REG_DOUBTFUL);
    EXPECT_EQ(m_register.Find(9, m_position, KEY_LOW, KEY_HIGH), REG_NOT_FOUND);
    EXPECT_EQ(m_register.Find(7, m_position, OTHER_LOW, KEY_HIGH), REG_NOT_FOUND);
    EXPECT_EQ(m_register.FindWithMinPlies(7, 3, m_position, KEY_LOW, KEY_HIGH), REG_DOUBTFUL);

    // The analysis mark of the same key.
    EXPECT_EQ(m_register.FindDoubtfulWithMinPlies(9, 5, m_position, KEY_LOW, KEY_HIGH), REG_NO_MATE);
    m_register.InsertDoubtful(5, m_position, KEY_LOW, KEY_HIGH, 0);
    EXPECT_EQ(m_register.FindDoubtfulWithMinPlies(9, 5, m_position, KEY_LOW, KEY_HIGH), REG_MATE);
    EXPECT_EQ(m_register.FindDoubtfulWithMinPlies(9, 7, m_position, KEY_LOW, KEY_HIGH), REG_NO_MATE);
    EXPECT_EQ(m_register.FindDoubtfulWithMinPlies(9, 5, m_position, OTHER_LOW, KEY_HIGH), REG_DOUBTFUL);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 1u);
}

TEST_F(AggregatedRegisterTest, FindWithMinPliesReportsALongerMate)
{
    m_register.Insert(9, m_position, true);
    EXPECT_EQ(m_register.FindWithMinPlies(7, 5, m_position, KEY_LOW, KEY_HIGH), REG_LONGER_MATE);
    EXPECT_EQ(m_register.FindWithMinPlies(7, 9, m_position, KEY_LOW, KEY_HIGH), REG_NOT_FOUND);
}

TEST_F(AggregatedRegisterTest, FindShortestMate)
{
    const TChessboard mateIn5 = m_position;
    const TChessboard mateIn9 = MakePosition({{4, WK}, {60, BK}, {2, WR}});
    const TChessboard noMate = MakePosition({{4, WK}, {60, BK}, {1, WN}});
    m_register.Insert(5, mateIn5, true);
    m_register.Insert(9, mateIn9, true);
    m_register.Insert(7, noMate, false);
    m_register.InsertDoubtful(9, MakePosition({{4, WK}}), KEY_LOW, KEY_HIGH);
    EXPECT_EQ(m_register.FindShortestMate(9, mateIn5, KEY_LOW, KEY_HIGH), 5);
    EXPECT_EQ(m_register.FindShortestMate(9, mateIn9, KEY_LOW, KEY_HIGH), 9);
    EXPECT_EQ(m_register.FindShortestMate(5, noMate, KEY_LOW, KEY_HIGH), 0);
    EXPECT_EQ(m_register.FindShortestMate(9, MakePosition({{5, WK}}), KEY_LOW, KEY_HIGH), -2);
    EXPECT_EQ(m_register.FindShortestMate(9, MakePosition({{4, WK}}), KEY_LOW, KEY_HIGH), -1);
    m_register.Insert(1, MakePosition({{6, WK}}), true);
    EXPECT_EQ(m_register.FindShortestMate(7, MakePosition({{6, WK}}), KEY_LOW, KEY_HIGH), 1);
}

// After a Find that answered mate, FindShorterMate descends as FindShortestMate does, also where a stored
// no-mate or the mate's own plies end the descent.
TEST_F(AggregatedRegisterTest, FindShorterMateAgreesWithFindShortestMate)
{
    struct TCase {
        const char* name;
        uint16_t matePlies;
        uint16_t noMatePlies; // 0: none stored
        uint16_t probe;
    };
    const TCase cases[] = {
        {"mate in one, probed at 9", 1, 0, 9},
        {"mate in 5, probed at 11", 5, 0, 11},
        {"mate in 7 with no mate within 3", 7, 3, 11},
        {"mate in 5 with no mate within 3", 5, 3, 9},
        {"mate at the probe's plies", 9, 7, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_register.Clear(1, true);
        const TChessboard position = MakePosition({{4, WK}, {60, BK}, {static_cast<uint8_t>(c.matePlies), WQ}});
        m_register.Insert(c.matePlies, position, true);
        if (c.noMatePlies != 0)
            m_register.Insert(c.noMatePlies, position, false);
        ASSERT_EQ(m_register.Find(c.probe, position, KEY_LOW, KEY_HIGH), REG_MATE);
        EXPECT_EQ(m_register.FindShorterMate(c.probe, position),
                  m_register.FindShortestMate(c.probe, position, KEY_LOW, KEY_HIGH));
        EXPECT_EQ(m_register.FindShorterMate(c.probe, position), c.matePlies);
    }
    // The item gone meanwhile: the plies asked.
    m_register.Clear(1, true);
    EXPECT_EQ(m_register.FindShorterMate(9, m_position), 9);
}

TEST_F(AggregatedRegisterTest, UseCountsKeepSubRegistersUntilTheLastPassEnds)
{
    m_register.AddDoubtfulUse(KEY_LOW, KEY_HIGH);
    m_register.AddDoubtfulUse(KEY_LOW, KEY_HIGH);
    for (uint32_t id = 0; id < 5; ++id)
        m_register.InsertDoubtful(7, PositionForId(id), KEY_LOW, KEY_HIGH);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 5u);

    EXPECT_EQ(m_register.RemoveDoubtful(KEY_LOW, KEY_HIGH), 0u);
    EXPECT_EQ(m_register.UseCount(KEY_LOW, KEY_HIGH), 1u);
    EXPECT_EQ(m_register.SubRegister(KEY_LOW, KEY_HIGH)->GetCount(), 5u);

    EXPECT_EQ(m_register.RemoveDoubtful(KEY_LOW, KEY_HIGH), 0u);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 5u);
    EXPECT_EQ(m_register.RemoveDoubtful(KEY_LOW, KEY_HIGH), 5u);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 0u);
    TTemporaryChessboardRegister<1>* sub = m_register.SubRegister(KEY_LOW, KEY_HIGH);
    ASSERT_NE(sub, nullptr); // emptied, kept with its buckets
    EXPECT_EQ(sub->GetCount(), 0u);
    EXPECT_TRUE(sub->m_map.HasBuckets());
    EXPECT_EQ(m_register.Find(7, PositionForId(1), KEY_LOW, KEY_HIGH), REG_NOT_FOUND);

    // A key never seen is entered with count 0 and nothing is removed.
    EXPECT_EQ(m_register.RemoveDoubtful(OTHER_LOW, KEY_HIGH), 0u);
    EXPECT_EQ(m_register.UseCount(OTHER_LOW, KEY_HIGH), 0u);
}

TEST_F(AggregatedRegisterTest, RemoveAllDoubtfulSkipsKeysInUseAndKeysNeverCounted)
{
    m_register.AddDoubtfulUse(KEY_LOW, KEY_HIGH);
    m_register.AddDoubtfulUse(OTHER_LOW, KEY_HIGH);
    m_register.RemoveDoubtful(OTHER_LOW, KEY_HIGH); // count back to 0
    m_register.InsertDoubtful(7, PositionForId(1), KEY_LOW, KEY_HIGH);
    m_register.InsertDoubtful(7, PositionForId(2), OTHER_LOW, KEY_HIGH);
    m_register.InsertDoubtful(7, PositionForId(3), OTHER_LOW, KEY_HIGH);
    m_register.InsertDoubtful(7, PositionForId(4), 0x99, 0); // never counted
    EXPECT_EQ(m_register.RemoveAllDoubtful(), 2u);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 2u);
    EXPECT_EQ(m_register.Find(7, PositionForId(1), KEY_LOW, KEY_HIGH), REG_DOUBTFUL);
    EXPECT_EQ(m_register.Find(7, PositionForId(4), 0x99, 0), REG_DOUBTFUL);
}

TEST_F(AggregatedRegisterTest, InsertDoubtfulRules)
{
    // Doubtful plies 3 are dropped while small entries are not stored; the analysis mark is not.
    m_register.m_bSmallPlies = 0;
    m_register.InsertDoubtful(3, m_position, KEY_LOW, KEY_HIGH);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 0u);
    m_register.InsertDoubtful(5, m_position, KEY_LOW, KEY_HIGH);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 1u);

    // Capacity 0 stores nothing.
    TAggregatedTemporaryChessboardRegister empty;
    empty.SetBucketCount(64, true);
    empty.SetCapacity(0);
    empty.InsertDoubtful(7, m_position, KEY_LOW, KEY_HIGH);
    EXPECT_EQ(empty.GetDoubtfulCount(), 0u);
    EXPECT_EQ(empty.SubRegister(KEY_LOW, KEY_HIGH), nullptr);
}

TEST_F(AggregatedRegisterTest, ClearVariants)
{
    auto fill = [&] {
        m_register.Insert(9, m_position, true);
        m_register.InsertDoubtful(7, m_position, KEY_LOW, KEY_HIGH);
        m_register.AddDoubtfulUse(KEY_LOW, KEY_HIGH);
    };
    fill();
    m_register.Clear(-1, true);
    EXPECT_EQ(m_register.GetTableCount(), 1u);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 0u);
    EXPECT_EQ(m_register.SubRegister(KEY_LOW, KEY_HIGH), nullptr);
    EXPECT_EQ(m_register.UseCount(KEY_LOW, KEY_HIGH), 1u); // use counts stay

    fill();
    m_register.Clear(1, true);
    EXPECT_EQ(m_register.GetTableCount(), 0u);
    EXPECT_TRUE(m_register.m_map.HasBuckets());
    EXPECT_EQ(m_register.GetDoubtfulCount(), 1u);

    m_register.Clear(0, true);
    EXPECT_EQ(m_register.GetCount(), 0u);
    EXPECT_FALSE(m_register.m_map.HasBuckets());
    EXPECT_EQ(m_register.Find(9, m_position, KEY_LOW, KEY_HIGH), REG_NOT_FOUND);
    m_register.SetBucketCount(1024, true);
    m_register.Insert(9, m_position, true);
    EXPECT_EQ(m_register.Find(9, m_position, KEY_LOW, KEY_HIGH), REG_MATE);
}

TEST_F(AggregatedRegisterTest, SetBucketCountDiscardsOnlyOnAChange)
{
    m_register.Insert(9, m_position, true);
    m_register.InsertDoubtful(7, PositionForId(5), KEY_LOW, KEY_HIGH);
    m_register.SetBucketCount(1024, true);
    EXPECT_EQ(m_register.GetCount(), 2u);
    m_register.SetBucketCount(2048, true);
    EXPECT_EQ(m_register.GetCount(), 0u);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 0u);
    EXPECT_EQ(m_register.SubRegister(KEY_LOW, KEY_HIGH)->GetCount(), 0u);
    EXPECT_EQ(m_register.Find(9, m_position, KEY_LOW, KEY_HIGH), REG_NOT_FOUND);
    EXPECT_EQ(m_register.Find(7, PositionForId(5), KEY_LOW, KEY_HIGH), REG_NOT_FOUND);
    EXPECT_EQ(m_register.SubRegister(KEY_LOW, KEY_HIGH)->m_map.m_dwBucketCount, 2048u);
}

TEST_F(AggregatedRegisterTest, RemoveNMoversLimitsOfMainTableAndSubRegisters)
{
    // Main table: both values at most n go. Sub-registers: mark at most n and doubtful plies at most n - 2.
    m_register.InsertRaw(5, PositionForId(1).m_board, true);  // (5, 0): goes
    m_register.InsertRaw(7, PositionForId(2).m_board, true);  // (7, 0): stays
    m_register.InsertRaw(5, PositionForId(3).m_board, false); // (0, 5): goes
    m_register.InsertDoubtful(3, PositionForId(4), KEY_LOW, KEY_HIGH);    // (0, 3): goes
    m_register.InsertDoubtful(5, PositionForId(5), KEY_LOW, KEY_HIGH);    // (0, 5): stays
    m_register.InsertDoubtful(5, PositionForId(6), KEY_LOW, KEY_HIGH, 0); // (5, 0): goes
    EXPECT_EQ(m_register.RemoveNMovers(5), 4u);
    EXPECT_EQ(m_register.GetTableCount(), 1u);
    EXPECT_EQ(m_register.GetDoubtfulCount(), 1u);
    EXPECT_EQ(m_register.Find(5, PositionForId(5), KEY_LOW, KEY_HIGH), REG_DOUBTFUL);
}

TEST_F(AggregatedRegisterTest, SwapExchangesTablesAndKeepsOwnersRight)
{
    TAggregatedTemporaryChessboardRegister fresh;
    fresh.SetBucketCount(16384, true);
    m_register.Insert(9, m_position, true);
    m_register.InsertDoubtful(7, PositionForId(3), KEY_LOW, KEY_HIGH);
    m_register.Swap(fresh);
    EXPECT_EQ(m_register.GetCount(), 0u);
    EXPECT_EQ(m_register.m_map.m_dwBucketCount, 16384u);
    EXPECT_EQ(fresh.Find(9, m_position, KEY_LOW, KEY_HIGH), REG_MATE);
    EXPECT_EQ(fresh.Find(7, PositionForId(3), KEY_LOW, KEY_HIGH), REG_DOUBTFUL);
    EXPECT_EQ(fresh.SubRegister(KEY_LOW, KEY_HIGH)->m_pOwner, &fresh);
    EXPECT_EQ(m_register.GetBucketCount(), 1024u); // the bucket-count field stays with Swap
    m_register.SwapAll(fresh);
    EXPECT_EQ(m_register.Find(9, m_position, KEY_LOW, KEY_HIGH), REG_MATE);
    EXPECT_EQ(m_register.GetBucketCount(), 16384u); // ... and moves with SwapAll
    EXPECT_EQ(m_register.SubRegister(KEY_LOW, KEY_HIGH)->m_pOwner, &m_register);
}

// Runs in a scratch folder with RegisterInfoLog on; reads "registerInfo.log" back.
class RegisterLogTest : public AggregatedRegisterTest {
protected:
    void SetUp() override
    {
        AggregatedRegisterTest::SetUp();
        m_oldDirectory = std::filesystem::current_path();
        char pattern[] = "/tmp/register-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        std::filesystem::current_path(m_directory);
        m_logOn.emplace([](TSettings& settings) { settings.m_bRegisterInfoLog = 1; });
    }
    void TearDown() override
    {
        m_logOn.reset();
        std::filesystem::current_path(m_oldDirectory);
        std::filesystem::remove_all(m_directory);
    }
    std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        std::ifstream file(m_directory / "registerInfo.log");
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        std::filesystem::remove(m_directory / "registerInfo.log");
        return lines;
    }

    std::filesystem::path m_oldDirectory;
    std::filesystem::path m_directory;
    std::optional<TSettingsScope> m_logOn;
};

TEST_F(RegisterLogTest, RemoveNMoversWritesEightPairs)
{
    m_register.InsertDoubtful(7, PositionForId(1), KEY_LOW, KEY_HIGH);
    m_register.InsertDoubtful(7, PositionForId(2), OTHER_LOW, KEY_HIGH);
    LogLines();
    m_register.RemoveNMovers(5);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 16u);
    const char* texts[] = {
        "TAggregatedTemporaryChessboardRegister::RemoveNMovers start.",
        "TTemporaryChessboardRegister::RemoveNMovers start.",
        "TTemporaryChessboardRegister::RemoveNMovers complete.",
        "TTemporaryChessboardRegister::RemoveNMovers start.",
        "TTemporaryChessboardRegister::RemoveNMovers complete.",
        "TTemporaryChessboardRegister::RemoveNMovers start.",
        "TTemporaryChessboardRegister::RemoveNMovers complete.",
        "TAggregatedTemporaryChessboardRegister::RemoveNMovers complete.",
    };
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(lines[2 * i], std::string(texts[i]) + ", msg params: 5, 0") << i;
        EXPECT_EQ(lines[2 * i + 1], "\t\t\tElementsIn= 0, DoubtfulElementsIn=2") << i;
    }
}

TEST_F(RegisterLogTest, CleanUpsWithinSixteenMillisecondsAndSoftCleanUpsWithRoom)
{
    static int saves = 0;
    TRegisterProblemServices services;
    // The last save was more than AutoSaveMinutes (240) ago.
    services.pfnGetAutoSaveTick = [](const TChessProblem*) {
        return static_cast<uint32_t>(TickCount64()) - 240u * 60000u - 1000u;
    };
    services.pfnSetAutoSaveTick = [](TChessProblem*, uint32_t) {};
    services.pfnGetAutoSavePath = [] { return std::string("AutoSave.tmpReg"); };
    services.pfnSaveTempRegister = [](TChessProblem*, const std::string&, bool, bool) { ++saves; };
    SetRegisterProblemServices(services);
    TChessProblem owner; // its settings keep the log on
    m_register.m_pOwnerProblem = &owner;

    // A soft clean-up with more than a quarter free: only its "started" line, no save.
    m_register.EmptySomeDataWhenRegisterFull(true);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "EmptySomeDataWhenRegisterFull started, msg params: 1, 0");
    EXPECT_EQ(saves, 0);

    // A hard clean-up runs through (and saves, the last save being long ago); a second one within the gap returns.
    // The gap is widened for the second one, so that a slow machine cannot let it pass.
    EXPECT_EQ(m_register.m_qwCleanupGapMs, 16u);
    m_register.SetCapacity(100000);
    ResetTempRegisterCleanupLevel();
    m_register.EmptySomeDataWhenRegisterFull(false);
    lines = LogLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 2], "EmptySomeDataWhenRegisterFull complete, msg params: 0, 0");
    EXPECT_EQ(saves, 1);
    m_register.m_qwCleanupGapMs = UINT64_MAX;
    m_register.EmptySomeDataWhenRegisterFull(false);
    lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "EmptySomeDataWhenRegisterFull started, msg params: 0, 0");
    SetRegisterProblemServices(TRegisterProblemServices{});
    m_register.m_pOwnerProblem = nullptr;
}

TEST_F(AggregatedRegisterTest, OverfullRegisterIsCleanedFromTheShortestEntriesUp)
{
    // Capacity 100, 150 entries: mates in 3, 5, ... 29 plies (10 of each length, 7 of 31 etc.).
    m_register.SetCapacity(100);
    ResetTempRegisterCleanupLevel();
    m_register.AddDoubtfulUse(KEY_LOW, KEY_HIGH);
    m_register.InsertDoubtful(41, PositionForId(1000), KEY_LOW, KEY_HIGH); // in use and long: stays
    for (uint32_t id = 0; id < 150; ++id) // InsertRaw does not check the capacity
        m_register.InsertRaw(static_cast<uint16_t>(3 + 2 * (id % 15)), PositionForId(id).m_board, true);
    EXPECT_EQ(m_register.GetCount(), 151u);

    m_register.EmptySomeDataWhenRegisterFull(false);
    // Entries of 3 plies went first (and stopped small entries being stored), then 5/4, 7/6, ... until a fifth
    // of the capacity was free: at most 80 items remain, all of them longer than the ones removed.
    EXPECT_LE(m_register.GetCount(), 80u);
    EXPECT_FALSE(m_register.IsSmallPliesStored());
    EXPECT_EQ(CountItems(m_register), m_register.GetTableCount());
    uint16_t shortestKept = 0xFFFF;
    ForEachItem(m_register, [&](const TTempRegisterItem& item) { shortestKept = std::min(shortestKept, item.m_wFirst); });
    for (uint32_t id = 0; id < 150; ++id) {
        const uint16_t mate = static_cast<uint16_t>(3 + 2 * (id % 15));
        EXPECT_EQ(StoredItem(m_register, PositionForId(id)) != nullptr, mate >= shortestKept) << id;
    }
    EXPECT_EQ(m_register.GetDoubtfulCount(), 1u);
}

TEST_F(AggregatedRegisterTest, DoubtfulItemsKeepToTheCapacity)
{
    // Doubtful verdicts under a key that never reached the use counts, as a search may store them, while every
    // clean-up is held back by a recent one: once the register is full they are dropped, not stored beyond it.
    m_register.SetCapacity(100);
    ResetTempRegisterCleanupLevel();
    for (uint32_t id = 0; id < 300; ++id) {
        m_register.m_qwLastCleanupTime = TickCount64();
        m_register.InsertDoubtful(41, PositionForId(id), KEY_LOW, KEY_HIGH);
    }
    EXPECT_LE(m_register.GetCount(), 100u);
    EXPECT_EQ(m_register.GetDoubtfulCount(), m_register.GetCount());
    EXPECT_EQ(m_register.RemoveAllDoubtful(), 0u); // the key is not counted: only the clean-up's plies steps reach it

    // A clean-up that runs brings the whole count, doubtful items included, back under the capacity.
    m_register.m_qwLastCleanupTime = 0;
    m_register.EmptySomeDataWhenRegisterFull(false);
    EXPECT_LT(m_register.GetCount(), 100u);
    EXPECT_EQ(m_register.GetCount(), m_register.GetDoubtfulCount());
}

} // namespace

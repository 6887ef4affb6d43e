// Temporary-register files: layout, raw and compressed round trips, the loader's edge cases, damaged files,
// size limits and failed writes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "codec/lz4_codec.h"
#include "core/problem/chess_problem.h"
#include "core/rules/chessboard_id.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "register/register_file_io.h"
#include "register/temporary_register_file.h"
#include "register_file_test_util.h"
#include "register_test_util.h"
#include "common/settings_scope.h"

namespace {

constexpr uint32_t KEY_LOW = 0x21;
constexpr uint32_t KEY_HIGH = 0x7;
constexpr uint32_t NEGATIVE_KEY_HIGH = 0x80000001; // a key that sorts first as a signed number

// A valid position for every id: kings on e1 and e8, the id's digits in base 11 as pieces on ranks 3 to 5.
TChessboard DistinctPosition(uint32_t id)
{
    static constexpr uint8_t PIECES[11] = {EMPTY, WP, WN, WB, WR, WQ, BP, BN, BB, BR, BQ};
    TChessboard position = MakePosition({{4, WK}, {60, BK}});
    for (int square = 16; id != 0; ++square, id /= 11)
        position.m_board[square] = PIECES[id % 11];
    return position;
}

using TBoard = std::array<uint8_t, 64>;
using TValues = std::pair<uint16_t, uint16_t>;
using TTableContents = std::map<TBoard, TValues>;

template <int Kind>
TTableContents Contents(TTemporaryChessboardRegister<Kind>& table)
{
    TTableContents contents;
    ForEachItem(table, [&](const TTempRegisterItem& item) {
        TBoard board;
        std::copy(item.m_board, item.m_board + 64, board.begin());
        contents[board] = {item.m_wFirst, item.m_wSecond};
    });
    return contents;
}

// Main table and every sub-register (by key) of a register.
std::map<int64_t, TTableContents> AllContents(TAggregatedTemporaryChessboardRegister& reg)
{
    std::map<int64_t, TTableContents> all;
    all[0] = Contents(reg);
    for (auto& [key, sub] : reg.m_subRegisters)
        all[key] = Contents(*sub);
    return all;
}

// Streams built by hand.
struct TStream {
    std::vector<uint8_t> m_bytes;

    TStream& Header(uint64_t key)
    {
        uint8_t h[12];
        PutU16(h, 0xFFFF);
        PutU16(h + 2, 0xFFFF);
        PutU64(h + 4, key);
        m_bytes.insert(m_bytes.end(), h, h + 12);
        return *this;
    }
    TStream& Record(uint16_t first, uint16_t second, const TChessboard& position)
    {
        uint8_t r[4];
        PutU16(r, first);
        PutU16(r + 2, second);
        m_bytes.insert(m_bytes.end(), r, r + 4);
        m_bytes.insert(m_bytes.end(), position.m_board, position.m_board + 64);
        return *this;
    }
};

class TemporaryRegisterFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_register.SetBucketCount(16, true);
        // The load log is process-wide: only the test of the log writes it.
        m_noLoadLog.emplace([](TSettings& settings) { settings.m_bLogToFileTmpRegLoad = 0; });
    }
    void TearDown() override { m_noLoadLog.reset(); }

    // A main table with items of every section kind, bucket collisions (sorted buckets), and two sub-registers.
    void Fill()
    {
        auto put = [&](const TChessboard& p, uint16_t first, uint16_t second) {
            if (first != 0)
                m_register.InsertRaw(first, p.m_board, true);
            if (second != 0)
                m_register.InsertRaw(second, p.m_board, false);
        };
        put(m_a, 5, 3);
        put(m_b, 0, 7);
        put(m_c, 1, 0);
        put(m_d, 9, 7);
        put(m_notWritten, 0, 4); // larger value even
        put(m_tooLong, 11, 0);   // above the stipulation
        for (uint32_t id = 1; id <= 300; ++id) {
            const uint16_t first = id % 7 == 0 ? 0 : static_cast<uint16_t>(1 + 2 * (id % 5));
            const uint16_t second = first == 0 ? static_cast<uint16_t>(1 + 2 * (id % 4))
                                    : (id % 2 == 0 && first >= 3) ? static_cast<uint16_t>(first - 2) : 0;
            put(DistinctPosition(id), first, second);
        }
        m_register.InsertDoubtful(5, m_a.m_board, KEY_LOW, KEY_HIGH, 1);
        m_register.InsertDoubtful(7, m_a.m_board, KEY_LOW, KEY_HIGH, 0);
        m_register.InsertDoubtful(9, m_b.m_board, KEY_LOW, NEGATIVE_KEY_HIGH, 1);
        m_register.InsertDoubtful(6, m_c.m_board, KEY_LOW, NEGATIVE_KEY_HIGH, 1); // even: not written
    }

    // What a file of stipulation 9 holds: everything but the items whose larger value is even or above 9.
    std::map<int64_t, TTableContents> Expected()
    {
        std::map<int64_t, TTableContents> all = AllContents(m_register);
        for (auto& [key, table] : all) {
            for (auto it = table.begin(); it != table.end();) {
                const uint16_t larger = std::max(it->second.first, it->second.second);
                it = (larger % 2 == 0 || larger > 9) ? table.erase(it) : std::next(it);
            }
        }
        return all;
    }

    std::map<int64_t, TTableContents> Reload(const std::string& path)
    {
        TAggregatedTemporaryChessboardRegister loaded;
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
        EXPECT_TRUE(loaded.Load(16, file.get(), ReadBytes(path).size()));
        return AllContents(loaded);
    }

    // Loads a hand-built stream; returns (result, main table, first sub-register or empty).
    bool LoadStream(const std::vector<uint8_t>& bytes, TAggregatedTemporaryChessboardRegister& into)
    {
        WriteBytes("stream.tmpReg", bytes);
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("stream.tmpReg", "rb"), &std::fclose);
        return into.Load(16, file.get(), bytes.size());
    }

    std::string LoadError(const std::vector<uint8_t>& bytes)
    {
        TAggregatedTemporaryChessboardRegister reg;
        try {
            LoadStream(bytes, reg);
        } catch (const ChessException& error) {
            return error.Message();
        }
        return "";
    }

    TWorkingFolder m_folder;
    std::optional<TSettingsScope> m_noLoadLog;
    TAggregatedTemporaryChessboardRegister m_register;
    TChessboard m_a = MakePosition({{4, WK}, {60, BK}, {3, WQ}});
    TChessboard m_b = MakePosition({{4, WK}, {60, BK}, {0, WR}});
    TChessboard m_c = MakePosition({{4, WK}, {62, BK}, {27, WN}});
    TChessboard m_d = MakePosition({{6, WK}, {56, BK}, {40, BP}});
    TChessboard m_notWritten = MakePosition({{5, WK}, {63, BK}});
    TChessboard m_tooLong = MakePosition({{7, WK}, {61, BK}});
};

TEST_F(TemporaryRegisterFileTest, EmptyRegisterGivesOneHeaderPerTableAndOddPlies)
{
    WriteTemporaryRegisterFile(m_register, "empty.tmpReg", 10, 1, false, false);
    TStream expected;
    for (int n = 9; n >= 1; n -= 2)
        expected.Header(0);
    EXPECT_EQ(ReadBytes("empty.tmpReg"), expected.m_bytes);

    WriteTemporaryRegisterFile(m_register, "none.tmpReg", 0, 1, false, false);
    EXPECT_TRUE(ReadBytes("none.tmpReg").empty());
}

TEST_F(TemporaryRegisterFileTest, SectionsHoldEachItemOnceUnderItsLargerValue)
{
    m_register.InsertRaw(5, m_a.m_board, true);
    m_register.InsertRaw(3, m_a.m_board, false);     // (5, 3): section 5
    m_register.InsertRaw(7, m_b.m_board, false);     // (0, 7): above the stipulation 6
    m_register.InsertRaw(4, m_c.m_board, false);     // (0, 4): even, never written
    m_register.InsertDoubtful(3, m_b.m_board, KEY_LOW, KEY_HIGH, 1);
    m_register.InsertDoubtful(1, m_c.m_board, KEY_LOW, NEGATIVE_KEY_HIGH, 0);
    const uint64_t key = (uint64_t{KEY_HIGH} << 32) | KEY_LOW;
    const uint64_t negativeKey = (uint64_t{NEGATIVE_KEY_HIGH} << 32) | KEY_LOW;

    WriteTemporaryRegisterFile(m_register, "layout.tmpReg", 6, 1, false, false);
    TStream expected;
    expected.Header(0).Record(5, 3, m_a).Header(negativeKey).Header(key);       // n = 5
    expected.Header(0).Header(negativeKey).Header(key).Record(0, 3, m_b);       // n = 3
    expected.Header(0).Header(negativeKey).Record(1, 0, m_c).Header(key);       // n = 1
    EXPECT_EQ(ReadBytes("layout.tmpReg"), expected.m_bytes);
}

TEST_F(TemporaryRegisterFileTest, RawAndCompressedFilesLoadBackEqual)
{
    Fill();
    const auto expected = Expected();
    ASSERT_GT(expected.at(0).size(), 200u);
    ASSERT_EQ(expected.size(), 3u);
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "raw");
        const std::string path = compress ? "packed.tmpReg" : "raw.tmpReg";
        WriteTemporaryRegisterFile(m_register, path, 9, 1, compress, false);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), compress ? "LZ4 " : std::string("\xFF\xFF\xFF\xFF"));
        EXPECT_EQ(Reload(path), expected);
    }
}

TEST_F(TemporaryRegisterFileTest, LargeCompressedFileUsesTheChunkedContainer)
{
    m_register.SetBucketCount(4096, true);
    const uint32_t items = 2097152 / TMPREG_RECORD_SIZE + 100; // a raw stream beyond 2 MiB
    for (uint32_t id = 1; id <= items; ++id)
        m_register.InsertRaw(static_cast<uint16_t>(1 + 2 * (id % 10)), DistinctPosition(id).m_board, true);
    WriteTemporaryRegisterFile(m_register, "large.tmpReg", 19, 16, true, false);
    const std::vector<uint8_t> bytes = ReadBytes("large.tmpReg");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), CountPhysicalCores() > 1 ? "lz4 " : "LZ4 ");
    EXPECT_LT(bytes.size(), uint64_t{items} * TMPREG_RECORD_SIZE / 2);
    TAggregatedTemporaryChessboardRegister loaded;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("large.tmpReg", "rb"), &std::fclose);
    EXPECT_TRUE(loaded.Load(4096, file.get(), bytes.size()));
    EXPECT_EQ(Contents(loaded), Contents(m_register));
}

TEST_F(TemporaryRegisterFileTest, DamagedCompressedFilesGiveTheirError)
{
    Fill();
    WriteTemporaryRegisterFile(m_register, "packed.tmpReg", 9, 1, true, false);
    const std::vector<uint8_t> bytes = ReadBytes("packed.tmpReg");
    ASSERT_GT(bytes.size(), 100u);
    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 40);
    std::vector<uint8_t> badOffset = bytes;
    badOffset[16] = 0x0F; // the first sequence: no literals, a match that reaches before the output
    badOffset[17] = 0xFF;
    badOffset[18] = 0xFF;
    EXPECT_EQ(LoadError(truncated), "An error occurred during LZ4 decompression.");
    EXPECT_EQ(LoadError(badOffset), "An error occurred during LZ4 decompression.");
}

TEST_F(TemporaryRegisterFileTest, RandomlyDamagedFilesNeverCrashTheLoader)
{
    Fill();
    for (bool compress : {false, true}) {
        WriteTemporaryRegisterFile(m_register, "source.tmpReg", 9, 1, compress, false);
        const std::vector<uint8_t> good = ReadBytes("source.tmpReg");
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        for (int round = 0; round < 150; ++round) {
            std::vector<uint8_t> bytes = good;
            for (int flips = 1 + next() % 4; flips > 0; --flips)
                bytes[4 + next() % (bytes.size() - 4)] = static_cast<uint8_t>(next() >> 16);
            if (round % 3 == 0)
                bytes.resize(next() % bytes.size());
            TAggregatedTemporaryChessboardRegister reg;
            try {
                LoadStream(bytes, reg);
            } catch (const ChessException&) {
            }
        }
    }
}

TEST_F(TemporaryRegisterFileTest, LoadAddsToWhatTheRegisterHolds)
{
    m_register.InsertRaw(5, m_a.m_board, true);
    WriteTemporaryRegisterFile(m_register, "one.tmpReg", 9, 1, false, false);
    TAggregatedTemporaryChessboardRegister other;
    other.SetBucketCount(16, true);
    other.InsertRaw(7, m_b.m_board, false);
    other.InsertRaw(7, m_a.m_board, true);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("one.tmpReg", "rb"), &std::fclose);
    EXPECT_TRUE(other.Load(16, file.get(), ReadBytes("one.tmpReg").size()));
    const TTableContents main = Contents(other);
    EXPECT_EQ(main.size(), 2u);
    EXPECT_EQ(StoredItem(other, m_a)->m_wFirst, 5); // the shorter mate wins
}

TEST_F(TemporaryRegisterFileTest, LoaderEdgeCases)
{
    const TChessboard invalid = MakePosition({{4, WK}, {60, BK}, {20, 0x80}});
    const TChessboard oddByte = MakePosition({{4, WK}, {60, BK}, {20, 0x05}});
    const std::vector<uint8_t> zeroUnit(68, 0);
    struct TCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool result;
        size_t mainItems;
        size_t doubtfulItems;
    };
    auto cut = [](std::vector<uint8_t> bytes, size_t drop) {
        bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(drop), bytes.end());
        return bytes;
    };
    auto concat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const TCase cases[] = {
        {"records before any header belong to the main table", TStream().Record(5, 0, m_a).Record(0, 3, m_b).m_bytes,
         true, 2, 0},
        {"last section with one record", TStream().Header(0).Header(77).Record(3, 5, m_a).m_bytes, true, 0, 1},
        {"stream ending inside the record that follows a header",
         cut(TStream().Record(5, 0, m_a).Header(77).Record(3, 0, m_b).m_bytes, 5), true, 1, 0},
        {"stream ending inside a header",
         cut(TStream().Record(5, 0, m_a).Header(0).Record(3, 0, m_b).m_bytes, 60), true, 1, 0},
        {"first value 0xFFFF is an ordinary record", TStream().Record(0xFFFF, 3, m_a).m_bytes, true, 1, 0},
        {"a leading unit of zeros is skipped", concat(zeroUnit, TStream().Record(5, 0, m_a).m_bytes), true, 1, 0},
        {"only the very first unit is skipped",
         concat(TStream().Record(5, 0, m_a).m_bytes, zeroUnit), true, 1, 0},
        {"a board with the byte 0x80 is invalid but loaded", TStream().Record(5, 0, invalid).m_bytes, false, 1, 0},
        {"a board with the byte 0x05 is not reported", TStream().Record(5, 0, oddByte).m_bytes, true, 1, 0},
        {"a record with both values 0 stores nothing", TStream().Record(0, 0, m_a).m_bytes, true, 0, 0},
        {"fewer than 68 bytes load nothing", cut(TStream().Record(5, 0, m_a).m_bytes, 1), true, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAggregatedTemporaryChessboardRegister reg;
        EXPECT_EQ(LoadStream(c.bytes, reg), c.result);
        EXPECT_EQ(reg.GetTableCount(), c.mainItems);
        EXPECT_EQ(reg.GetDoubtfulCount(), c.doubtfulItems);
    }

    // The values land where the keys say.
    TAggregatedTemporaryChessboardRegister reg;
    LoadStream(TStream().Record(0xFFFF, 3, m_a).Header(77).Record(7, 5, m_b).m_bytes, reg);
    EXPECT_EQ(StoredItem(reg, m_a)->m_wFirst, 0xFFFF);
    EXPECT_EQ(StoredItem(reg, m_a)->m_wSecond, 3);
    ASSERT_NE(reg.SubRegister(77, 0), nullptr);
    const TTempRegisterItem* doubtful = StoredItem(*reg.SubRegister(77, 0), m_b);
    ASSERT_NE(doubtful, nullptr);
    EXPECT_EQ(doubtful->m_wFirst, 7);
    EXPECT_EQ(doubtful->m_wSecond, 5);
}

TEST_F(TemporaryRegisterFileTest, DamagedFilesGiveTheirError)
{
    std::vector<uint8_t> lz4Garbage = {'L', 'Z', '4', ' '};
    lz4Garbage.resize(40, 0x5A);
    std::vector<uint8_t> hugeClaim = {'l', 'z', '4', ' '};
    hugeClaim.resize(40, 0);
    PutU32(hugeClaim.data() + 4, 0xFFFFFFF0u); // 4 GiB of output claimed by a 40-byte file
    const std::vector<uint8_t> shortBlock = {'L', 'Z', '4', 'e', 1, 2};

    EXPECT_EQ(LoadError({}), "Error - data file is empty.");
    EXPECT_EQ(LoadError({0xFF, 0xFF, 0xFF}), "Error - data file is empty.");
    EXPECT_EQ(LoadError(lz4Garbage), "An error occurred during LZ4 decompression.");
    EXPECT_EQ(LoadError(hugeClaim), "An error occurred during LZ4 decompression.");
    EXPECT_EQ(LoadError(shortBlock), "An error occurred during LZ4 decompression.");

    // A size handed in that the file does not have.
    WriteBytes("short.tmpReg", TStream().Record(5, 0, m_a).m_bytes);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("short.tmpReg", "rb"), &std::fclose);
    TAggregatedTemporaryChessboardRegister reg;
    EXPECT_THROW(reg.Load(16, file.get(), 1000), ChessException);

    // A missing file through the command.
    TChessProblem problem;
    problem.m_pTemporaryRegister = &reg;
    EXPECT_EQ(LoadTempRegister(&problem, "missing.tmpReg", 16), "Error reading file Error reading file");
    EXPECT_EQ(LoadTempRegister(&problem, "short.tmpReg", 16), "File has been read: short.tmpReg");
    WriteBytes("bad.tmpReg", TStream().Record(5, 0, MakePosition({{3, 0x80}})).m_bytes);
    EXPECT_EQ(LoadTempRegister(&problem, "bad.tmpReg", 16),
              "File has been read with errors: bad.tmpReg\n\nNOTE: invalid positions were detected - invalid data?");
    problem.m_pTemporaryRegister = nullptr;
}

TEST_F(TemporaryRegisterFileTest, RecordLimitIsTestedAfterEachRecord)
{
    for (uint32_t id = 1; id <= 5; ++id)
        m_register.InsertRaw(5, PositionForId(id).m_board, true);
    struct TCase {
        uint64_t limit;
        bool result;
        uint64_t total;
    };
    const TCase cases[] = {
        {203, false, 136}, // after two records fewer than 68 bytes are left
        {204, false, 204}, // three fit exactly; then nothing is left
        {10000, true, 340},
        {0, false, 68},    // the first record is always written
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.limit);
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), &std::fclose);
        uint64_t total = 0;
        EXPECT_EQ(m_register.m_map.SaveExact(file.get(), c.limit, total, 5), c.result);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(static_cast<uint64_t>(std::ftell(file.get())), c.total);
    }
}

TEST_F(TemporaryRegisterFileTest, MemoryStreamNeverPassesItsBuffer)
{
    // Empty sections add headers without the record test: in a small buffer they must stop at its end.
    for (uint32_t id = 1; id <= 3; ++id)
        m_register.InsertDoubtful(3, PositionForId(id).m_board, id, 0, 1);
    m_register.InsertRaw(3, m_a.m_board, true);
    for (uint64_t limit : {0u, 11u, 20u, 30u, 100u, 150u, 200u}) {
        SCOPED_TRACE(limit);
        std::vector<uint8_t> buffer(limit + 64, 0xCD);
        uint64_t total = 0;
        for (int n = 9; n >= 1; n -= 2)
            if (!m_register.SaveExactToMemory(buffer.data(), limit, total, static_cast<uint16_t>(n)))
                break;
        EXPECT_LE(total, limit);
        for (size_t i = limit; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xCD) << "written past the buffer at " << i;
    }
}

TEST_F(TemporaryRegisterFileTest, FailingWriteLeavesTheOldFileIntact)
{
    Fill();
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteBytes("kept.tmpReg", old);
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "raw");
        {
            TFileSizeLimit limit(256);
            EXPECT_THROW(WriteTemporaryRegisterFile(m_register, "kept.tmpReg", 9, 1, compress, true),
                         ChessException);
        }
        EXPECT_EQ(ReadBytes("kept.tmpReg"), old);
        EXPECT_EQ(TWorkingFolder::Entries("."), std::vector<std::string>{"kept.tmpReg"});
    }

    // The save command reports the failure, the automatic save does not.
    struct TRecordingInterface : IRegisterUserInterface {
        std::vector<std::string> m_texts;
        void ShowMessage(const std::string&, const std::string& text) override { m_texts.push_back(text); }
    } ui;
    SetRegisterUserInterface(&ui);
    TChessProblem problem;
    problem.m_pTemporaryRegister = &m_register;
    problem.m_nStipulationPlies = 9;
    {
        TFileSizeLimit limit(256);
        EXPECT_FALSE(SaveTempRegister(&problem, "kept.tmpReg", false, false, 1));
        EXPECT_FALSE(SaveTempRegister(&problem, "kept.tmpReg", false, true, 1));
    }
    SetRegisterUserInterface(nullptr);
    problem.m_pTemporaryRegister = nullptr;
    EXPECT_EQ(ui.m_texts, std::vector<std::string>{"Error writing to file kept.tmpReg"});
    EXPECT_EQ(ReadBytes("kept.tmpReg"), old);
}

TEST_F(TemporaryRegisterFileTest, AutomaticSaveKeepsThePreviousFileAsBackup)
{
    m_register.InsertRaw(5, m_a.m_board, true);
    TChessProblem problem;
    problem.m_pTemporaryRegister = &m_register;
    problem.m_nStipulationPlies = 5;
    problem.m_settings.m_dwAutoSaveMB = 1;
    ASSERT_TRUE(SaveTempRegister(&problem, GetAutoSavePath(), false, true, 0));
    const std::vector<uint8_t> first = ReadBytes(GetAutoSavePath());
    m_register.InsertRaw(3, m_b.m_board, true);
    ASSERT_TRUE(SaveTempRegister(&problem, GetAutoSavePath(), false, true, 0));
    problem.m_pTemporaryRegister = nullptr;

    EXPECT_EQ(GetAutoSavePath(), "./SavedTmpRegisterData/AutoSave.tmpReg");
    EXPECT_EQ(ReadBytes(GetAutoSavePath() + ".BAK"), first);
    EXPECT_EQ(ReadBytes(GetAutoSavePath()).size(), first.size() + 68);
    EXPECT_EQ(TWorkingFolder::Entries("SavedTmpRegisterData"),
              (std::vector<std::string>{"AutoSave.tmpReg", "AutoSave.tmpReg.BAK"}));
}

TEST_F(TemporaryRegisterFileTest, LoadLogListsEveryRecord)
{
    const std::vector<uint8_t> bytes =
        TStream().Record(0xFFFF, 3, m_a).Header((uint64_t{0xFFFFFFFE} << 32) | 0x80000000u).Record(0, 0, m_b).m_bytes;
    WriteBytes("logged.tmpReg", bytes);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("logged.tmpReg", "rb"), &std::fclose);
    TAggregatedTemporaryChessboardRegister reg;
    EXPECT_TRUE(reg.LoadLogged(16, file.get(), bytes.size()));
    const std::vector<uint8_t> log = ReadBytes("TmpRegLoad.log");
    EXPECT_EQ(std::string(log.begin(), log.end()),
              "nMovesMate/Doubtful,nMovesNoMate/NotDoubtful,Heuristics,HeurParams,FEN\n"
              "-1,3,0,0,4k3/8/8/8/8/8/8/3QK3\n"
              "0,0,-2147483648,-2,4k3/8/8/8/8/8/8/R3K3\n");
}

TEST(TemporaryRegisterFileName, NamesTheRootPosition)
{
    TChessboardId id;
    id.FromBoard(MakePosition({{4, WK}, {60, BK}}).m_board);
    const std::string text = ToAlphanum6(id);
    EXPECT_EQ(TemporaryRegisterFileName(id), "./SavedTmpRegisterData/" + text + "." + EncodeLetterCase(text) + ".tmpReg");
}

} // namespace

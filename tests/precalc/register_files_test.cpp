#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "core/problem/settings.h"
#include "precalc/generation.h"
#include "precalc/packed_files.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/verification.h"
#include "precalc_fixtures.h"

namespace {

std::vector<std::pair<std::string, std::string>> Messages;

// The data of the queen ending, generated once into a scratch folder; each test works on copies of its files.
class RegisterFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Folder = new TScratchFolder("files");
        SetPrecalcStartupFolder(Folder->Path());
        SetPrecalcMessageSink([](const std::string& caption, const std::string& text) { Messages.emplace_back(caption, text); });
        ASSERT_EQ(GeneratePrecalcData("Q", TGenerationOptions{}), GENERATION_COMPLETE);
        Raw = new std::vector<uint8_t>(ReadBytes(RawName()));
        Packed = new std::vector<uint8_t>(ReadBytes(RawName() + ".lz4"));
    }
    static void TearDownTestSuite()
    {
        SetPrecalcMessageSink(nullptr);
        GlobalRegisters().UnloadGlobalRegisters(false);
        delete Raw;
        delete Packed;
        delete Folder;
    }
    void SetUp() override
    {
        SetPrecalcStartupFolder(Folder->Path());
        GlobalRegisters().UnloadGlobalRegisters(false);
        WriteBytes(RawName(), *Raw);
        WriteBytes(RawName() + ".lz4", *Packed);
        Messages.clear();
    }
    static std::string RawName() { return TGlobalRegister("Q").GetFileName(PRECALC_RAW, false, false); }
    // A legal index whose stored value is the given mate length (in moves).
    static uint64_t IndexWithValue(uint8_t moves, uint64_t from = 1)
    {
        for (uint64_t i = from; i < Raw->size(); ++i)
            if ((*Raw)[i] == moves)
                return i;
        return 0;
    }

    static TScratchFolder* Folder;
    static std::vector<uint8_t>* Raw;
    static std::vector<uint8_t>* Packed;
};
TScratchFolder* RegisterFilesTest::Folder = nullptr;
std::vector<uint8_t>* RegisterFilesTest::Raw = nullptr;
std::vector<uint8_t>* RegisterFilesTest::Packed = nullptr;

TEST_F(RegisterFilesTest, FileNames)
{
    const std::string precalc = Folder->Path() + "/Precalc/";
    EXPECT_EQ(TGlobalRegister("Q").GetFileName(PRECALC_RAW, false, false), precalc + "Q.precalc");
    EXPECT_EQ(TGlobalRegister("Qr").GetFileName(PRECALC_LZ4, false, false), precalc + "Qr_.precalc.lz4");
    EXPECT_EQ(TGlobalRegister("Rr").GetFileName(PRECALC_PACKED_LZW, true, false),
              precalc + "Rr_.precalc.details.packed.lzw");
    // No alternative folder while the setting is empty.
    EXPECT_EQ(TGlobalRegister("Q").GetFileName(PRECALC_RAW, false, true), "");
    // The subfolder of the piece count, when it exists.
    std::filesystem::create_directories(precalc + "4pieces+pawns");
    EXPECT_EQ(TGlobalRegister("Pp").GetFileName(PRECALC_RAW, false, false), precalc + "4pieces+pawns/Pp_.precalc");
}

// The ".lz4" copy and the raw file give the same answers; a broken copy falls back to the raw file.
TEST_F(RegisterFilesTest, CopiesAgreeAndBrokenCopyFallsBack)
{
    const uint64_t mateInTen = IndexWithValue(10);
    ASSERT_NE(mateInTen, 0u);
    TGlobalRegister fromCopy("Q");
    ASSERT_TRUE(fromCopy.Load(false, false));
    EXPECT_EQ(fromCopy.ReadPlies(mateInTen), 19);

    std::vector<uint8_t> broken = *Packed;
    broken.resize(broken.size() / 2);
    WriteBytes(RawName() + ".lz4", broken);
    TGlobalRegister fromRaw("Q");
    ASSERT_TRUE(fromRaw.Load(false, false));
    for (uint64_t i = 0; i < Raw->size(); i += 97)
        ASSERT_EQ(fromRaw.ReadPlies(i), fromCopy.ReadPlies(i)) << i;

    // Without the raw file a broken copy is no data: the collection answers null and remembers it until unloaded.
    std::remove(RawName().c_str());
    EXPECT_EQ(GlobalRegisters().GetRegisterOfKey(2), nullptr);
    WriteBytes(RawName(), *Raw);
    EXPECT_EQ(GlobalRegisters().GetRegisterOfKey(2), nullptr);
    GlobalRegisters().UnloadGlobalRegisters(false);
    TGlobalRegisterHandle again(GlobalRegisters().GetRegisterOfKey(2));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ReadPlies(mateInTen), 19);
}

// The random-access copy answers as the raw file does (read from disk by default); a cut copy is no data.
TEST_F(RegisterFilesTest, PackedCopyAnswersLikeTheRawFile)
{
    std::string packed;
    ASSERT_TRUE(MakePackedFileName(RawName(), packed, true));
    EXPECT_EQ(packed, RawName() + ".packed.lzw");
    ASSERT_TRUE(WritePackedLZWCopy(RawName(), packed));
    std::remove(RawName().c_str());
    std::remove((RawName() + ".lz4").c_str());
    TGlobalRegister reg("Q");
    ASSERT_TRUE(reg.Load(false, false));
    EXPECT_TRUE(reg.IsPacked());
    for (uint64_t i = 0; i < Raw->size(); i += 7) {
        const uint8_t v = (*Raw)[i];
        ASSERT_EQ(reg.ReadPlies(i), v == 0 ? 0 : 2 * v - 1) << i;
    }
    std::vector<uint8_t> cut = ReadBytes(packed);
    cut.resize(cut.size() - 100);
    WriteBytes(packed, cut);
    TGlobalRegister broken("Q");
    EXPECT_FALSE(broken.Load(false, false));
    std::remove(packed.c_str());
    std::string upper;
    ASSERT_TRUE(MakePackedFileName("Q.precalc.LZ4", upper, false));
    EXPECT_EQ(upper, "Q.precalc.packed.lz4");
}

// A truncated raw file is loaded after its warning; the values it lacks are "unknown", never a verdict.
TEST_F(RegisterFilesTest, TruncatedRawFileAnswersUnknownBeyondItsEnd)
{
    std::remove((RawName() + ".lz4").c_str());
    WriteBytes(RawName(), std::vector<uint8_t>(Raw->begin(), Raw->begin() + 20000));
    TGlobalRegister reg("Q");
    ASSERT_TRUE(reg.Load(false, false));
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages[0].second, "Data file size and/or its header seems improper:\n\n" + RawName() +
                                      "\n\nFile size=20000\nExpected file size=40960");
    const uint64_t early = IndexWithValue(3), late = IndexWithValue(3, 20000);
    ASSERT_TRUE(early != 0 && early < 20000 && late != 0);
    EXPECT_EQ(reg.ReadPlies(early), 5);
    EXPECT_EQ(reg.ReadPlies(late), PRECALC_UNKNOWN);
    EXPECT_EQ(reg.ReadPlies(reg.GetIndexCount()), PRECALC_UNKNOWN);
}

// A one-byte 255 is a value not computed: "unknown", with the warning about incomplete data.
TEST_F(RegisterFilesTest, ValueNotComputedReadsUnknown)
{
    std::remove((RawName() + ".lz4").c_str());
    std::vector<uint8_t> bytes = *Raw;
    const uint64_t index = IndexWithValue(4);
    bytes[index] = 255;
    WriteBytes(RawName(), bytes);
    TGlobalRegister reg("Q");
    ASSERT_TRUE(reg.Load(false, false));
    EXPECT_EQ(reg.ReadPlies(index), PRECALC_UNKNOWN);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].second, "Dane dla pozycji typu Q wyglądają na nie do końca wygenerowane.");
    std::set<uint64_t> none;
    EXPECT_EQ(reg.GetMaxMateIndex(none, 0, false), 10); // 255 is never the longest mate
}

// The longest-mate cache: written after a scan only when its folder exists, then answered without a scan.
TEST_F(RegisterFilesTest, LongestMateCache)
{
    TGlobalRegister reg("Q");
    ASSERT_TRUE(reg.Load(false, false));
    std::set<uint64_t> indexes;
    EXPECT_EQ(reg.GetMaxMateIndex(indexes, 2048, true), 10);
    EXPECT_FALSE(indexes.empty());
    for (uint64_t i : indexes)
        EXPECT_EQ(reg.ReadPlies(i), 19);
    std::filesystem::create_directories(Folder->Path() + "/MaxMateIndexesCache");
    ASSERT_TRUE(reg.WriteMaxMateIndexCache(7, {5, 9}));
    std::set<uint64_t> cached;
    EXPECT_EQ(reg.GetMaxMateIndex(cached, 2048, true), 7);
    EXPECT_EQ(cached, (std::set<uint64_t>{5, 9}));
    std::filesystem::remove_all(Folder->Path() + "/MaxMateIndexesCache");
}

// Verification: a value too long is fixable (and fixed in the raw file), a value too short is not.
TEST_F(RegisterFilesTest, VerificationFindsAndFixesFaults)
{
    std::remove((RawName() + ".lz4").c_str());
    std::vector<uint8_t> bytes = *Raw;
    const uint64_t tooLong = IndexWithValue(1), tooShort = IndexWithValue(2);
    bytes[tooLong] = 2;  // stored 3 plies, derived 1
    bytes[tooShort] = 1; // stored 1 ply, derived 3
    WriteBytes(RawName(), bytes);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(Folder->Path());
    TVerificationOptions options;
    options.m_bFix = true;
    const TVerificationResult result = VerifyPrecalcData("Q", options);
    std::filesystem::current_path(before);
    EXPECT_TRUE(result.m_bRan);
    EXPECT_GE(result.m_nFaults, 2u);
    EXPECT_GE(result.m_nFixable, 1u);
    EXPECT_EQ(result.m_nFixed, result.m_nFixable);
    const std::vector<uint8_t> fixed = ReadBytes(RawName());
    EXPECT_EQ(fixed[tooLong], 1);
    EXPECT_EQ(fixed[tooShort], 1);
    std::ifstream failures(Folder->Path() + "/PrecalcFailuresQ.txt");
    std::string text((std::istreambuf_iterator<char>(failures)), {});
    EXPECT_NE(text.find(std::to_string(tooLong) + ","), std::string::npos);
    EXPECT_NE(text.find(std::to_string(tooShort) + ","), std::string::npos);
    EXPECT_NE(text.find(",3,1\n"), std::string::npos);
    EXPECT_NE(text.find(",1,3\n"), std::string::npos);
    // Without data there is nothing to verify.
    EXPECT_EQ(VerifyPrecalcData("Rr", TVerificationOptions{}).m_sStatus, "No information about positions of this type");
}

// The second pass verifies the listed indexes (and those holding no mate) into its own failures file, once.
TEST_F(RegisterFilesTest, SecondPassRechecksTheListedFaults)
{
    std::remove((RawName() + ".lz4").c_str());
    std::vector<uint8_t> bytes = *Raw;
    const uint64_t tooShort = IndexWithValue(2);
    bytes[tooShort] = 1;
    WriteBytes(RawName(), bytes);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(Folder->Path());
    std::remove("PrecalcFailuresQ.txt");
    std::remove("PrecalcFailuresQ_pass2.txt");
    TVerificationOptions second;
    second.m_bSecondPass = true;
    EXPECT_EQ(VerifyPrecalcData("Q", second).m_sStatus, "Cannot open file PrecalcFailuresQ.txt");
    const TVerificationResult first = VerifyPrecalcData("Q", TVerificationOptions{});
    std::ofstream("PrecalcFailuresQ.txt", std::ios::app) << "a line without a comma\n";
    const TVerificationResult again = VerifyPrecalcData("Q", second);
    const TVerificationResult refused = VerifyPrecalcData("Q", second);
    std::ifstream pass2("PrecalcFailuresQ_pass2.txt");
    const std::string text((std::istreambuf_iterator<char>(pass2)), {});
    std::filesystem::current_path(before);
    EXPECT_GE(first.m_nFaults, 1u);
    EXPECT_EQ(again.m_nFaults, first.m_nFaults);
    EXPECT_NE(text.find(std::to_string(tooShort) + ","), std::string::npos);
    EXPECT_EQ(refused.m_sStatus.rfind("Istnieje plik 2-giego passu PrecalcFailuresQ_pass2.txt", 0), 0u);
}

// A stop before the run: the loop ends at once, "Cancelled".
TEST_F(RegisterFilesTest, StoppedVerificationIsCancelled)
{
    std::atomic<uint8_t> command{3};
    TVerificationOptions options;
    options.m_pCommand = &command;
    const TVerificationResult result = VerifyPrecalcData("Q", options);
    EXPECT_TRUE(result.m_bCancelled);
    EXPECT_EQ(result.m_sStatus, "Cancelled");
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back().second, "Check failed because of the following reason:\nCancelled by user");
}

TEST(RegisterCollectionTest, SearchAdmission)
{
    struct Case {
        int plies, pieces;
        bool all, queen, restricting, admitted;
    } cases[] = {
        {10, 3, true, true, false, false}, {10, 2, true, true, false, true},   {13, 3, true, true, false, true},
        {8, 1, true, true, false, false},  {15, 2, false, true, false, true},  {14, 2, false, true, false, false},
        {13, 2, true, false, false, true}, {12, 2, true, false, false, false}, {12, 2, true, true, true, true},
        {20, 3, false, true, true, false}, {21, 4, false, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSearchLookupAdmitted(c.plies, c.pieces, c.all, c.queen, c.restricting), c.admitted)
            << c.plies << " plies, " << c.pieces << " pieces";
}

} // namespace

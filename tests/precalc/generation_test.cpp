#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/verification.h"
#include "precalc_fixtures.h"

namespace {

// Plain minimax over the position core: White to move mates within n moves. Castling is left out as in the data.
bool IsCastlingMove(const TChessboard& p, const TMove& m)
{
    const uint8_t piece = p.m_board[m.from];
    return (piece == WK || piece == BK) && (m.to == m.from + 2 || m.to + 2 == m.from);
}

bool OracleMate(TChessboard& p, int n)
{
    if (n == 0)
        return false;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.GenerateAllMoves(moves);
    for (int i = 0; i < count; ++i) {
        if (IsCastlingMove(p, moves[i]))
            continue;
        TChessboard& z = *ChildSlot(p);
        z = p;
        z.m_pParent = &p;
        TMove move = moves[i];
        if (z.MakeWhiteMoveForReplay(&move) == 0)
            continue;
        TMove replies[TChessboard::MAX_GENERATED_MOVES];
        const int replyCount = z.GenerateAllMoves(replies);
        int legal = 0;
        bool refuted = false;
        for (int r = 0; r < replyCount && !refuted; ++r) {
            TChessboard& y = *ChildSlot(z);
            y = z;
            y.m_pParent = &z;
            TMove reply = replies[r];
            if (IsCastlingMove(z, reply) || y.MakeBlackMoveForReplay(&reply, false) == 0)
                continue;
            ++legal;
            refuted = !OracleMate(y, n - 1);
        }
        if (legal == 0 ? z.m_chBlackKingChecker >= 0 : !refuted)
            return true;
    }
    return false;
}

// Generation of whole endgames into a scratch folder (the data of Q and R takes well under a second).
class GenerationTest : public ::testing::Test {
protected:
    GenerationTest() : m_folder("generation") { SetPrecalcStartupFolder(m_folder.Path()); }
    ~GenerationTest() override { GlobalRegisters().UnloadGlobalRegisters(false); }

    static TGenerationOptions Options(int threads)
    {
        TGenerationOptions options;
        options.m_nThreads = threads;
        return options;
    }
    // Options whose run stops after the level is saved (command 3 into `command`).
    static TGenerationOptions StopAfterLevel(int threads, int stopLevel, std::atomic<uint8_t>& command)
    {
        TGenerationOptions options = Options(threads);
        options.m_pCommand = &command;
        options.m_fnLevelSaved = [&command, stopLevel](int level) {
            if (level == stopLevel)
                command = 3;
        };
        return options;
    }
    // Generates the type whole and removes its files (for a run from scratch); the data as generated.
    std::vector<uint8_t> GenerateAndRemove(const char* type)
    {
        EXPECT_EQ(GeneratePrecalcData(type, Options(2)), GENERATION_COMPLETE);
        std::vector<uint8_t> whole = ReadBytes(RawName(type));
        for (const char* suffix : {"", ".iter", ".BAK", ".lz4"})
            std::remove((RawName(type) + suffix).c_str());
        return whole;
    }
    // Resumes a run stopped after level 7 (yes to the question, which names the saved mates up to #4) to its end.
    static void ResumeAfterLevel7(const char* type, TGenerationOptions options)
    {
        std::string asked;
        options.m_fnAsk = [&](const std::string&, const std::string& text) {
            asked = text;
            return 1;
        };
        ASSERT_EQ(GeneratePrecalcData(type, options), GENERATION_COMPLETE) << type;
        EXPECT_EQ(asked.rfind("File already exists and contains up to #4.\n", 0), 0u) << asked;
    }
    std::string RawName(const char* type) const { return TGlobalRegister(type).GetFileName(PRECALC_RAW, false, false); }
    uint16_t LongestMate(const char* type)
    {
        TGlobalRegisterHandle reg(GlobalRegisters().GetRegisterOfKey(PosTypeTextToKey(type)));
        EXPECT_TRUE(reg) << type;
        std::set<uint64_t> none;
        return reg ? reg->GetMaxMateIndex(none, 0, false) : 0;
    }

    TScratchFolder m_folder;
};

// The known longest mates of these endings, and a verification of the data against itself.
TEST_F(GenerationTest, QueenAndRookEndingsHaveTheirKnownLongestMates)
{
    for (const auto& [type, longest] : {std::pair{"Q", 10}, std::pair{"R", 16}}) {
        ASSERT_EQ(GeneratePrecalcData(type, Options(2)), GENERATION_COMPLETE) << type;
        EXPECT_EQ(LongestMate(type), longest) << type;
        const TVerificationResult check = VerifyPrecalcData(type, TVerificationOptions{});
        EXPECT_EQ(check.m_sStatus, "Complete (0 fault(s) found, 0 fixable, 0 fixed)") << type;
        EXPECT_TRUE(std::ifstream(RawName(type) + ".lz4").good()) << type;
    }
}

// Every stored value up to mate in two, and "no mate in two" for all others, against plain minimax.
TEST_F(GenerationTest, ShortMatesAgreeWithMinimax)
{
    ASSERT_EQ(GeneratePrecalcData("R", Options(2)), GENERATION_COMPLETE);
    TGlobalRegisterHandle reg(GlobalRegisters().GetRegisterOfKey(PosTypeTextToKey("R")));
    ASSERT_TRUE(reg);
    TChessboard position(true);
    position.m_pSearchContext->m_state.m_pRoot = &position;
    int checked = 0, mates = 0;
    for (uint64_t i = 1; i < reg->GetIndexCount(); i += 3) {
        if (!reg->GeneratorIndexToPosition(i, position) || position.m_chBlackKingChecker >= 0)
            continue;
        position.m_pParent = nullptr;
        position.m_wPliesLeft = position.m_wPliesAtRoot = 7;
        const uint16_t plies = reg->ReadPlies(i);
        const int moves = plies == 0 ? 0 : plies / 2 + 1;
        ++checked;
        if (moves >= 1 && moves <= 2) {
            ++mates;
            ASSERT_TRUE(OracleMate(position, moves)) << position.GetFEN(true);
            ASSERT_FALSE(OracleMate(position, moves - 1)) << position.GetFEN(true);
        } else {
            ASSERT_FALSE(OracleMate(position, 2)) << position.GetFEN(true) << " stored " << moves;
        }
    }
    FreeSearchContext(&position);
    EXPECT_GT(checked, 5000);
    EXPECT_GT(mates, 100);
}

// A generation stopped between two levels resumes from the saved level and ends with the same data as one run.
TEST_F(GenerationTest, StoppedRunResumesToTheSameData)
{
    const std::vector<uint8_t> whole = GenerateAndRemove("Q");
    ASSERT_EQ(whole.size(), 40960u);

    std::atomic<uint8_t> command{0};
    ASSERT_EQ(GeneratePrecalcData("Q", StopAfterLevel(3, 7, command)), GENERATION_CANCELLED);
    ASSERT_EQ(ReadBytes(RawName("Q") + ".iter"), (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_NE(ReadBytes(RawName("Q")), whole);
    // The half-made data answers nothing.
    SetPrecalcMessageSink([](const std::string&, const std::string&) {});
    EXPECT_EQ(GlobalRegisters().GetRegisterOfKey(2), nullptr);
    SetPrecalcMessageSink(nullptr);
    GlobalRegisters().UnloadGlobalRegisters(false);

    ResumeAfterLevel7("Q", Options(2));
    EXPECT_EQ(ReadBytes(RawName("Q")), whole);
    TGlobalRegisterHandle complete(GlobalRegisters().GetRegisterOfKey(2));
    EXPECT_TRUE(complete);
}

// The data of a run stopped after level 7 (mates up to four moves found) verify as partial data without a fault;
// a mate in two turned back into "not decided" is found and fixed, its Black-to-move mark kept, after which the
// data verify clean again. The whole-data verification does not read them.
TEST_F(GenerationTest, PartialDataVerification)
{
    GenerateAndRemove("R");
    std::atomic<uint8_t> command{0};
    ASSERT_EQ(GeneratePrecalcData("R", StopAfterLevel(2, 7, command)), GENERATION_CANCELLED);
    std::vector<uint8_t> data = ReadBytes(RawName("R"));

    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    SetPrecalcMessageSink([](const std::string&, const std::string&) {});
    TVerificationOptions options;
    options.m_bPartial = true;
    TVerificationResult check = VerifyPrecalcData("R", options);
    EXPECT_EQ(check.m_wPartialLongest, 4);
    EXPECT_EQ(check.m_sStatus, "Complete (0 fault(s) found, 0 fixable, 0 fixed)");
    EXPECT_EQ(VerifyPrecalcData("R", TVerificationOptions{}).m_sStatus, "No information about positions of this type");

    size_t corrupted = 0;
    for (size_t d = 1; d < data.size() && corrupted == 0; ++d)
        if ((data[d] & 0x7F) == 2 && (data[d] & 0x80) != 0)
            corrupted = d;
    ASSERT_NE(corrupted, 0u);
    std::vector<uint8_t> broken = data;
    broken[corrupted] = 0xFF;
    WriteBytes(RawName("R"), broken);
    options.m_bFix = true;
    check = VerifyPrecalcData("R", options);
    EXPECT_GE(check.m_nFaults, 1u);
    EXPECT_GE(check.m_nFixed, 1u);
    EXPECT_EQ(ReadBytes(RawName("R"))[corrupted], data[corrupted]) << "the mate in two and the Black mark are back";
    options.m_bFix = false;
    std::remove("PrecalcFailuresR.txt");
    EXPECT_EQ(VerifyPrecalcData("R", options).m_sStatus, "Complete (0 fault(s) found, 0 fixable, 0 fixed)");
    SetPrecalcMessageSink(nullptr);
    std::filesystem::current_path(before);
}

// Bit-data mode (2-bit marks in memory, the mate lengths in the ".details" file) run on small material ends with
// the very bytes of byte mode, header included: R, and P whose promotions look up Q and R. A run of R stopped
// after level 7 leaves marks that lookups read only where they mark a mate, and resumes to the same data.
TEST_F(GenerationTest, BitDataModeMatchesByteModeAndResumes)
{
    ASSERT_EQ(GeneratePrecalcData("Q", Options(2)), GENERATION_COMPLETE);
    ASSERT_EQ(GeneratePrecalcData("R", Options(2)), GENERATION_COMPLETE);
    const std::vector<uint8_t> rook = ReadBytes(RawName("R"));
    const std::vector<uint8_t> pawn = GenerateAndRemove("P");
    ASSERT_EQ(pawn.size(), 98304u);
    ASSERT_EQ(pawn[0], PRECALC_HEADER_48_SQUARE_PAWNS);

    TGenerationOptions bitData = Options(2);
    bitData.m_bBitData = true;
    ASSERT_EQ(GeneratePrecalcData("P", bitData), GENERATION_COMPLETE);
    EXPECT_EQ(ReadBytes(RawName("P")), pawn);
    EXPECT_EQ(ReadBytes(RawName("P") + ".BIT_DATA").size(), pawn.size() / 4);
    EXPECT_FALSE(std::ifstream(RawName("P") + ".details").good());
    EXPECT_EQ(VerifyPrecalcData("P", TVerificationOptions{}).m_sStatus, "Complete (0 fault(s) found, 0 fixable, 0 fixed)");

    GlobalRegisters().UnloadGlobalRegisters(false);
    for (const char* suffix : {"", ".iter", ".BAK", ".lz4"})
        std::remove((RawName("R") + suffix).c_str());
    std::atomic<uint8_t> command{0};
    TGenerationOptions stopping = StopAfterLevel(3, 7, command);
    stopping.m_bBitData = true;
    ASSERT_EQ(GeneratePrecalcData("R", stopping), GENERATION_CANCELLED);
    ASSERT_EQ(ReadBytes(RawName("R") + ".iter"), (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_EQ(ReadBytes(RawName("R")).size(), rook.size() / 4);
    EXPECT_EQ(ReadBytes(RawName("R") + ".details").size(), rook.size());
    {
        // The marks of the stopped run answer the mates of up to 4 moves with their lengths, everything else
        // "unknown": never "no mate", never a mate that the complete data does not hold.
        TGlobalRegisterHandle partial(GlobalRegisters().GetRegisterOfKey(PosTypeTextToKey("R")));
        ASSERT_TRUE(partial);
        EXPECT_TRUE(partial->IsBitData());
        uint64_t mates = 0, wrong = 0;
        for (uint64_t d = 1; d < rook.size(); ++d) {
            const uint16_t expected = rook[d] >= 1 && rook[d] <= 4 ? 2 * rook[d] - 1 : PRECALC_UNKNOWN;
            const uint16_t plies = partial->ReadPlies(d);
            mates += plies != PRECALC_UNKNOWN;
            wrong += plies != expected;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(mates, 1000u);
        std::set<uint64_t> longest;
        EXPECT_EQ(partial->GetMaxMateIndex(longest, 4, false), 4);
        // A cache of the complete data is neither read nor written for them.
        std::filesystem::create_directories(std::filesystem::path(partial->GetMaxMateIndexCachePath()).parent_path());
        ASSERT_TRUE(partial->WriteMaxMateIndexCache(16, {1}));
        longest.clear();
        EXPECT_EQ(partial->GetMaxMateIndex(longest, 4, true), 4);
        std::filesystem::remove(partial->GetMaxMateIndexCachePath());
    }
    GlobalRegisters().UnloadGlobalRegisters(false);
    // A generation or verification running never reads them (its unknown values would count as no mate).
    MarkGenerationJob("Q", true);
    EXPECT_EQ(GlobalRegisters().GetRegisterOfKey(PosTypeTextToKey("R")), nullptr);
    MarkGenerationJob("Q", false);
    GlobalRegisters().UnloadGlobalRegisters(false);
    {
        // A batch of mates written to the details file after the marks were saved is no value; a mark whose record
        // is still 0 is unknown.
        std::vector<uint8_t> details = ReadBytes(RawName("R") + ".details");
        const std::vector<uint8_t> marks = ReadBytes(RawName("R"));
        uint64_t marked = 0;
        while (marked < rook.size() && !((marks[marked / 4] >> (2 * (marked % 4))) & 1))
            ++marked;
        ASSERT_LT(marked, rook.size());
        details[marked] = 0;
        WriteBytes(RawName("R") + ".details", details);
        TGlobalRegisterHandle partial(GlobalRegisters().GetRegisterOfKey(PosTypeTextToKey("R")));
        ASSERT_TRUE(partial);
        EXPECT_EQ(partial->ReadPlies(marked), PRECALC_UNKNOWN);
        details[marked] = rook[marked];
        WriteBytes(RawName("R") + ".details", details);
    }
    GlobalRegisters().UnloadGlobalRegisters(false);
    {
        // The marks verify as partial data (fixing leaves them alone).
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Path());
        SetPrecalcMessageSink([](const std::string&, const std::string&) {});
        const std::vector<uint8_t> marks = ReadBytes(RawName("R"));
        TVerificationOptions partial;
        partial.m_bPartial = true;
        partial.m_bFix = true;
        const TVerificationResult check = VerifyPrecalcData("R", partial);
        EXPECT_EQ(check.m_wPartialLongest, 4);
        EXPECT_EQ(check.m_sStatus, "Complete (0 fault(s) found, 0 fixable, 0 fixed)");
        EXPECT_EQ(ReadBytes(RawName("R")), marks);
        SetPrecalcMessageSink(nullptr);
        std::filesystem::current_path(before);
    }

    ResumeAfterLevel7("R", bitData);
    EXPECT_EQ(ReadBytes(RawName("R")), rook);
    EXPECT_EQ(LongestMate("R"), 16);
}

// Saved marks without their details file, or cut short, are refused: the mates found so far are never read as
// "no mate". Nothing of the saved run is changed.
TEST_F(GenerationTest, BitDataResumeRefusesIncompleteSavedData)
{
    SetPrecalcMessageSink([](const std::string&, const std::string&) {});
    for (const char* damage : {"no details file", "short marks file"}) {
        std::atomic<uint8_t> command{0};
        TGenerationOptions stopping = StopAfterLevel(2, 3, command);
        stopping.m_bBitData = true;
        ASSERT_EQ(GeneratePrecalcData("Q", stopping), GENERATION_CANCELLED) << damage;
        if (damage[0] == 'n') {
            std::remove((RawName("Q") + ".details").c_str());
        } else {
            std::vector<uint8_t> marks = ReadBytes(RawName("Q"));
            marks.pop_back();
            WriteBytes(RawName("Q"), marks);
        }
        const std::vector<uint8_t> saved = ReadBytes(RawName("Q"));
        TGenerationOptions resuming = Options(2);
        resuming.m_bBitData = true;
        EXPECT_EQ(GeneratePrecalcData("Q", resuming), GENERATION_FAILED) << damage;
        ASSERT_FALSE(GenerationErrors().empty());
        EXPECT_EQ(GenerationErrors().front().rfind("Cannot read the saved data of an earlier run: ", 0), 0u) << damage;
        EXPECT_EQ(ReadBytes(RawName("Q")), saved) << damage;
        for (const char* suffix : {"", ".iter", ".details"})
            std::remove((RawName("Q") + suffix).c_str());
    }
    SetPrecalcMessageSink(nullptr);
}

// A save that never finished leaves its marker: the next run refuses and writes nothing.
TEST_F(GenerationTest, PendingSaveMarkerStopsTheRun)
{
    std::filesystem::create_directories(std::filesystem::path(RawName("R")).parent_path());
    std::ofstream(RawName("R") + ".SAVE_PENDING").put('\0');
    std::vector<std::pair<std::string, std::string>> messages;
    static std::vector<std::pair<std::string, std::string>>* sink;
    sink = &messages;
    SetPrecalcMessageSink([](const std::string& caption, const std::string& text) { sink->emplace_back(caption, text); });
    EXPECT_EQ(GeneratePrecalcData("R", Options(1)), GENERATION_CANCELLED);
    SetPrecalcMessageSink(nullptr);
    EXPECT_FALSE(std::ifstream(RawName("R")).good());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second.rfind("The following file exists: ", 0), 0u);
}

// A type whose captures lead to a type without data stops with the type's text; bad type texts are refused.
TEST_F(GenerationTest, MissingSubtypeDataAndBadTypesFail)
{
    SetPrecalcMessageSink([](const std::string&, const std::string&) {});
    EXPECT_EQ(GeneratePrecalcData("Qr", Options(2)), GENERATION_FAILED);
    const std::vector<std::string> errors = GenerationErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().rfind("No global register found for position type ", 0), 0u) << errors.front();
    EXPECT_EQ(GeneratePrecalcData("rQ", Options(1)), GENERATION_FAILED);
    EXPECT_EQ(GenerationErrors().front(), "Error in InitForGenerator");
    SetPrecalcMessageSink(nullptr);
}

TEST(GenerationTextsTest, ProgressFormatsAndSubtypeTexts)
{
    EXPECT_EQ(FormatGenerationProgress(3, 12.5, true, 5), "Searching for #3 (b) (of at least #5) : 12.50%");
    EXPECT_EQ(FormatGenerationProgress(3, 12.5, false, -1), "Searching for #3: 12.50%");
    for (const auto& [text, bitData] : {std::pair{"PPp", true}, std::pair{"QRBN", true}, std::pair{"QRr", false},
                                        std::pair{"PPP", false}, std::pair{"Pp", false}})
        EXPECT_EQ(IsBitDataType(text), bitData) << text;
    EXPECT_EQ(SortTypeText("BQ"), "QB");
    EXPECT_EQ(SortTypeText("rRQ"), "QRr");
}

} // namespace

// A start position with a pawn on its promotion square is not generated: the error list is emptied, the special
// heuristics are cleared and the answer is a failure.
TEST_F(GenerationTest, PawnOnPromotionSquareSkipsTheGeneration)
{
    SetPrecalcMessageSink([](const std::string&, const std::string&) {});
    EXPECT_EQ(GeneratePrecalcData("rQ", Options(1)), GENERATION_FAILED);
    ASSERT_FALSE(GenerationErrors().empty());
    SetPrecalcMessageSink(nullptr);
    TChessboard start{};
    bool restricted = false, enPassant = false;
    ASSERT_TRUE(ParseFEN(start, "4k3/8/4K3/8/8/8/8/8 w - - 0 1", restricted, enPassant, nullptr));
    start.m_board[Square(7, 7)] = WP; // the position editor can leave a pawn there; the FEN reader cannot
    start.m_dwSpecialHeuristics = 0x4;
    EXPECT_FALSE(SkipPrecalcGeneration(start));
    EXPECT_TRUE(GenerationErrors().empty());
    EXPECT_EQ(start.m_dwSpecialHeuristics, 0u);
    EXPECT_EQ(start.m_dwHeurParams, start.ComputeHeurParams());
}

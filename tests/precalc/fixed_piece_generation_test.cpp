#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>

#include "common/test_position.h"
#include "core/rules/search_context.h"
#include "precalc/browsing.h"
#include "precalc/fixed_piece_generation.h"
#include "precalc/fixed_piece_type.h"
#include "precalc/global_register.h"
#include "precalc/register_collection.h"
#include "precalc/register_search.h"
#include "precalc_fixtures.h"

namespace {

// White's king stands fixed on c6 and blocks Black's pawn, fixed on c7: only the White queen and the Black king
// move. A queen that the pawn could take is not played (unless the pawn is pinned); the brute force lets the pawn
// take it.
constexpr const char* TYPE = "Qk+Kc6+pc7";

// Brute force under the same rules with the plain moves of the position core: White moves its queen, Black plays
// every legal move. White to move: mates within n moves.
bool OracleMates(TChessboard& position, int n);

// Black to move: every legal reply leaves White a mate within n moves (stalemate is no loss).
bool OracleRepliesLose(TChessboard& position, int n)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard& y = CopyToNextSlot(position);
        const uint8_t made = MakeBlackMoveForRegister(y, &moves[i]);
        if (made == 0)
            continue;
        if (made == 255 || !OracleMates(y, n))
            return false;
        ++legal;
    }
    return legal != 0;
}

bool OracleMates(TChessboard& position, int n)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    for (int i = 0; i < count; ++i) {
        if (position.m_board[moves[i].from] != WQ)
            continue;
        TChessboard& z = CopyToNextSlot(position);
        if (MakeWhiteMoveForRegister(z, &moves[i]) == 0)
            continue;
        if (IsBlackMated(z) || (n > 1 && OracleRepliesLose(z, n - 1)))
            return true;
    }
    return false;
}

// The position of an index on a search context's stack with 2n - 1 plies; false when it is no legal placement
// with White to move.
bool PlaceIndex(const TGlobalRegister& reg, uint64_t index, int n, TChessboard& work)
{
    work.m_wPliesLeft = work.m_wPliesAtRoot = static_cast<uint16_t>(2 * n - 1);
    return reg.IndexToPosition(index, work) && work.RecountPosition(false) && work.m_chBlackKingChecker < 0;
}

class FixedPieceGenerationTest : public ::testing::Test {
protected:
    FixedPieceGenerationTest() : m_folder("fixed_piece")
    {
        SetPrecalcStartupFolder(m_folder.Path());
        std::filesystem::create_directories(std::filesystem::path(m_folder.Path()) / "CustomPrecalc");
    }
    ~FixedPieceGenerationTest() override { GlobalRegisters().UnloadGlobalRegisters(false); }

    // A complete generation's data.
    std::vector<uint8_t> Generate()
    {
        TGlobalRegister reg(TYPE);
        EXPECT_EQ(GenerateFixedPiecePrecalcData(reg, TSquareList64{}), 1);
        return ReadBytes(reg.GetFileName(PRECALC_RAW, false, false));
    }

    TScratchFolder m_folder;
};

// Every mate in one or two against the brute force, samples of mates in three and of positions without a mate
// (none within two); a fresh register then answers from the files.
TEST_F(FixedPieceGenerationTest, MatesAgreeWithBruteForce)
{
    const std::vector<uint8_t> data = Generate();
    TGlobalRegister reg(TYPE);
    ASSERT_EQ(data.size(), reg.GetIndexCount());
    TChessboard work(false);
    work.m_pSearchContext = TSearchContext::Create(&work, TStackMemory::ReservedPages);
    std::map<int, int> checked;
    uint64_t someMate = 0;
    for (uint64_t d = 0; d < data.size(); ++d) {
        const int v = data[d];
        ASSERT_NE(v, 0xFF);
        if (!PlaceIndex(reg, d, 3, work)) {
            ASSERT_EQ(v, 0) << d;
            continue;
        }
        if (v > 3 || (v == 3 && checked[v] >= 3) || (v == 0 && checked[v] >= 100))
            continue;
        ++checked[v];
        if (v == 0) {
            EXPECT_FALSE(OracleMates(work, 2)) << d;
            continue;
        }
        someMate = d;
        ASSERT_TRUE(PlaceIndex(reg, d, v, work));
        EXPECT_TRUE(OracleMates(work, v)) << d;
        if (v > 1) {
            EXPECT_FALSE(OracleMates(work, v - 1)) << d;
        }
    }
    FreeSearchContext(&work);
    EXPECT_GE(checked.size(), 3u);

    TGlobalRegister loaded(TYPE);
    ASSERT_TRUE(loaded.Load(false, true));
    EXPECT_EQ(loaded.ReadPlies(someMate), 2 * data[someMate] - 1);
}

// A generation stopped after level 2 (its file then holds the mates in one and two, 0 for the placements that are
// no position, the rest not known) resumes to the same data.
TEST_F(FixedPieceGenerationTest, ResumesToTheSameData)
{
    const std::vector<uint8_t> complete = Generate();
    TGlobalRegister reg(TYPE);
    const std::string path = reg.GetFileName(PRECALC_RAW, false, false);
    TChessboard work(false);
    std::vector<uint8_t> partial = complete;
    for (uint64_t d = 0; d < partial.size(); ++d) {
        if (PlaceIndex(reg, d, 3, work) && (partial[d] == 0 || partial[d] > 2))
            partial[d] = 0xFF;
    }
    WriteBytes(path, partial);
    std::filesystem::remove(path + ".lz4");
    ASSERT_EQ(GenerateFixedPiecePrecalcData(reg, TSquareList64{}), 1);
    EXPECT_EQ(ReadBytes(path), complete);
    EXPECT_TRUE(std::filesystem::exists(path + ".lz4"));
}

// Runs on several threads stopped after their second level and resumed: the resume question names the longest
// mate of the file; yes and no both end with the data of the run on one thread, cancel leaves the file as it was.
TEST_F(FixedPieceGenerationTest, ThreadsStopsAndResumesGiveTheSameData)
{
    const std::vector<uint8_t> complete = Generate();
    const std::string path = TGlobalRegister(TYPE).GetFileName(PRECALC_RAW, false, false);
    const struct {
        int threads;
        int answer;
    } cases[] = {{3, 1}, {2, 0}, {4, -1}};
    for (const auto& c : cases) {
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".lz4");
        std::atomic<uint8_t> command{0};
        TFixedPieceGenerationOptions options;
        options.m_nThreads = c.threads;
        options.m_pCommand = &command;
        options.m_fnLevelSaved = [&command](int level) {
            if (level == 2)
                command.store(3);
        };
        TGlobalRegister first(TYPE);
        ASSERT_EQ(GenerateFixedPiecePrecalcData(first, TSquareList64{}, options), 255) << c.threads;
        const std::vector<uint8_t> stopped = ReadBytes(path);
        ASSERT_EQ(stopped.size(), complete.size());
        for (size_t d = 0; d < stopped.size(); ++d) {
            ASSERT_TRUE(stopped[d] == 0xFF || stopped[d] == complete[d]) << d;
            ASSERT_TRUE(stopped[d] == 0xFF || stopped[d] <= 2) << d;
        }

        command.store(0);
        options.m_fnLevelSaved = {};
        std::string question;
        options.m_fnAsk = [&question, &c](const std::string&, const std::string& text) {
            question = text;
            return c.answer;
        };
        TGlobalRegister resumed(TYPE);
        const uint8_t result = GenerateFixedPiecePrecalcData(resumed, TSquareList64{}, options);
        EXPECT_EQ(question.rfind("The file already exists and contains up to #2.\n", 0), 0u) << question;
        if (c.answer < 0) {
            EXPECT_EQ(result, 255);
            EXPECT_EQ(ReadBytes(path), stopped);
        } else {
            EXPECT_EQ(result, 1) << c.threads;
            EXPECT_EQ(ReadBytes(path), complete) << c.threads << " threads, answer " << c.answer;
        }
    }
}

// Taking a capturable pawn (c7, guarded by the fixed White king) leaves more material than plain types hold: the
// successor is read from the fixed-piece type without that pawn (and the Black king taking the queen from the
// queenless types, which hold no mate). The type after the capture missing stops the generation with its text; its
// file cut short answers unknown (the data then equal those of the type without capturable pawns); complete data
// add mates through the capture and lengthen none.
TEST_F(FixedPieceGenerationTest, CapturesReadFixedPieceTypesOfMoreMaterial)
{
    constexpr const char* MAIN = "Qk+Kc6+Pa4e4g4+pa5e5g5c7";
    constexpr const char* AFTER_CAPTURE = "Qk+Kc6+Pa4e4g4+pa5e5g5";
    for (const char* queenless : {"k+Kc6+Pa4e4g4+pa5e5g5c7", "k+Kc6+Pa4e4g4+pa5e5g5"}) {
        TGlobalRegister reg{std::string(queenless)};
        ASSERT_EQ(GenerateFixedPiecePrecalcData(reg, TSquareList64{}), 1) << queenless;
    }
    TSquareList64 c7{};
    c7.AddUnique(Square(2, 6));
    const std::string path = TGlobalRegister(MAIN).GetFileName(PRECALC_RAW, false, false);
    const std::string subPath = TGlobalRegister(AFTER_CAPTURE).GetFileName(PRECALC_RAW, false, false);
    auto run = [&path](const TSquareList64& capturable, uint8_t expected, bool fresh = true) {
        GlobalRegisters().UnloadGlobalRegisters(false);
        if (fresh)
            std::filesystem::remove(path);
        TGlobalRegister reg(MAIN);
        EXPECT_EQ(GenerateFixedPiecePrecalcData(reg, capturable), expected);
        return ReadBytes(path);
    };
    static std::string shown;
    SetPrecalcMessageSink([](const std::string&, const std::string& text) { shown += text + "\n"; });
    // The first level (mates in one) needs no lookup: the second one stops, the file keeps the first.
    const std::vector<uint8_t> stopped = run(c7, 0);
    EXPECT_NE(shown.find(std::string("No global register found for position type ") + AFTER_CAPTURE),
              std::string::npos) << shown;
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(*std::max_element(stopped.begin(), stopped.end()), 0xFF);
    EXPECT_EQ(std::count_if(stopped.begin(), stopped.end(), [](uint8_t v) { return v != 0 && v != 1 && v != 0xFF; }),
              0);

    const std::vector<uint8_t> withoutCaptures = run(TSquareList64{}, 1);
    WriteBytes(subPath, std::vector<uint8_t>(TGlobalRegister(AFTER_CAPTURE).GetIndexCount() - 1, 1));
    EXPECT_EQ(run(c7, 1), withoutCaptures);
    SetPrecalcMessageSink(nullptr);

    std::filesystem::remove(subPath);
    EXPECT_EQ(TGlobalRegister(MAIN).GetLongestFixedPieceSubtypeMate(c7), 0); // no data after the capture
    TGlobalRegister sub(AFTER_CAPTURE);
    ASSERT_EQ(GenerateFixedPiecePrecalcData(sub, TSquareList64{}), 1);
    // The bound of the generation: the longest mate of the type after the capture.
    std::set<uint64_t> none;
    GlobalRegisters().UnloadGlobalRegisters(false);
    EXPECT_EQ(TGlobalRegister(MAIN).GetLongestFixedPieceSubtypeMate(c7), sub.GetMaxMateIndex(none, 0, false));
    EXPECT_GT(sub.GetMaxMateIndex(none, 0, false), 1);
    EXPECT_EQ(TGlobalRegister(MAIN).GetLongestFixedPieceSubtypeMate(TSquareList64{}), 0);
    const std::vector<uint8_t> withCaptures = run(c7, 1);
    // The stopped run resumes to the same data.
    WriteBytes(path, stopped);
    EXPECT_EQ(run(c7, 1, false), withCaptures);
    ASSERT_EQ(withCaptures.size(), withoutCaptures.size());
    size_t shorter = 0;
    for (size_t d = 0; d < withCaptures.size(); ++d) {
        if (withoutCaptures[d] != 0) {
            ASSERT_NE(withCaptures[d], 0) << d;
            ASSERT_LE(withCaptures[d], withoutCaptures[d]) << d;
        }
        if (withCaptures[d] != withoutCaptures[d])
            ++shorter;
    }
    EXPECT_GT(shorter, 0u);
}

// A file cut short is an error: the generation fails and leaves it as it was, with no copy written.
TEST_F(FixedPieceGenerationTest, ShortFileFails)
{
    TGlobalRegister reg(TYPE);
    const std::string path = reg.GetFileName(PRECALC_RAW, false, false);
    std::vector<uint8_t> shortData(reg.GetIndexCount() - 1, 1);
    WriteBytes(path, shortData);
    SetPrecalcMessageSink([](const std::string&, const std::string&) {});
    EXPECT_EQ(GenerateFixedPiecePrecalcData(reg, TSquareList64{}), 0);
    SetPrecalcMessageSink(nullptr);
    EXPECT_EQ(ReadBytes(path), shortData);
    EXPECT_FALSE(std::filesystem::exists(path + ".lz4"));
}

// The bound of the generation: the longest mate over the plain materials that taking free Black pawns and
// capturable fixed pieces leaves (stand-in files: every byte 0 but one).
TEST_F(FixedPieceGenerationTest, LongestSubtypeMateOfCapturedMaterial)
{
    std::filesystem::create_directories(std::filesystem::path(m_folder.Path()) / "Precalc");
    for (const auto& [text, longest] : {std::pair<const char*, uint8_t>{"Q", 6}, {"Qp", 2}}) {
        TGlobalRegister plain{std::string(text)};
        std::vector<uint8_t> bytes(plain.GetIndexCount(), 0);
        bytes[bytes.size() / 2] = longest;
        WriteBytes(plain.GetFileName(PRECALC_RAW, false, false), bytes);
    }
    const uint8_t c7 = Square(2, 6);
    struct TCase {
        const char* type;
        bool c7Capturable;
        uint16_t expected;
    };
    const TCase cases[] = {
        {"Qk+Kc6+pc7", false, 0},      // nothing to take
        {"Qk+Kc6+pc7", true, 6},       // the pawn taken: "Q"
        {"Qkp(a7)+Kc6+pc7", false, 2}, // only the free pawn: "Qp"
        {"Qkp(a7)+Kc6+pc7", true, 6},  // "Qp" or "Q"
        {"Rk+Kc6+pc7", true, 0},       // "R" has no data
    };
    for (const TCase& c : cases) {
        TGlobalRegister reg{std::string(c.type)};
        ASSERT_TRUE(reg.IsFixedPiece()) << c.type;
        TSquareList64 capturable{};
        if (c.c7Capturable)
            capturable.AddUnique(c7);
        EXPECT_EQ(reg.GetLongestFixedPieceSubtypeMate(capturable), c.expected) << c.type << " " << c.c7Capturable;
    }
}

// Probing and browsing a fixed-piece type by its text: a position of the type answers its index and stored mate,
// one that does not fit the type or a type without a file answers nothing; a position of more material without a
// type text takes the fixed-piece type of its register key.
TEST_F(FixedPieceGenerationTest, ProbeAndBrowseByTypeText)
{
    const std::vector<uint8_t> data = Generate();
    const std::shared_ptr<TGlobalRegister> reg = OpenRegisterOfTypeText(TYPE);
    ASSERT_TRUE(reg);
    TChessboard mate(false);
    TMaxMateBrowser browser;
    const uint16_t longest = browser.StepMaxMatePosition(*reg, mate);
    ASSERT_GE(longest, 2);
    const uint64_t index = reg->PositionToIndex(mate);
    ASSERT_EQ(data[index], longest);
    const std::string fen = mate.GetFEN(true);
    std::string moved = fen;
    moved.replace(moved.find("2p5"), 3, "3p4"); // the fixed pawn one file over

    struct TCase {
        const char* name;
        std::string fen, type;
        std::string expectedType;
        bool fits, data;
        uint16_t plies;
    } cases[] = {
        {"of the type", fen, TYPE, TYPE, true, true, static_cast<uint16_t>(2 * longest - 1)},
        {"own plain type", fen, "", "Qp", true, false, PRECALC_UNKNOWN},
        {"pawn off its square", moved, TYPE, TYPE, false, true, PRECALC_UNKNOWN},
        {"type without a file", fen, "Rk+Kc6+pc7", "Rk+Kc6+pc7", false, false, PRECALC_UNKNOWN},
    };
    for (const TCase& c : cases) {
        const TPositionProbe probe = ProbePrecalcPosition(BoardFromFen(c.fen), c.type);
        EXPECT_EQ(probe.m_sTypeText, c.expectedType) << c.name;
        EXPECT_EQ(probe.m_bFits, c.fits) << c.name;
        EXPECT_EQ(probe.m_bData, c.data) << c.name;
        EXPECT_EQ(probe.m_wPlies, c.plies) << c.name;
        if (c.fits && c.data) {
            EXPECT_EQ(probe.m_qwIndex, index) << c.name;
        }
    }
    const TPositionProbe frozen =
        ProbePrecalcPosition(BoardFromFen("Q6n/5p2/5Np1/4k1B1/8/8/p1p5/KbB5 w - - 0 1"), "");
    EXPECT_EQ(frozen.m_sTypeText.rfind("Qk", 0), 0u) << frozen.m_sTypeText;
    EXPECT_NE(frozen.m_sTypeText.find('+'), std::string::npos) << frozen.m_sTypeText;
    EXPECT_FALSE(frozen.m_bData);

    // Stepping from a legal index reaches the next legal one and shows its stored value.
    TChessboard next(false);
    uint64_t found = 0;
    ASSERT_TRUE(StepPositionOfType(*reg, index, 1, next, found));
    EXPECT_GT(found, index);
    EXPECT_EQ(reg->ReadPlies(found), data[found] == 0 ? 0 : 2 * data[found] - 1);
}

// A position of more material whose single-queen pattern was found reads its fixed-piece register by key: the
// stored mate, and "unknown" for a missing file, a file cut short or a value not computed.
TEST_F(FixedPieceGenerationTest, LookupReadsTheFixedPieceRegister)
{
    TChessboard board = BoardFromFen("6k1/5ppp/8/8/8/8/5PPP/Q5K1 w - - 0 1");
    board.m_wPliesLeft = board.m_wPliesAtRoot = 9;
    board.m_pSearchContext = TSearchContext::Create(&board, TStackMemory::ReservedPages);
    board.m_pSearchContext->m_state.m_pRoot = &board;
    board.m_pSearchContext->m_state.m_bySingleQueenSide = 0;
    TSquareList64 fixed{}, capturable{};
    const uint64_t key = GetRegisterKey(board, fixed, capturable);
    ASSERT_EQ(key & 1, 1u);
    TGlobalRegister reg(GetFixedPieceTypeText(board, fixed, false));
    ASSERT_TRUE(reg.IsFixedPiece());
    const uint64_t index = reg.FixedPiecePositionToIndex(board);
    ASSERT_LT(index, reg.GetIndexCount());
    const std::string path = reg.GetFileName(PRECALC_RAW, false, false);
    struct TCase {
        int64_t size; // -1: no file
        uint8_t value;
        uint16_t expected;
    };
    const int64_t whole = static_cast<int64_t>(reg.GetIndexCount());
    const TCase cases[] = {
        {-1, 0, PRECALC_UNKNOWN}, {whole, 3, 5}, {whole, 0, 0}, {whole, 0xFF, PRECALC_UNKNOWN},
        {whole - 1, 3, PRECALC_UNKNOWN},
    };
    SetPrecalcMessageSink([](const std::string&, const std::string&) {});
    for (const TCase& c : cases) {
        GlobalRegisters().UnloadGlobalRegisters(false);
        GlobalRegisters().Forget(key);
        std::filesystem::remove(path);
        if (c.size >= 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(c.size), 0);
            if (index < bytes.size())
                bytes[index] = c.value;
            WriteBytes(path, bytes);
        }
        EXPECT_EQ(LookUpWhiteToMove(board, nullptr), c.expected) << c.size << " " << int(c.value);
    }
    SetPrecalcMessageSink(nullptr);
    FreeSearchContext(&board);
}

} // namespace

namespace {

// "Qkp(d7)+Kd4+Pe5": the free Black pawn runs from d7 down to d5, beside the fixed White pawn e5, which may take it
// en passant after d7-d5 although it never moves otherwise. Other material is read from stand-in data (every
// position of "Q" and "QP" a mate in one, of "P" and "Pp" no mate), which the brute force reads as well.
constexpr const char* EN_PASSANT_TYPE = "Qkp(d7)+Kd4+Pe5";

bool IsTypeMaterial(const TChessboard& p)
{
    const uint8_t* c = p.m_byPieceCount;
    return c[PC_WHITE_QUEENS] == 1 && c[PC_WHITE_PAWNS] == 1 && c[PC_BLACK_PAWNS] == 1 &&
           c[PC_WHITE_QUEENS] + c[PC_WHITE_PAWNS] + c[PC_BLACK_PAWNS] == 3 && c[PC_BLACK_QUEENS] == 0;
}

bool OracleEnPassantMates(TChessboard& position, int n, bool enPassant);

// Black to move: every reply (none onto the fixed White pieces) leaves White a mate within m moves; after d7-d5
// White may also take en passant.
bool OracleEnPassantRepliesLose(TChessboard& position, int m, bool enPassant)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        const TMove reply = moves[i];
        if ((reply.to == Square(3, 3) && position.m_board[reply.to] == WK) ||
            (reply.to == Square(4, 4) && position.m_board[reply.to] == WP))
            continue;
        TChessboard& y = CopyToNextSlot(position);
        TMove made = reply;
        const uint8_t result = MakeBlackMoveForRegister(y, &made);
        if (result == 0)
            continue;
        if (result == 255)
            return false;
        ++legal;
        bool lost = false;
        if (IsTypeMaterial(y)) {
            lost = OracleEnPassantMates(y, m, enPassant);
        } else {
            const uint16_t v = LookUpWhiteToMove(y, nullptr);
            lost = v != PRECALC_UNKNOWN && v >= 1 && v <= 2 * m - 1;
        }
        if (!lost && enPassant && position.m_board[reply.from] == BP && reply.from == reply.to + 16) {
            for (const int side : {-1, 1}) {
                const int file = FileOf(reply.to) + side;
                if (lost || file < 0 || file > 7 || y.m_board[reply.to + side] != WP)
                    continue;
                TMove capture = MakeMove(static_cast<uint8_t>(reply.to + side), static_cast<uint8_t>(reply.to + 8));
                TChessboard& z = CopyToNextSlot(y);
                if (MakeWhiteMoveForRegister(z, &capture) != 0)
                    lost = IsBlackMated(z) || (m > 1 && OracleEnPassantRepliesLose(z, m - 1, enPassant));
            }
        }
        if (!lost)
            return false;
    }
    return legal != 0;
}

// White to move mates within n moves: queen moves, and any move for the mate in one.
bool OracleEnPassantMates(TChessboard& position, int n, bool enPassant)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    for (int i = 0; i < count; ++i) {
        if (n > 1 && position.m_board[moves[i].from] != WQ)
            continue;
        TChessboard& z = CopyToNextSlot(position);
        TMove move = moves[i];
        if (MakeWhiteMoveForRegister(z, &move) == 0)
            continue;
        if (IsBlackMated(z) || (n > 1 && OracleEnPassantRepliesLose(z, n - 1, enPassant)))
            return true;
    }
    return false;
}

// The stored mates of up to three moves, and samples of the positions without one (all of them while the pawn
// stands on d7), against the brute force; some of the mates hold only through White's capture en passant by the
// fixed pawn.
TEST_F(FixedPieceGenerationTest, FixedPawnTakesEnPassant)
{
    std::filesystem::create_directories(std::filesystem::path(m_folder.Path()) / "Precalc");
    for (const auto& [text, value] : {std::pair<const char*, uint8_t>{"Q", 1}, {"QP", 1}, {"P", 0}, {"Pp", 0}}) {
        TGlobalRegister plain{std::string(text)};
        std::vector<uint8_t> bytes(plain.GetIndexCount(), value);
        bytes[0] = plain.HasPawns() ? PRECALC_HEADER_48_SQUARE_PAWNS : 0;
        WriteBytes(plain.GetFileName(PRECALC_RAW, false, false), bytes);
    }
    TGlobalRegister reg(EN_PASSANT_TYPE);
    ASSERT_TRUE(reg.IsFixedPiece());
    ASSERT_EQ(reg.CanonicalFixedPieceText(), EN_PASSANT_TYPE);
    ASSERT_EQ(GenerateFixedPiecePrecalcData(reg, TSquareList64{}), 1);
    const std::vector<uint8_t> data = ReadBytes(reg.GetFileName(PRECALC_RAW, false, false));
    ASSERT_EQ(data.size(), reg.GetIndexCount());

    TChessboard work(false);
    work.m_pSearchContext = TSearchContext::Create(&work, TStackMemory::ReservedPages);
    std::map<int, int> checked;
    int throughEnPassant = 0;
    for (uint64_t d = 0; d < data.size(); ++d) {
        const int v = data[d];
        if (!PlaceIndex(reg, d, 3, work))
            continue;
        const int bucket = v >= 1 && v <= 3 ? v : 0;
        const bool pawnOnOrigin = work.m_board[Square(3, 6)] == BP;
        if (((bucket == 3 && checked[3] >= 40) || (bucket == 0 && checked[0] >= 60)) && !pawnOnOrigin)
            continue;
        ++checked[bucket];
        if (bucket == 0) {
            EXPECT_FALSE(OracleEnPassantMates(work, 3, true)) << d;
            continue;
        }
        ASSERT_TRUE(PlaceIndex(reg, d, v, work));
        EXPECT_TRUE(OracleEnPassantMates(work, v, true)) << d;
        if (v > 1) {
            EXPECT_FALSE(OracleEnPassantMates(work, v - 1, true)) << d;
        }
        if (v > 1 && pawnOnOrigin && !OracleEnPassantMates(work, v, false))
            ++throughEnPassant;
    }
    FreeSearchContext(&work);
    EXPECT_EQ(checked.size(), 4u);
    EXPECT_GT(throughEnPassant, 0);
}

} // namespace

namespace {

// The material after a reply of the fixed-piece search settles only what it proves: no mate with a lone White minor
// piece or nothing, a mate where the short mate is there; otherwise the data decides.
TEST(FixedPieceReplyMaterial, SettlesOnlyWhatItProves)
{
    struct TCase {
        const char* fen;
        uint8_t expected;
        const char* what;
    } cases[] = {
        {"8/8/8/8/8/2k5/8/B3K3 w - - 0 1", MATERIAL_NO_MATE, "a lone bishop"},
        {"8/8/8/8/8/2k5/8/4K3 w - - 0 1", MATERIAL_NO_MATE, "a bare king"},
        {"7k/5K2/5N2/4N3/8/8/8/8 w - - 0 1", MATERIAL_MATE, "two knights with a mate in one"},
        {"k7/8/8/8/3NN3/8/8/4K3 w - - 0 1", MATERIAL_LOOK_UP, "two knights without one"},
        {"7k/5K2/5N2/4N3/8/8/8/r7 w - - 0 1", MATERIAL_MATE, "two knights against a rook, mating"},
        {"7k/5K2/5N2/4N3/8/8/8/q7 w - - 0 1", MATERIAL_MATE, "two knights against a queen, mating"},
        {"8/8/8/8/8/2k5/8/R3K3 w - - 0 1", MATERIAL_LOOK_UP, "a lone rook"},
        {"8/8/8/8/8/2k1p3/8/N3K3 w - - 0 1", MATERIAL_LOOK_UP, "a knight against a pawn"},
        {"r7/8/8/8/8/2k5/8/B3K3 w - - 0 1", MATERIAL_LOOK_UP, "a bishop against a rook, no mate in one"},
    };
    for (const TCase& c : cases) {
        TTestRoot position(c.fen);
        EXPECT_EQ(DecideFixedPieceReplyByMaterial(*position, 3), c.expected) << c.what;
    }
}

// The short mates the material rules ask: Kc6-b6 Kb8 Qh8 is a mate in two and none in one; Kb6 at once allows Qh8.
TEST(FixedPieceReplyMaterial, ShortMates)
{
    TTestRoot two("k7/8/2K5/8/8/8/8/7Q w - - 0 1");
    EXPECT_FALSE(HasWhiteMateInOneForRegister(*two));
    EXPECT_TRUE(HasWhiteMateInTwoForRegister(*two));
    TTestRoot one("k7/8/1K6/8/8/8/8/7Q w - - 0 1");
    EXPECT_TRUE(HasWhiteMateInOneForRegister(*one));
    TTestRoot none("k7/8/8/8/8/8/8/4K2Q w - - 0 1");
    EXPECT_FALSE(HasWhiteMateInTwoForRegister(*none));
}

} // namespace

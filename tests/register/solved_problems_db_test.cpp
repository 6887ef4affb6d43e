// The solved-problems register: verdicts of the map layer with pruning and the coherence error, the ".cspdb"
// and ".cpdb" files, their damaged forms and failed writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "platform/file_utils.h"
#include "register/chessboard_register.h"
#include "register/register_file_io.h"
#include "register/temporary_register.h"
#include "register_file_test_util.h"
#include "register_test_util.h"
#include "common/language_scope.h"

namespace {

// A valid position for every id (kings on e1 and e8, the id's digits in base 11 as pieces from a3 on).
TChessboard Board(uint32_t id)
{
    static constexpr uint8_t PIECES[11] = {EMPTY, WP, WN, WB, WR, WQ, BP, BN, BB, BR, BQ};
    TChessboard position = MakePosition({{4, WK}, {60, BK}});
    for (int square = 16; id != 0; ++square, id /= 11)
        position.m_board[square] = PIECES[id % 11];
    return position;
}

class SolvedProblemsDbTest : public ::testing::Test {
protected:
    // Binds a register to the root position with its files read at once.
    void Bind(TChessboardRegister<bool>& reg) { reg.SetPosition(m_root.m_board, nullptr); }

    std::string SubproblemsFile() const { return m_reg.m_sSubproblemsFileName; }
    std::string ProblemFile() const { return m_reg.m_sProblemFileName; }

    TWorkingFolder m_folder;
    TChessboard m_root = MakePosition({{4, WK}, {60, BK}, {3, WQ}, {0, WR}});
    TChessboard m_p = Board(17);
    TMove m_key = MakeMove(3, 51);
    TChessboardRegister<bool> m_reg;
};

TEST_F(SolvedProblemsDbTest, MateEntriesAnswerAndPrune)
{
    m_reg.Insert(7, m_p.m_board, true, &m_key, false);
    EXPECT_EQ(m_reg.Find(9, m_p.m_board), 1);
    EXPECT_EQ(m_reg.Find(7, m_p.m_board), 1);
    EXPECT_EQ(m_reg.Find(5, m_p.m_board), 254);
    EXPECT_EQ(m_reg.GetCount(), 1u);

    // A shorter mate supersedes the longer one.
    m_reg.Insert(5, m_p.m_board, true, &m_key, false);
    EXPECT_EQ(m_reg.GetCount(), 1u);
    EXPECT_EQ(m_reg.m_mapLayer.count(7), 0u);
    EXPECT_EQ(m_reg.Find(5, m_p.m_board), 1);

    // A mate in 9 adds nothing; no mate within 7 contradicts the stored mate in 5.
    m_reg.Insert(9, m_p.m_board, true, nullptr, false);
    EXPECT_EQ(m_reg.GetCount(), 1u);
    for (uint8_t language : {uint8_t{1}, uint8_t{0}}) {
        const TLanguageScope scope(language);
        try {
            m_reg.Insert(7, m_p.m_board, false, nullptr, false);
            ADD_FAILURE() << "no coherence error";
        } catch (const ChessException& error) {
            EXPECT_EQ(error.Message(), language == 0 ? "Sprzeczna informacja w TChessboardRegister::Insert()"
                                                     : "Incoherent information in TChessboardRegister::Insert()");
        }
    }

    // No mate: a longer proof supersedes a shorter one.
    const TChessboard q = Board(18);
    m_reg.Insert(5, q.m_board, false, nullptr, false);
    EXPECT_EQ(m_reg.Find(5, q.m_board), 0);
    EXPECT_EQ(m_reg.Find(3, q.m_board), 0);
    EXPECT_EQ(m_reg.Find(7, q.m_board), 254);
    m_reg.Insert(9, q.m_board, false, nullptr, false);
    EXPECT_EQ(m_reg.GetCount(), 2u);
    EXPECT_EQ(m_reg.Find(9, q.m_board), 0);
    EXPECT_EQ(m_reg.m_mapLayer.count(5), 1u); // still there for p, gone for q
    EXPECT_EQ(m_reg.m_mapLayer.at(5).size(), 1u);

    // Three plies are dropped while the small-plies flag is 0.
    m_reg.m_bSmallPlies = 0;
    m_reg.Insert(3, Board(19).m_board, true, nullptr, false);
    EXPECT_EQ(m_reg.Find(3, Board(19).m_board), 254);
}

TEST_F(SolvedProblemsDbTest, DefenceEntriesAnswerWithTheirMove)
{
    const TMove defence = MakeMove(60, 59);
    m_reg.InsertDefence(6, m_p.m_board, true, &defence, false); // the defence holds for 6 plies
    TMove out{};
    EXPECT_EQ(m_reg.FindDefence(4, m_p.m_board, &out), 1);
    EXPECT_TRUE(IsSameMove(out, defence));
    EXPECT_EQ(m_reg.FindDefence(8, m_p.m_board, nullptr), 254);
    EXPECT_EQ(m_reg.Find(7, m_p.m_board), 254); // mate entries do not see defence entries
    EXPECT_EQ(m_reg.GetCount(), 0u);            // and defence entries are not counted

    // Holding for 4 plies is superseded by holding for 6 (stored first, so nothing is added); failing within 10
    // plies is stored beside it; failing within 8 supersedes the 10.
    m_reg.InsertDefence(10, m_p.m_board, false, nullptr, false);
    EXPECT_EQ(m_reg.FindDefence(12, m_p.m_board, nullptr), 0);
    m_reg.InsertDefence(8, m_p.m_board, false, nullptr, false);
    EXPECT_EQ(m_reg.m_mapLayer.count(10), 0u);
    EXPECT_THROW(m_reg.InsertDefence(4, m_p.m_board, false, nullptr, false), ChessException);
}

TEST_F(SolvedProblemsDbTest, FileNamesFollowThePositionId)
{
    TChessboardId id;
    id.FromBoard(m_root.m_board);
    const std::string text = ToAlphanum6(id);
    Bind(m_reg);
    EXPECT_EQ(SubproblemsFile(), "./SolvedProblemsDB/" + text + "." + EncodeLetterCase(text) + ".cspdb");
    EXPECT_EQ(ProblemFile(), "./SolvedProblemsDB/" + text + "." + EncodeLetterCase(text) + ".cpdb");

    // With a problem the files wait for the user interface.
    TChessProblem problem;
    TChessboardRegister<bool> pending;
    pending.SetPosition(m_root.m_board, &problem);
    EXPECT_EQ(problem.m_bDatabaseLoadPending, 1);
    EXPECT_TRUE(pending.m_sSubproblemsFileName.empty());
    EXPECT_FALSE(pending.SaveSubproblems());
    pending.LoadDatabaseFiles(&problem);
    EXPECT_EQ(problem.m_bDatabaseLoadPending, 0);
    EXPECT_EQ(pending.m_sSubproblemsFileName, SubproblemsFile());
}

TEST_F(SolvedProblemsDbTest, VerdictsAndOutcomeSurviveTheProgram)
{
    Bind(m_reg);
    const TMove defence = MakeMove(60, 61);
    m_reg.Insert(5, m_p.m_board, true, &m_key, false);
    m_reg.Insert(9, Board(2).m_board, false, nullptr, false);
    m_reg.InsertDefence(4, Board(3).m_board, true, &defence, true); // saved at once
    EXPECT_EQ(ReadBytes(SubproblemsFile()).size(), 3u * SOLVED_DB_RECORD_SIZE);

    TMoveList keys;
    keys.Add(m_key);
    keys.Add(MakeMove(12, 60, KIND_QUEEN));
    ASSERT_TRUE(m_reg.RecordAllSolutions(keys, 25, 123456));
    const TMove single = MakeMove(1, 2, KIND_KNIGHT | MOVE_MARK_NODE_FILTER);
    ASSERT_TRUE(m_reg.RecordSingleSolution(&single, 25, 777));
    EXPECT_EQ(ReadBytes(ProblemFile()).size(), TSolvedProblemHeader::SIZE + 2 * 4);

    TChessboardRegister<bool> again;
    Bind(again);
    EXPECT_EQ(again.GetCount(), 2u);
    EXPECT_EQ(again.Find(5, m_p.m_board), 1);
    EXPECT_EQ(again.Find(9, Board(2).m_board), 0);
    TMove out{};
    EXPECT_EQ(again.FindDefence(4, Board(3).m_board, &out), 1);
    EXPECT_TRUE(IsSameMove(out, defence));
    EXPECT_EQ(again.m_mapLayer.at(5).begin()->second.m_move.to, m_key.to);

    const TSolvedProblemHeader& h = again.m_header;
    EXPECT_EQ(h.m_shPlies, 25);
    EXPECT_EQ(h.m_bSingleSolution, 1);
    EXPECT_EQ(h.m_bAllSolutions, 1);
    EXPECT_EQ(h.m_dwAllMs, 123456u);
    EXPECT_EQ(h.m_dwSingleMs, 777u);
    EXPECT_EQ(h.m_dwSingleMark, 984u);
    EXPECT_EQ(h.m_dwAllMark, 984u);
    EXPECT_EQ(h.m_dwHasKeyMove, 1u);
    EXPECT_EQ(h.m_byKeyKind, KIND_KNIGHT); // the marks above the kind are not stored
    EXPECT_GT(h.m_dwAllDate, 20000101u);
    EXPECT_LT(h.m_dwAllTime, 240000u);
    ASSERT_EQ(again.m_keyMoves.Size(), 2u);
    EXPECT_TRUE(IsSameMove(*again.m_keyMoves.Item(1), keys.Item(1)[0]));

    // The same key move again changes nothing; the earlier file is kept as ".BAK" at each save.
    const std::vector<uint8_t> before = ReadBytes(ProblemFile());
    EXPECT_TRUE(again.RecordSingleSolution(&single, 27, 1));
    EXPECT_EQ(ReadBytes(ProblemFile()), before);
    EXPECT_TRUE(FileExists(ProblemFile() + ".BAK"));

    // Binding the same board keeps the contents; another board and back reads the files again.
    again.m_mapLayer.clear();
    Bind(again);
    EXPECT_EQ(again.Find(5, m_p.m_board), 254);
    again.SetPosition(Board(99).m_board, nullptr);
    Bind(again);
    EXPECT_EQ(again.Find(5, m_p.m_board), 1);
}

TEST_F(SolvedProblemsDbTest, RecordLayoutIsTheStoredEntry)
{
    Bind(m_reg);
    const TMove key = MakeMove(3, 59, 0);
    m_reg.Insert(7, m_p.m_board, true, &key, true);
    const std::vector<uint8_t> bytes = ReadBytes(SubproblemsFile());
    ASSERT_EQ(bytes.size(), SOLVED_DB_RECORD_SIZE);
    EXPECT_TRUE(std::equal(m_p.m_board, m_p.m_board + 64, bytes.begin()));
    const std::vector<uint8_t> values(bytes.begin() + 64, bytes.end());
    EXPECT_EQ(values, (std::vector<uint8_t>{7, 0, 0xD8, 0x03, 3, 59, 0, 0, 1, 0, 0, 0}));
}

TEST_F(SolvedProblemsDbTest, DamagedSubproblemFilesKeepWhatCameBefore)
{
    Bind(m_reg);
    m_reg.Insert(5, Board(1).m_board, true, nullptr, false);
    m_reg.Insert(7, Board(2).m_board, true, nullptr, true);
    const std::vector<uint8_t> good = ReadBytes(SubproblemsFile());
    ASSERT_EQ(good.size(), 2u * SOLVED_DB_RECORD_SIZE);

    auto damaged = [&](size_t index, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[index] = value;
        return bytes;
    };
    struct TCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool result;
        uint32_t count;
    };
    const TCase cases[] = {
        {"cut inside the second record", std::vector<uint8_t>(good.begin(), good.end() - 5), false, 1},
        {"cut inside the first board", std::vector<uint8_t>(good.begin(), good.begin() + 30), false, 0},
        {"a result byte above 1", damaged(SOLVED_DB_RECORD_SIZE + 72, 2), false, 1},
        {"a wrong mark", damaged(SOLVED_DB_RECORD_SIZE + 66, 0), false, 1},
        {"an empty file", {}, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(SubproblemsFile(), c.bytes);
        EXPECT_EQ(m_reg.LoadSubproblems(), c.result);
        EXPECT_EQ(m_reg.GetCount(), c.count);
        EXPECT_EQ(m_reg.m_bPrune, 1);
    }

    // Entries that contradict each other: the coherence error leaves the load, the flag is set back.
    std::vector<uint8_t> contradiction = good;
    std::copy(good.begin(), good.begin() + 64, contradiction.begin() + SOLVED_DB_RECORD_SIZE); // same board
    contradiction[SOLVED_DB_RECORD_SIZE + 72] = 0; // no mate within 7 after a mate in 5
    WriteBytes(SubproblemsFile(), contradiction);
    EXPECT_THROW(m_reg.LoadSubproblems(), ChessException);
    EXPECT_EQ(m_reg.m_bPrune, 1);
    EXPECT_EQ(m_reg.GetCount(), 1u);
}

TEST_F(SolvedProblemsDbTest, DamagedProblemFilesGiveFalse)
{
    Bind(m_reg);
    ASSERT_TRUE(EnsureParentFolder(ProblemFile()));
    TSolvedProblemHeader header;
    header.m_bAllSolutions = 1;
    auto file = [&](int32_t count, int moves) {
        header.m_nKeyMoveCount = count;
        std::vector<uint8_t> bytes(TSolvedProblemHeader::SIZE);
        header.Write(bytes.data());
        for (int i = 0; i < moves; ++i)
            bytes.insert(bytes.end(), {static_cast<uint8_t>(8 + i), static_cast<uint8_t>(16 + i), 0, 0});
        return bytes;
    };
    const std::vector<uint8_t> fullHeader = file(0, 0);
    struct TCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool result;
        size_t keyMoves;
    };
    const TCase cases[] = {
        {"three moves announced, two present", file(3, 2), false, 0},
        {"an impossibly large count", file(0x7FFFFFFF, 2), false, 0},
        {"a negative count", file(-5, 0), true, 0},
        {"a short header", std::vector<uint8_t>(fullHeader.begin(), fullHeader.begin() + 47), false, 0},
        {"two moves", file(2, 2), true, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(ProblemFile(), c.bytes);
        EXPECT_EQ(m_reg.LoadProblemInfo(), c.result);
        EXPECT_EQ(m_reg.m_keyMoves.Size(), c.keyMoves);
    }
}

TEST_F(SolvedProblemsDbTest, SubproblemFileIsCutAtItsLimit)
{
    Bind(m_reg);
    for (uint32_t id = 1; id <= SOLVED_DB_MAX_RECORDS; ++id)
        m_reg.Insert(5, Board(id).m_board, true, nullptr, false);
    EXPECT_TRUE(m_reg.SaveSubproblems()); // everything fits
    EXPECT_EQ(ReadBytes(SubproblemsFile()).size(), 1048572u);

    m_reg.Insert(5, Board(SOLVED_DB_MAX_RECORDS + 1).m_board, true, nullptr, false);
    EXPECT_FALSE(m_reg.SaveSubproblems()); // one entry is left out
    EXPECT_EQ(ReadBytes(SubproblemsFile()).size(), 1048572u);
}

TEST_F(SolvedProblemsDbTest, FailingWriteLeavesTheOldFilesIntact)
{
    Bind(m_reg);
    for (uint32_t id = 1; id <= 20; ++id)
        m_reg.Insert(5, Board(id).m_board, true, nullptr, false);
    ASSERT_TRUE(EnsureParentFolder(SubproblemsFile()));
    WriteBytes(SubproblemsFile(), {'o', 'l', 'd'});
    TMoveList keys;
    for (uint8_t i = 0; i < 100; ++i)
        keys.Add(MakeMove(i % 64, (i + 1) % 64));
    {
        TFileSizeLimit limit(200);
        EXPECT_FALSE(m_reg.SaveSubproblems());
        EXPECT_FALSE(m_reg.RecordAllSolutions(keys, 13, 1));
    }
    EXPECT_EQ(ReadBytes(SubproblemsFile()), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(TWorkingFolder::Entries("SolvedProblemsDB"),
              std::vector<std::string>{SubproblemsFile().substr(std::string("./SolvedProblemsDB/").size())});
}

TEST_F(SolvedProblemsDbTest, TemporaryRegistersHaveNoFiles)
{
    TAggregatedTemporaryChessboardRegister temporary;
    temporary.SetPosition(m_root.m_board, nullptr);
    EXPECT_TRUE(temporary.m_sSubproblemsFileName.empty());
    EXPECT_FALSE(temporary.SaveSubproblems());
    EXPECT_FALSE(temporary.LoadSubproblems());
    EXPECT_FALSE(temporary.SaveProblemInfo());
    EXPECT_FALSE(temporary.RecordSingleSolution(nullptr, 13, 1));
    EXPECT_FALSE(std::filesystem::exists("SolvedProblemsDB"));
}

TEST_F(SolvedProblemsDbTest, MirrorFilesTellsWhetherCastlingWasPossible)
{
    struct TCase {
        const char* name;
        TChessboard position;
        bool result;
    };
    const TCase cases[] = {
        {"White king e1, rook h1", MakePosition({{4, WK}, {7, WR}, {62, BK}}), false},
        {"Black king d8, rook a8", MakePosition({{5, WK}, {59, BK}, {56, BR}}), false},
        {"White king f1, Black king g8", MakePosition({{5, WK}, {62, BK}}), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard position = c.position;
        ASSERT_TRUE(position.ValidatePosition(false));
        EXPECT_EQ(MirrorFiles(position), c.result);
        for (int square = 0; square < 64; ++square)
            EXPECT_EQ(position.m_board[square], c.position.m_board[8 * (square / 8) + 7 - square % 8]);
    }

    // A problem's position: its register is bound to the mirrored board and its sort indications follow.
    TChessProblem problem;
    TSortIndicationItem item;
    item.m_byFrom = Square(1, 0);
    item.m_byTo = Square(2, 2);
    problem.m_SortIndications.m_mapItems[1].push_back(item);
    item.m_byFrom = SI_ANY_SQUARE;
    problem.m_FileSortIndications.m_mapItems[0].push_back(item);
    TChessboard position = MakePosition({{5, WK}, {62, BK}, {1, WN}});
    position.m_pProblem = &problem;
    ASSERT_TRUE(position.ValidatePosition(false));
    EXPECT_TRUE(MirrorFiles(position));
    const TSortIndicationItem& mirrored = problem.m_SortIndications.m_mapItems[1][0];
    EXPECT_EQ(mirrored.m_byFrom, Square(6, 0));
    EXPECT_EQ(mirrored.m_byTo, Square(5, 2));
    EXPECT_EQ(problem.m_FileSortIndications.m_mapItems[0][0].m_byFrom, SI_ANY_SQUARE);
    EXPECT_EQ(problem.m_FileSortIndications.m_mapItems[0][0].m_byTo, Square(5, 2));
    ASSERT_TRUE(problem.m_pSolvedProblemsRegister);
    EXPECT_TRUE(std::equal(position.m_board, position.m_board + 64, problem.m_pSolvedProblemsRegister->m_rootBoard));
    EXPECT_FALSE(problem.m_pSolvedProblemsRegister->m_sSubproblemsFileName.empty());
}

} // namespace

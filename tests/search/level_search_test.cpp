// The node and reply searches of levels 1 and 2 (the analysis of Black's defence): the same verdicts and keys
// as the level-0 search, the defence bookkeeping checked against the brute-force oracle, the proof-node count
// and the sub-position records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "mate_oracle.h"
#include "register/temporary_register.h"
#include "search/level_reply_search.h"
#include "search/level_searches.h"
#include "search/node_search.h"
#include "search/search_skeleton.h"
#include "search/solve_entry.h"

namespace {

// A problem with its own register and a root position in a search context.
class TLevelBench {
public:
    TLevelBench(const char* fen, uint16_t plies, uint16_t pliesAtRoot = 0)
        : m_root(PositionFromFen(fen, {plies, pliesAtRoot != 0 ? pliesAtRoot : plies}))
    {
        m_register.m_pOwnerProblem = &m_problem;
        m_register.SetBucketCount(4096, false);
        m_register.SetCapacity(100000);
        m_saved = m_problem.m_pTemporaryRegister;
        m_problem.m_pTemporaryRegister = &m_register;
        m_root.m_pProblem = &m_problem;
        m_root.m_bySolveKind = PASS_FINAL;
        m_root.m_pSearchContext = TSearchContext::Create(&m_root);
    }
    ~TLevelBench()
    {
        FreeSearchContext(&m_root);
        m_problem.m_pTemporaryRegister = m_saved;
    }
    // The analysis of Black's defence as it sets the problem up.
    void StartDefenceAnalysis()
    {
        m_problem.m_bDefenceSearch = 1;
        m_problem.ClearSubPositions();
        m_problem.ClearKeyMoves();
        m_problem.m_nNodeCount = 0;
        m_problem.m_nDeepNodeCount = 0;
    }
    TChessProblem m_problem;
    TAggregatedTemporaryChessboardRegister m_register;
    TAggregatedTemporaryChessboardRegister* m_saved = nullptr;
    TChessboard m_root;
};

// Legal moves of the side to move (White with odd plies left), made on the next ply slot by the search's own
// make-move routines.
std::vector<TMove> LegalMoves(TChessboard& position)
{
    const bool white = (position.m_wPliesLeft & 1) != 0;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = white ? GenerateWhiteMoveList(position, moves) : GenerateBlackReplyList(position, moves);
    std::vector<TMove> legal;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        if ((white ? child.MakeWhiteMove(&move) : child.MakeBlackMove(&move, false)) != 0)
            legal.push_back(moves[i]);
    }
    return legal;
}

std::string Sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

// The White moves after which the reply search of the level answers mate.
std::string KeysAtLevel(TChessboard& root, int level)
{
    std::vector<std::string> keys;
    for (const TMove& move : LegalMoves(root)) {
        TChessboard& child = CopyToChildSlot(root);
        TMove made = move;
        child.MakeWhiteMove(&made);
        const uint8_t answer = level == 0   ? SearchReplies(child)
                               : level == 1 ? SearchRepliesAtLevel1(child)
                                            : SearchRepliesAtLevel2(child);
        if (IsMateResult(answer))
            keys.push_back(MoveToCoordinates(move));
    }
    return Sorted(keys);
}

struct TProblemRow {
    const char* m_fen;
    int m_nMoves;
    const char* m_keys; // sorted; empty: no mate
};

// Published problems (the solve tests' suite), keys confirmed by two independent solvers.
const TProblemRow PUBLISHED[] = {
    {"8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 2, "a7f2"},
    {"k3N3/P7/K6p/8/8/8/8/8 w - - 0 1", 2, "a6b6 e8c7"},
    {"k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 2, "d7d8q d7d8r"},
    {"7n/8/Q7/8/8/1k6/2N5/R3K3 w Q - 0 1", 2, "e1c1 e1d2"},
    {"8/5P1k/5K2/8/8/8/8/8 w - - 0 1", 2, "f7f8r"},
    {"5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 3, "f8e7"},
    {"8/2Pp4/8/N1P5/4p3/P1k5/8/R3K3 w Q - 0 1", 3, "e1c1"},
    {"k7/P7/K7/5p2/8/7B/4p1P1/8 w - - 0 1", 3, ""},
    {"r3k2r/2PR1N2/1b1p1K2/1pQ2b1B/8/8/8/8 w kq - 0 1", 3, "c5d6 c7c8q c7c8r"},
    {"4Rr2/3KP1Pk/5Pr1/5p2/4QqB1/8/8/8 w - - 0 1", 3, "e7f8n"},
    {"8/3P1kPp/3Q2pK/b3pp2/2R4b/2b4r/6p1/5N2 w - - 0 1", 3, "d6f8 g7g8b g7g8q"},
    {"5k2/7R/8/Pn6/8/8/8/R3K3 w Q - 0 1", 4, "e1c1"},
    {"8/4PPrk/4P2p/6pK/8/8/8/8 w - - 0 1", 4, "e7e8q e7e8r"},
};

TEST(LevelSearchTest, LevelsGiveTheVerdictsAndKeysOfLevelZero)
{
    for (const bool analysis : {false, true}) {
        for (const TProblemRow& row : PUBLISHED) {
            const uint16_t plies = static_cast<uint16_t>(2 * row.m_nMoves - 1);
            const uint8_t expected = *row.m_keys != 0 ? NR_MATE : NR_NO_MATE;
            TLevelBench bench(row.m_fen, plies);
            if (analysis)
                bench.StartDefenceAnalysis();
            EXPECT_EQ(SearchMateNode(bench.m_root, 1), expected) << row.m_fen;
            EXPECT_EQ(SearchMateNodeLevel1(bench.m_root, 1), expected) << row.m_fen;
            EXPECT_EQ(SearchMateNodeLevel2(bench.m_root, 0), expected) << row.m_fen;
            EXPECT_EQ(KeysAtLevel(bench.m_root, 0), row.m_keys) << row.m_fen;
            EXPECT_EQ(KeysAtLevel(bench.m_root, 2), row.m_keys) << row.m_fen;
            // Level 1 below the collecting ply: the first refutation ends the call, nothing is marked as best.
            EXPECT_EQ(KeysAtLevel(bench.m_root, 1), row.m_keys) << row.m_fen;
        }
    }
}

struct TDefenceRecord {
    std::vector<std::string> m_refutations; // flag clear
    std::vector<std::string> m_best;        // flag set
    std::vector<std::string> m_reported;    // through the callback
};
std::vector<std::string>* ReportedRefutations = nullptr;

// Runs the level-1 reply search at the collecting ply on the position after White's move (as the analysis of
// Black's defence does) and reads what it recorded.
TDefenceRecord AnalyseDefence(TLevelBench& bench, const TMove& whiteMove, uint8_t* answer, TChessboard** after)
{
    bench.StartDefenceAnalysis();
    TDefenceRecord record;
    ReportedRefutations = &record.m_reported;
    bench.m_problem.m_pfnRefutationFound = [](uint32_t move, const wchar_t*, uint32_t, const wchar_t*) {
        ReportedRefutations->push_back(MoveToCoordinates(WordToMove(move)));
    };
    TChessboard& child = CopyToChildSlot(bench.m_root);
    TMove made = whiteMove;
    EXPECT_NE(child.MakeWhiteMove(&made), 0);
    SetCollectingPly(child, child.m_wPliesLeft);
    *answer = SearchRepliesAtLevel1(child);
    *after = &child;
    const TChessProblem& problem = bench.m_problem;
    for (size_t i = 0; i < problem.m_vMarkedMoves.size(); ++i) {
        const bool flag = i < problem.m_vMarkedMoveFlags.size() && problem.m_vMarkedMoveFlags[i];
        (flag ? record.m_best : record.m_refutations).push_back(MoveToCoordinates(problem.m_vMarkedMoves[i]));
    }
    ReportedRefutations = nullptr;
    return record;
}

// The replies after which White has no mate in the moves left (brute force); *legal counts the legal replies.
std::vector<std::string> OracleRefutations(TChessboard& afterWhite, int movesLeft, int* legal = nullptr)
{
    int legalCount = 0;
    std::vector<std::string> refutations;
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    const int count = afterWhite.GenerateAllMoves(replies);
    for (int i = 0; i < count; ++i) {
        TChessboard slot = afterWhite; // a copy in the same context: the oracle plays below it
        TChessboard* child = ChildSlot(afterWhite);
        *child = afterWhite;
        child->m_pParent = &afterWhite;
        TMove reply = replies[i];
        if (child->MakeBlackMoveForReplay(&reply, false) == 0)
            continue;
        ++legalCount;
        if (!mate_oracle::WhiteMatesIn(*child, movesLeft))
            refutations.push_back(MoveToCoordinates(replies[i]));
        (void)slot;
    }
    if (legal != nullptr)
        *legal = legalCount;
    return refutations;
}

TEST(LevelSearchTest, EveryRefutationIsRecordedAndReported)
{
    // Mate in 3 with the key f8e7; after the other White moves the refutations are those the oracle finds.
    const char* fen = "5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1";
    int checked = 0;
    TLevelBench probe(fen, 5);
    for (const TMove& move : LegalMoves(probe.m_root)) {
        if (MoveToCoordinates(move) == "f8e7" || ++checked > 8)
            continue;
        TLevelBench bench(fen, 5);
        uint8_t answer = 0;
        TChessboard* after = nullptr;
        const TDefenceRecord record = AnalyseDefence(bench, move, &answer, &after);
        int legal = 0;
        const std::string expected = Sorted(OracleRefutations(*after, 2, &legal));
        if (legal == 0) {
            // Stalemate: no reply to record, and no mate.
            EXPECT_EQ(answer, NR_NO_MATE);
            EXPECT_TRUE(bench.m_problem.m_vMarkedMoves.empty());
            continue;
        }
        ASSERT_NE(expected, "") << MoveToCoordinates(move);
        EXPECT_EQ(answer, NR_NO_MATE) << MoveToCoordinates(move);
        // Every refutation, not only the first, and each once through the callback; no best defence.
        EXPECT_EQ(Sorted(record.m_refutations), expected) << MoveToCoordinates(move);
        EXPECT_EQ(Sorted(record.m_reported), expected) << MoveToCoordinates(move);
        EXPECT_TRUE(record.m_best.empty()) << MoveToCoordinates(move);
        EXPECT_TRUE(bench.m_problem.m_mapDefenceMoveNodes.empty());
    }
    EXPECT_GT(checked, 0);
}

TEST(LevelSearchTest, BestDefenceIsMarkedWhenEveryReplyLoses)
{
    const char* fen = "5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1";
    TLevelBench bench(fen, 5);
    uint8_t answer = 0;
    TChessboard* after = nullptr;
    const TDefenceRecord record = AnalyseDefence(bench, MakeMove(Square(5, 7), Square(4, 6)), &answer, &after);
    ASSERT_EQ(Sorted(OracleRefutations(*after, 2)), "");
    EXPECT_EQ(answer, NR_MATE);
    EXPECT_TRUE(record.m_refutations.empty());
    EXPECT_TRUE(record.m_reported.empty());
    ASSERT_EQ(record.m_best.size(), 1u);
    // The best defence is a legal reply, and the one with the largest effort recorded in the node-count map.
    const std::vector<TMove> replies = LegalMoves(*after);
    std::vector<std::string> replyTexts;
    for (const TMove& reply : replies)
        replyTexts.push_back(MoveToCoordinates(reply));
    EXPECT_NE(std::find(replyTexts.begin(), replyTexts.end(), record.m_best[0]), replyTexts.end());
    const auto& nodes = bench.m_problem.m_mapDefenceMoveNodes;
    ASSERT_FALSE(nodes.empty());
    uint64_t most = 0;
    for (const auto& [move, count] : nodes)
        most = std::max(most, count);
    EXPECT_GT(most, 0u);

    // A second analysis searches the marked best defence again and marks one best defence again.
    SetCollectingPly(*after, after->m_wPliesLeft);
    bench.m_problem.m_mapDefenceMoveNodes.clear();
    EXPECT_EQ(SearchRepliesAtLevel1(*after), NR_MATE);
    size_t flagged = 0;
    for (size_t i = 0; i < bench.m_problem.m_vMarkedMoveFlags.size(); ++i)
        flagged += bench.m_problem.m_vMarkedMoveFlags[i] ? 1 : 0;
    EXPECT_EQ(flagged, 1u);
}

TEST(LevelSearchTest, ListedRefutationsAreSkippedAtTheCollectingPly)
{
    // After a non-key move, a refutation already listed is not searched again (and not reported again).
    const char* fen = "k3N3/P7/K6p/8/8/8/8/8 w - - 0 1";
    TLevelBench bench(fen, 3);
    const TMove weak = MakeMove(Square(4, 7), Square(3, 5)); // Ne8-d6
    uint8_t answer = 0;
    TChessboard* after = nullptr;
    TDefenceRecord first = AnalyseDefence(bench, weak, &answer, &after);
    ASSERT_EQ(answer, NR_NO_MATE);
    ASSERT_FALSE(first.m_refutations.empty());
    std::vector<std::string> reported;
    ReportedRefutations = &reported;
    SetCollectingPly(*after, after->m_wPliesLeft);
    EXPECT_EQ(SearchRepliesAtLevel1(*after), NR_NO_MATE);
    ReportedRefutations = nullptr;
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(bench.m_problem.m_vMarkedMoves.size(), first.m_refutations.size());
}

TEST(LevelSearchTest, MatedNodesAreRecordedAndAnsweredFromTheRegister)
{
    // A deep problem (11 plies at the root) so that nodes with 3 plies left are stored; mate in 2 from here.
    TLevelBench bench("8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, 11);
    bench.StartDefenceAnalysis();
    ASSERT_EQ(SearchMateNodeLevel2(bench.m_root, 1), NR_MATE);
    const uint64_t proof = bench.m_problem.m_nDeepNodeCount.load();
    ASSERT_GT(proof, 0u);
    // Recorded under the key 0 with the nodes of the search (the moves tried before the mate taken off).
    const auto& map = bench.m_problem.m_mapSubPositions;
    ASSERT_EQ(map.count(0), 1u);
    std::array<uint8_t, 64> board;
    std::copy(bench.m_root.m_board, bench.m_root.m_board + 64, board.begin());
    ASSERT_EQ(map.at(0).count(board), 1u);
    EXPECT_EQ(map.at(0).at(board), proof);

    // Probed again: the register answers, and the recorded nodes are counted once more in both counters.
    const uint64_t nodes = bench.m_problem.m_nNodeCount.load();
    EXPECT_EQ(SearchMateNodeLevel2(bench.m_root, 1), NR_MATE);
    EXPECT_EQ(bench.m_problem.m_nDeepNodeCount.load(), 2 * proof);
    EXPECT_EQ(bench.m_problem.m_nNodeCount.load(), nodes + proof);

    // A register answer for a position the analysis has not searched is dropped: the node is searched again
    // (and recorded again).
    bench.m_problem.ClearSubPositions();
    EXPECT_EQ(SearchMateNodeLevel2(bench.m_root, 1), NR_MATE);
    EXPECT_EQ(bench.m_problem.m_mapSubPositions.count(0), 1u);

    // The sub-position lookup under another key misses.
    EXPECT_TRUE(FindSubPosition(bench.m_problem, bench.m_root, 0, 0));
    EXPECT_FALSE(FindSubPosition(bench.m_problem, bench.m_root, 0x4, 0));
}

TEST(LevelSearchTest, MatingNodeKeepsOnlyTheSubtreeOfItsMatingMove)
{
    // Mate in 3 (key f8e7, not the first move tried): after the rewind the proof nodes are those counted below
    // the mating move alone; the node's own count and the moves tried before are taken off.
    const char* fen = "5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1";
    TLevelBench bench(fen, 5);
    bench.StartDefenceAnalysis();
    ASSERT_EQ(SearchMateNodeLevel2(bench.m_root, 1), NR_MATE);
    const uint64_t afterNode = bench.m_problem.m_nDeepNodeCount.load();
    EXPECT_GT(bench.m_problem.m_nNodeCount.load(), afterNode);

    TLevelBench alone(fen, 5);
    alone.StartDefenceAnalysis();
    TChessboard& child = CopyToChildSlot(alone.m_root);
    TMove key = MakeMove(Square(5, 7), Square(4, 6));
    ASSERT_NE(child.MakeWhiteMove(&key), 0);
    ASSERT_EQ(SearchRepliesAtLevel2(child), NR_MATE);
    EXPECT_EQ(alone.m_problem.m_nDeepNodeCount.load(), afterNode);
}

TEST(LevelSearchTest, ShallowNodesCountProofNodes)
{
    // One ply left: both counters rise by one and the answer is the mate-in-one test.
    TLevelBench bench("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
    bench.StartDefenceAnalysis();
    EXPECT_EQ(SearchMateNodeLevel2(bench.m_root, 1), NR_MATE);
    EXPECT_EQ(bench.m_problem.m_nDeepNodeCount.load(), 1u);
    EXPECT_EQ(bench.m_problem.m_nNodeCount.load(), 1u);
    // The level-0 search counts no proof nodes.
    EXPECT_EQ(SearchMateNode(bench.m_root, 1), NR_MATE);
    EXPECT_EQ(bench.m_problem.m_nDeepNodeCount.load(), 1u);
}

TEST(LevelSearchTest, QuickerMateOfTheLevelsPutsTheCountersBack)
{
    // Mate in one with 5 plies left: found at depth 1; neither counter keeps what the deepening counted.
    for (const uint8_t bounded : {uint8_t{0}, uint8_t{1}}) {
        TLevelBench bench("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 5);
        bench.StartDefenceAnalysis();
        bench.m_problem.m_bLookForQuickerMate = bounded;
        EXPECT_TRUE(LookForQuickerMateLevel2(bench.m_root));
        EXPECT_EQ(bench.m_problem.m_nDeepNodeCount.load(), 0u);
        EXPECT_EQ(bench.m_problem.m_nNodeCount.load(), 0u);
        EXPECT_EQ(bench.m_root.m_wPliesLeft, 5);
        EXPECT_EQ(StateOf(bench.m_root).m_byQuickerMateNesting, 0);
        EXPECT_TRUE(LookForQuickerMateLevel1(bench.m_root));
    }
    // No mate at all: false.
    TLevelBench none("k7/P7/K7/5p2/8/7B/4p1P1/8 w - - 0 1", 5);
    EXPECT_FALSE(LookForQuickerMateLevel2(none.m_root));
}

TEST(DefenceEffortListTest, BestDefenceRule)
{
    struct TCase {
        const char* m_name;
        std::vector<TDefenceEffort> m_entries;
        int m_nChosen; // index, -1 none
    };
    const TMove a = MakeMove(8, 16), b = MakeMove(9, 17), c = MakeMove(10, 18);
    const TCase cases[] = {
        {"most nodes wins", {{a, 5, 1, 0}, {b, 90, 1, 0}, {c, 40, 1, 0}}, 1},
        {"quick replies give way to the first slow one", {{a, 500, 1, 1}, {b, 600, 1, 1}, {c, 40, 1, 0}}, 2},
        {"all quick: the first", {{a, 7, 1, 1}, {b, 600, 1, 1}}, 0},
        {"cheap best yields to a much longer reply", {{a, 3, 10, 0}, {b, 30, 10, 0}, {c, 20, 900, 0}}, 2},
        {"no nodes: nothing marked", {{a, 0, 1, 0}}, -1},
    };
    for (const TCase& test : cases) {
        TChessProblem problem;
        {
            TDefenceEffortList list(&problem);
            for (const TDefenceEffort& entry : test.m_entries)
                list.Add(entry);
        }
        if (test.m_nChosen < 0) {
            EXPECT_TRUE(problem.m_vMarkedMoves.empty()) << test.m_name;
            continue;
        }
        ASSERT_EQ(problem.m_vMarkedMoves.size(), 1u) << test.m_name;
        EXPECT_TRUE(IsSameMove(problem.m_vMarkedMoves[0], test.m_entries[test.m_nChosen].m_move)) << test.m_name;
        EXPECT_TRUE(problem.m_vMarkedMoveFlags[0]) << test.m_name;
    }
    // With a refutation listed, the list marks nothing.
    TChessProblem problem;
    problem.SetMoveFlag(a, false);
    {
        TDefenceEffortList list(&problem);
        list.Add({b, 50, 1, 0});
    }
    EXPECT_EQ(problem.m_vMarkedMoves.size(), 1u);
    EXPECT_TRUE(problem.m_mapDefenceMoveNodes.empty());
}

} // namespace

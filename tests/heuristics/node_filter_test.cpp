// The node candidate filter: its frame and outcome (nesting depth, settled node, the SH_SKIPWORSTWHITEMOVES cut),
// the endgame-data gates, the set-up, the choice of pass, the trial pass with its promotion pre-check, and the
// material-specific ending patterns it asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "core/problem/chess_problem.h"
#include "heuristics/node_filter.h"
#include "heuristics/sweeping_rook.h"
#include "problems/sort_indications.h"

namespace {

TMove M(const char* from, const char* to, uint8_t kind = 0) { return MakeMove(Sq(from), Sq(to), kind); }

std::string Name(const TMove& m)
{
    return std::string{char('a' + FileOf(m.from)), char('1' + RankOf(m.from)), char('a' + FileOf(m.to)),
                       char('1' + RankOf(m.to))};
}
std::vector<std::string> Names(const TMove* moves, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Name(moves[i]));
    return names;
}
uint8_t Score(const TMove& m) { return static_cast<uint8_t>(m.extra); }

// Plays a move of the side to move on the position's next stack slot by the chess rules alone.
TChessboard& Play(TChessboard& position, TMove move)
{
    TChessboard* child = ChildSlot(position);
    *child = position;
    child->m_pParent = &position;
    const uint8_t made = position.IsWhiteToMove() ? child->MakeWhiteMoveForReplay(&move)
                                                  : child->MakeBlackMoveForReplay(&move, false);
    EXPECT_NE(0, made) << Name(move);
    return *child;
}

// Hands the filter other services for the time of a test.
class TServicesScope {
public:
    explicit TServicesScope(const TNodeFilterServices& services) : m_saved(NodeFilterServices())
    {
        SetNodeFilterServices(services);
    }
    ~TServicesScope() { SetNodeFilterServices(m_saved); }

private:
    TNodeFilterServices m_saved;
};

// A trial by table: the verdict of each candidate by name (a missing name: illegal), with the mate and check flags.
struct TFakeVerdict {
    uint16_t m_wVerdict;
    bool m_bCheck = false;
    bool m_bMate = false;
};
std::map<std::string, TFakeVerdict>* g_verdicts = nullptr;
uint16_t FakeTrial(TChessboard&, TCandidateTrial& trial, bool, bool, bool)
{
    const auto found = g_verdicts->find(Name(trial.m_move));
    if (found == g_verdicts->end())
        return TRIAL_ILLEGAL;
    trial.m_bCheck = found->second.m_bCheck;
    trial.m_bMate = found->second.m_bMate;
    trial.m_cKingReplies = static_cast<uint8_t>(found->second.m_wVerdict); // every reply a king move
    return found->second.m_wVerdict;
}

struct TFilterRun {
    int m_nResult;
    int m_nSettled;
    uint8_t m_byMarked;
    std::vector<TMove> m_moves;
};
TFilterRun RunFilter(TChessboard& position, std::vector<TMove> moves, uint8_t shallow = 0)
{
    int settled = -1;
    uint8_t marked = 99;
    const uint8_t depth = GetFilterNestingDepth();
    uint8_t board[64];
    std::memcpy(board, position.m_board, 64);
    const int result = FilterWhiteCandidates(&position, static_cast<int>(moves.size()), moves.data(), &settled,
                                             &marked, shallow, nullptr);
    EXPECT_EQ(depth, GetFilterNestingDepth());
    EXPECT_EQ(0, std::memcmp(board, position.m_board, 64));
    return {result, settled, marked, moves};
}

// ---- Frame and outcome ---------------------------------------------------------------------------------------

TEST(NodeFilter, SkipWorstCutTable)
{
    TChessboard position = PositionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const std::pair<int, int> cases[] = {{0, 0}, {24, 24}, {25, 25}, {26, 25}, {30, 25}, {31, 25}, {40, 32}, {100, 80}};
    for (const auto& [kept, expected] : cases) {
        position.m_dwSpecialHeuristics = 0;
        EXPECT_EQ(kept, CutWorstWhiteMoves(position, kept));
        position.m_dwSpecialHeuristics = SH_SKIPWORSTWHITEMOVES;
        EXPECT_EQ(expected, CutWorstWhiteMoves(position, kept)) << kept;
    }
}

// A lone queen against the cornered king goes to the trial pass: the mate first, then Qe6, whose only reply Kb8 is
// mated by the trial's probe (both marked, score 0), the stalemating move at 254 but kept, the illegal king step at
// 255 behind the kept count.
TEST(NodeFilter, TrialPassScoresAndOrdersCandidates)
{
    TTestRoot root("k7/3Q4/1K6/8/8/8/8/8 w - - 0 1");
    const TFilterRun run = RunFilter(*root, {M("b6", "b7"), M("d7", "c7"), M("d7", "e6"), M("d7", "d8")});
    EXPECT_EQ(1, GetFilterTrialByte());
    EXPECT_EQ(3, run.m_nResult);
    EXPECT_EQ(0, run.m_nSettled);
    EXPECT_EQ((std::vector<std::string>{"d7d8", "d7e6", "d7c7", "b6b7"}), Names(run.m_moves.data(), 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 254, 255}),
              (std::vector<uint8_t>{Score(run.m_moves[0]), Score(run.m_moves[1]), Score(run.m_moves[2]),
                                    Score(run.m_moves[3])}));
    EXPECT_EQ(2, run.m_byMarked);
    EXPECT_NE(0, run.m_moves[0].kind & MOVE_MARK_NODE_FILTER);
    EXPECT_NE(0, run.m_moves[1].kind & MOVE_MARK_NODE_FILTER);
    EXPECT_EQ(0, run.m_moves[2].kind & MOVE_MARK_NODE_FILTER);
}

TEST(NodeFilter, EmptyAndAllIllegalLists)
{
    TTestRoot root("k7/3Q4/1K6/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(0, RunFilter(*root, {}).m_nResult);
    const TFilterRun run = RunFilter(*root, {M("b6", "b7"), M("b6", "a7")});
    EXPECT_EQ(0, run.m_nResult);
    EXPECT_EQ(255, Score(run.m_moves[0]));
    EXPECT_EQ(255, Score(run.m_moves[1]));
    // The static pass (SH_CAPTUREKNIGHT leans to it) scores illegal moves 127 and keeps none of them.
    root->m_dwSpecialHeuristics = SH_CAPTUREKNIGHT;
    EXPECT_EQ(0, RunFilter(*root, {}).m_nResult);
    const TFilterRun statics = RunFilter(*root, {M("b6", "b7"), M("d7", "e6"), M("b6", "a7")});
    EXPECT_EQ(0, GetFilterTrialByte());
    EXPECT_EQ(1, statics.m_nResult);
    EXPECT_EQ("d7e6", Name(statics.m_moves[0]));
    EXPECT_EQ(127, Score(statics.m_moves[1]));
}

// With several candidates at score 0 the mating one goes first; a stalemating candidate scores 254 unless Black
// plays under a square-colour restriction with SH_ONECOLORPLAYPOSSIBLE.
TEST(NodeFilter, TrialWrapUpRules)
{
    std::map<std::string, TFakeVerdict> verdicts{{"d7e6", {0, true, false}},
                                                 {"d7c6", {0, true, false}},
                                                 {"d7d8", {0, true, true}},
                                                 {"d7c7", {0, false, false}},
                                                 {"d7h3", {3}}};
    g_verdicts = &verdicts;
    TNodeFilterServices services = NodeFilterServices();
    services.pfnTryCandidateMove = &FakeTrial;
    TServicesScope scope(services);

    TTestRoot root("k7/3Q4/1K6/8/8/8/8/8 w - - 0 1");
    TFilterRun run = RunFilter(*root, {M("d7", "h3"), M("d7", "e6"), M("d7", "c6"), M("d7", "d8"), M("d7", "c7")});
    EXPECT_EQ(5, run.m_nResult);
    EXPECT_EQ("d7d8", Name(run.m_moves[0]));
    EXPECT_EQ(0, Score(run.m_moves[1]));
    EXPECT_EQ(20, Score(run.m_moves[3])); // three king replies: 4 x 3 + 8
    EXPECT_EQ("d7c7", Name(run.m_moves[4]));
    EXPECT_EQ(254, Score(run.m_moves[4]));
    EXPECT_EQ(3, run.m_byMarked);

    // Below the root SH_FINDFORCEDMATE keeps the node in the trial pass whatever the restriction.
    TTestRoot deeper("k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", TPlies{39, 41});
    deeper->m_dwSpecialHeuristics = SH_FINDFORCEDMATE;
    EXPECT_EQ(254, Score(RunFilter(*deeper, {M("d7", "c7")}).m_moves[0]));
    deeper->m_dwSpecialHeuristics = SH_FINDFORCEDMATE | SH_ONECOLORPLAYPOSSIBLE;
    deeper->m_byRestrictionMode = 1;
    EXPECT_EQ(0, Score(RunFilter(*deeper, {M("d7", "c7")}).m_moves[0]));
    EXPECT_EQ(1, GetFilterTrialByte());
    g_verdicts = nullptr;
}

// At the root a move of the key figure off its diagonal to the Black king scores 127 and stays counted; below the
// root it is discarded at 255.
TEST(NodeFilter, KeyFigureLineTest)
{
    for (const bool atRoot : {true, false}) {
        TTestRoot root("7k/6p1/8/8/8/2B5/8/K7 w - - 0 1", atRoot ? TPlies{41, 41} : TPlies{39, 41});
        root->m_dwSpecialHeuristics = SH_KEYWHITEFIGURE;
        root->m_pSearchContext->m_state.m_byKeyFigureSquare = Sq("c3");
        root->m_pSearchContext->m_state.m_bKeyFigureStraightLine = 0;
        const TFilterRun run = RunFilter(*root, {M("c3", "b4"), M("c3", "e5"), M("a1", "b1")});
        EXPECT_EQ(atRoot ? 3 : 2, run.m_nResult) << atRoot;
        EXPECT_EQ("c3b4", Name(run.m_moves[2]));
        EXPECT_EQ(atRoot ? 127 : 255, Score(run.m_moves[2]));
    }
}

// At the root with few officers, a trial pass whose scores barely differ hands the node to the static pass.
TEST(NodeFilter, TrialPassHandsOverToStaticPass)
{
    TTestRoot root("7k/8/8/8/8/8/8/1Q2K3 w - - 0 1");
    TMove list[TChessboard::MAX_GENERATED_MOVES];
    const int n = root->GenerateAllMovesOf(true, list);
    ASSERT_GE(n, 16);
    std::map<std::string, TFakeVerdict> verdicts;
    for (int i = 0; i < n; ++i)
        verdicts[Name(list[i])] = {Name(list[i]) == "e1d2" ? uint16_t{4} : uint16_t{5}};
    g_verdicts = &verdicts;
    TNodeFilterServices services = NodeFilterServices();
    services.pfnTryCandidateMove = &FakeTrial;
    TServicesScope scope(services);

    const TFilterRun run = RunFilter(*root, std::vector<TMove>(list, list + n));
    EXPECT_EQ(0, GetFilterTrialByte());
    EXPECT_EQ(n, run.m_nResult);
    // The static pass has scored the list: its signed scores ascend.
    for (int i = 1; i < n; ++i)
        EXPECT_LE(run.m_moves[i - 1].extra, run.m_moves[i].extra) << i;

    // Below the root the trial pass keeps its order.
    TTestRoot deeper("7k/8/8/8/8/8/8/1Q2K3 w - - 0 1", TPlies{39, 41});
    const TFilterRun kept = RunFilter(*deeper, std::vector<TMove>(list, list + n));
    EXPECT_EQ(1, GetFilterTrialByte());
    EXPECT_EQ("e1d2", Name(kept.m_moves[0]));
    EXPECT_EQ(24, Score(kept.m_moves[0])); // four king replies: 4 x 4 + 8; five: 4 x 4 + 1 + 8
    EXPECT_EQ(25, Score(kept.m_moves[1]));
    g_verdicts = nullptr;
}

TEST(NodeFilter, SkipWorstCutsTheStaticPass)
{
    TTestRoot root("6k1/8/8/8/8/3Q4/8/R3K2R w - - 0 1");
    root->m_dwSpecialHeuristics = SH_SKIPWORSTWHITEMOVES | SH_CAPTUREKNIGHT;
    TMove list[TChessboard::MAX_GENERATED_MOVES];
    const int n = root->GenerateAllMovesOf(true, list);
    ASSERT_GE(n, 40);
    EXPECT_EQ(std::max(25, 4 * n / 5), RunFilter(*root, std::vector<TMove>(list, list + n)).m_nResult);
}

// ---- Endgame data ----------------------------------------------------------------------------------------------

TTablebaseAnswer* g_answer = nullptr;
TPrecalculatedData g_precalculated = TPrecalculatedData::None;
int g_tablebaseAsked = 0;
bool FakeAnswer(const TChessboard&, TTablebaseAnswer& answer)
{
    ++g_tablebaseAsked;
    if (g_answer == nullptr)
        return false;
    answer = *g_answer;
    return true;
}
TPrecalculatedData FakePrecalculated(const TChessboard&) { return g_precalculated; }

class EndgameData : public ::testing::Test {
protected:
    void SetUp() override
    {
        TNodeFilterServices services = NodeFilterServices();
        services.pfnFindTablebaseAnswer = &FakeAnswer;
        services.pfnFindPrecalculatedData = &FakePrecalculated;
        m_scope = std::make_unique<TServicesScope>(services);
        g_answer = nullptr;
        g_precalculated = TPrecalculatedData::None;
        g_tablebaseAsked = 0;
    }
    void TearDown() override
    {
        m_scope.reset();
        g_answer = nullptr;
    }
    std::unique_ptr<TServicesScope> m_scope;
};

// A tablebase answer with a mate within the plies left settles the node: the winning moves stay, the mates first,
// and the nesting depth is restored on the early exit.
TEST_F(EndgameData, TablebaseMateSettlesTheNode)
{
    TTablebaseAnswer answer;
    answer.m_nCount = 4;
    answer.m_moves[0] = {M("d7", "e6"), 0x7FFF, 12};
    answer.m_moves[1] = {M("d7", "d8"), 1, 4};
    answer.m_moves[2] = {M("d7", "c7"), 0, 40};
    answer.m_moves[3] = {M("h1", "h8"), 1, 4}; // names no candidate
    g_answer = &answer;
    TTestRoot root("k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", TPlies{15, 15});
    const TFilterRun run = RunFilter(*root, {M("d7", "c7"), M("d7", "e6"), M("d7", "d8")});
    EXPECT_EQ(1, run.m_nSettled);
    EXPECT_EQ(2, run.m_nResult);
    EXPECT_EQ((std::vector<std::string>{"d7d8", "d7e6"}), Names(run.m_moves.data(), 2));
}

// Mates later than the plies left keep only the wins of unknown distance and settle nothing; a malformed answer
// (negative count) and a missing one change nothing.
TEST_F(EndgameData, AnswersThatProveNothing)
{
    TTablebaseAnswer answer;
    answer.m_nCount = 2;
    answer.m_moves[0] = {M("d7", "e6"), 0x7FFF, 12};
    answer.m_moves[1] = {M("d7", "d8"), 41, 4};
    g_answer = &answer;
    TTestRoot root("k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", TPlies{15, 15});
    TNodeFilterState state;
    std::vector<TMove> moves{M("d7", "c7"), M("d7", "e6"), M("d7", "d8")};
    int count = 3, settled = 0;
    EXPECT_FALSE(RunEndgameDataStage(*root, state, count, moves.data(), &settled));
    EXPECT_EQ(1, count);
    EXPECT_EQ("d7e6", Name(moves[0]));
    EXPECT_EQ(1, state.m_bTablebaseScored);
    EXPECT_EQ(12, state.m_byTablebaseScores[0]);

    answer.m_nCount = -1;
    count = 3;
    state = TNodeFilterState{};
    EXPECT_FALSE(RunEndgameDataStage(*root, state, count, moves.data(), &settled));
    EXPECT_EQ(3, count);
    EXPECT_EQ(0, state.m_bTablebaseScored);
    EXPECT_EQ(0, settled);
}

// The gates: eight men leave the flag as inherited; the precalculated data in memory or on disk sets it, none (or
// kings alone) clears it and asks the tablebase. Below 2 x moves played + 13 plies the stage does nothing, so at the
// root 11 and 12 plies never reach the disk rule of those depths.
TEST_F(EndgameData, PrecalculatedDataGates)
{
    constexpr int16_t FLAG = 0x800;
    struct TCase {
        const char* fen;
        int plies;
        TPrecalculatedData data;
        bool flagBefore;
        bool flagAfter;
        int asked;
    };
    const TCase cases[] = {
        {"k7/pppp4/8/1K6/8/8/8/QQ6 w - - 0 1", 15, TPrecalculatedData::InMemory, true, true, 0},
        {"k7/pppp4/8/1K6/8/8/8/QQ6 w - - 0 1", 15, TPrecalculatedData::InMemory, false, false, 0},
        {"k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", 13, TPrecalculatedData::InMemory, false, true, 0},
        {"k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", 13, TPrecalculatedData::OnDisk, false, true, 0},
        {"k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", 13, TPrecalculatedData::None, true, false, 1},
        {"k7/8/1K6/8/8/8/8/8 w - - 0 1", 13, TPrecalculatedData::InMemory, true, false, 1},
        {"k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", 12, TPrecalculatedData::OnDisk, true, true, 0},
        {"k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", 11, TPrecalculatedData::InMemory, false, false, 0},
        {"k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", 9, TPrecalculatedData::InMemory, false, false, 0},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen, TPlies{c.plies, c.plies});
        root->m_shSetupFlags = c.flagBefore ? FLAG : 0;
        g_precalculated = c.data;
        g_tablebaseAsked = 0;
        TNodeFilterState state;
        TMove moves[1];
        int count = 0, settled = 0;
        RunEndgameDataStage(*root, state, count, moves, &settled);
        EXPECT_EQ(c.flagAfter, (root->m_shSetupFlags & FLAG) != 0) << c.fen << " " << c.plies;
        EXPECT_EQ(c.asked, g_tablebaseAsked) << c.fen << " " << c.plies;
    }
}

// ---- Queen rescue and the forced-promotion mark ----------------------------------------------------------------

TEST(NodeFilterStages, QueenRescueSwitchAfterPromotion)
{
    TTestRoot root("8/P7/8/8/4k3/8/8/4K3 w - - 0 1");
    TChessboard& promoted = Play(*root, M("a7", "a8", KIND_QUEEN));
    TChessboard& node = Play(promoted, M("e4", "d4"));
    ApplyQueenRescueSwitch(node);
    EXPECT_NE(0u, node.m_dwSpecialHeuristics & SH_SAVEQUEENROOK);

    // A Black rook that can take the new queen keeps the switch off.
    TTestRoot other("1r6/P7/8/8/4k3/8/8/4K3 w - - 0 1");
    TChessboard& node3 = Play(Play(*other, M("a7", "a8", KIND_QUEEN)), M("e4", "d4"));
    ApplyQueenRescueSwitch(node3);
    EXPECT_EQ(0u, node3.m_dwSpecialHeuristics & SH_SAVEQUEENROOK);
}

// After a White capture with few pieces left and no White pawn, Black to move: the position is marked; after a
// quiet move it is not.
TEST(NodeFilterStages, ForcedPromotionMark)
{
    TTestRoot root("8/8/8/3k4/8/2n5/8/1B2K3 w - - 0 1");
    TChessboard& quiet = Play(Play(Play(*root, M("e1", "f1")), M("d5", "d6")), M("f1", "g1"));
    MarkForcedPromotion(quiet);
    EXPECT_EQ(0, quiet.m_shSetupFlags & 0x2);

    TTestRoot root3("8/8/8/3k4/4n3/8/8/1B2K3 w - - 0 1");
    TChessboard& took = Play(Play(Play(*root3, M("e1", "d1")), M("d5", "d6")), M("b1", "e4"));
    MarkForcedPromotion(took);
    EXPECT_NE(0, took.m_shSetupFlags & 0x2);
}

// ---- Set-up and choice of pass ---------------------------------------------------------------------------------

TEST(NodeFilterStages, SetUpFields)
{
    TTestRoot root("8/8/8/3k4/8/8/8/3QK3 w - - 0 1", TPlies{35, 41});
    TNodeFilterState state;
    SetUpFilterNode(*root, state, nullptr);
    EXPECT_EQ(4, state.m_shMoveNumber);
    EXPECT_EQ(-1, state.m_chKeyFigureSquare);
    EXPECT_EQ(0, state.m_bKeyFigureAttacked);
    EXPECT_EQ(1, state.m_byWhiteQueens);
    EXPECT_EQ(1, state.m_byWhiteOfficers);
    EXPECT_EQ(0, state.m_byBlackOfficers);
    EXPECT_EQ(1, state.m_chQueenEndingClass); // lone queen, bare king in mid-board
    TTestRoot atRoot("k7/8/8/8/8/8/8/3QK3 w - - 0 1");
    SetUpFilterNode(*atRoot, state, nullptr);
    EXPECT_EQ(1, state.m_shMoveNumber);
    EXPECT_EQ(0, state.m_chQueenEndingClass); // king in the corner
}

TEST(NodeFilterStages, ChoiceOfPass)
{
    struct TCase {
        const char* name;
        const char* fen;
        TPlies plies;
        uint32_t mask;
        TFilterPass expected;
    };
    const TCase cases[] = {
        {"FindForcedMate below the root", "8/8/8/3k4/8/8/8/2N1K3 w - - 0 1", {39, 41}, SH_FINDFORCEDMATE,
         TFilterPass::Trial},
        {"two rooks", "8/8/8/3k4/3p4/8/8/R3K2R w - - 0 1", {41, 41}, 0, TFilterPass::Trial},
        {"lone queen against a bare king in mid-board", "8/8/8/3k4/8/8/8/3QK3 w - - 0 1", {41, 41}, 0,
         TFilterPass::Static},
        {"bishop of the wrong colour for the a-pawn", "8/8/8/k7/p7/1p6/P7/K1B5 w - - 0 1", {41, 41}, 0,
         TFilterPass::Trial},
        {"bishop of the right colour for the a-pawn", "8/8/8/k7/p7/1p6/P7/KB6 w - - 0 1", {41, 41}, 0,
         TFilterPass::Static},
        {"capture-knight heuristic", "8/8/8/3k4/8/8/8/R3K2R w - - 0 1", {41, 41}, SH_CAPTUREKNIGHT,
         TFilterPass::Static},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen, c.plies);
        root->m_dwSpecialHeuristics = c.mask;
        TNodeFilterState state;
        SetUpFilterNode(*root, state, nullptr);
        PrepareChoiceOfPass(*root, state);
        EXPECT_EQ(c.expected, ChooseFilterPass(*root, state, 0)) << c.name;
    }
}

// ---- Promotion pre-check -----------------------------------------------------------------------------------------

TEST(NodeFilterStages, PromotionPawnSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* expected; // nullptr: none
    };
    const TCase cases[] = {
        {"free push", "8/P7/8/8/8/8/8/k3K3 w - - 0 1", "a7"},
        {"push covered by the king, capture on b8 free", "1n6/Pk1N4/8/8/8/8/8/4K3 w - - 0 1", "a7"},
        {"push covered by the king, capture guarded", "1n6/Pk6/8/8/8/8/8/4K3 w - - 0 1", nullptr},
        {"second pawn retakes a capture guarded once", "bn5k/P1P5/8/8/8/6K1/8/1r6 w - - 0 1", "a7"},
        {"retake rule is for captures only", "7r/PP6/4k3/8/8/8/8/4K3 w - - 0 1", nullptr},
        {"check from the 7th rank", "8/P2r4/8/8/8/8/8/k2K4 w - - 0 1", nullptr},
        {"capture of the checker on the 8th rank", "1r6/P7/8/8/8/8/8/1K5k w - - 0 1", "a7"},
        // exd8 would uncover the king; the retake by c7 does not make it legal.
        {"pinned pawn and the retake rule", "2bnr3/2P1P3/8/8/8/8/8/k3K3 w - - 0 1", nullptr},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        const uint8_t found = FindPromotionPawnSquare(*root);
        EXPECT_EQ(c.expected != nullptr ? Sq(c.expected) : 255, found) << c.name;
        EXPECT_EQ(0, std::memcmp(&before, &root.m_position, sizeof(TChessboard))) << c.name;
    }
}

// ---- Material-specific ending patterns ----------------------------------------------------------------------------

TEST(EndingPatterns, RookVersusSplitPawns)
{
    const std::pair<const char*, bool> cases[] = {
        {"8/8/4k3/8/7P/7K/2p2p2/R7 w - - 0 1", true},
        {"8/8/4k3/8/7P/5p1K/2p5/R7 w - - 0 1", false}, // one pawn on the 2nd rank
        {"8/8/4k3/8/7P/7K/2pp4/R7 w - - 0 1", false},  // adjacent files
        {"8/8/4k3/8/7P/7K/1p3p2/R7 w - - 0 1", false}, // b2 takes the rook
    };
    for (const auto& [fen, expected] : cases)
        EXPECT_EQ(expected, IsRookVersusSplitPawns(PositionFromFen(fen))) << fen;
}

TEST(EndingPatterns, RookFileBetweenPromotingPawns)
{
    const TChessboard position = PositionFromFen("8/8/4k3/8/8/7K/1p3p2/R7 w - - 0 1");
    TSquareList pawns{};
    pawns.m_bySquares[pawns.m_byCount++] = Sq("b2");
    pawns.m_bySquares[pawns.m_byCount++] = Sq("f2");
    EXPECT_EQ(3, FindRookFileBetweenPromotingPawns(position, pawns));
    pawns.m_bySquares[1] = Sq("e2");
    EXPECT_EQ(0, FindRookFileBetweenPromotingPawns(position, pawns));
}

TEST(EndingPatterns, RookPairTransposition)
{
    TTestRoot root("7R/8/8/4k3/8/8/8/R2K4 w - - 0 1");
    TChessboard& node = Play(Play(Play(Play(*root, M("a1", "a8")), M("e5", "e4")), M("h8", "h1")), M("e4", "e5"));
    EXPECT_EQ(Sq("a8") * 256 + Sq("h1"), DetectRookPairTransposition(node));
    TTestRoot other("8/8/8/4k3/8/2R5/8/R2K4 w - - 0 1");
    TChessboard& node2 = Play(Play(Play(Play(*other, M("a1", "a8")), M("e5", "e4")), M("a8", "h8")), M("e4", "e5"));
    EXPECT_EQ(0, DetectRookPairTransposition(node2));
}

TEST(EndingPatterns, MinorPieceReach)
{
    // The bishop stands on the d-file and reaches the 6th rank in one move.
    EXPECT_EQ(2, RateWhiteMinorPieceReach(PositionFromFen("k7/8/8/8/3B4/8/8/4K3 w - - 0 1"), 3, 5));
    // A knight two files and three ranks away.
    EXPECT_EQ(1, RateWhiteMinorPieceReach(PositionFromFen("k7/8/8/8/8/8/1N6/4K3 w - - 0 1"), 3, 4));
}

TEST(EndingPatterns, RooksAgainstMinorInCorner)
{
    TChessboard position = PositionFromFen("k7/2n5/1R6/8/8/8/8/1R2K1B1 w - - 0 1");
    EXPECT_TRUE(TestTwoRooksAgainstMinorInCorner(position));
    uint8_t rook = 255;
    EXPECT_EQ(0, FindRookEdgeFileCheck(position, rook)); // Rb1-a1 lands unguarded on the a-file
    EXPECT_EQ(Sq("b1"), rook);
    position = PositionFromFen("k7/2n5/1R6/8/8/8/8/1R2K1B1 w - - 0 1");
    position.m_board[Sq("g1")] = EMPTY;
    position.RecountPosition(false);
    EXPECT_FALSE(TestTwoRooksAgainstMinorInCorner(position)); // no White minor piece
}

TEST(EndingPatterns, PawnEndingsAndTheLastOfficer)
{
    EXPECT_EQ(3, CountWhitePawnsNearBlackKing(PositionFromFen("8/8/4k3/8/2PPP3/8/5P2/4K3 w - - 0 1")));
    // King and knight against king and a mobile low pawn: the Black king has room, the pawn can move.
    EXPECT_EQ(1, RateBlackPawnsOnlyEnding(PositionFromFen("8/8/4k3/8/8/1p6/8/4K1N1 w - - 0 1")));
    EXPECT_EQ(0, RateBlackPawnsOnlyEnding(PositionFromFen("8/8/4k3/1p6/8/8/8/4K1N1 w - - 0 1")));
    EXPECT_EQ(0, RateBlackPawnsOnlyEnding(PositionFromFen("8/8/4k3/8/8/1p6/8/b3K1N1 w - - 0 1")));
    // The queen takes the last officer safely, leaving a rated pawn ending; a guarded officer cannot be taken.
    TTestRoot take("7Q/8/4k3/8/8/1p6/8/b3K3 w - - 0 1");
    EXPECT_TRUE(CanWhiteTakeLastBlackOfficer(*take));
    TTestRoot guarded("Q7/8/4k3/8/1p6/b7/8/4K3 w - - 0 1");
    EXPECT_FALSE(CanWhiteTakeLastBlackOfficer(*guarded));
}

TEST(EndingPatterns, MostValuableMovedBlackPiece)
{
    TTestRoot root("k7/8/2r5/8/3n4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(255, FindMostValuableMovedBlackPiece(*root)); // heuristic off
    root->m_dwSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
    root->m_pSearchContext->m_state.m_byTrackedPieceCount = 3;
    const uint8_t listed[8] = {Sq("d4"), 0xFF, Sq("c6"), Sq("a8"), 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(root->m_byMovedBlackPieces, listed, 8);
    EXPECT_EQ(Sq("c6"), FindMostValuableMovedBlackPiece(*root)); // the king on a8 is beyond the count
}

} // namespace

namespace {

TEST(EndingPatterns, EntombedBlackPieces)
{
    struct TCase {
        const char* fen;
        const char* square;
        uint8_t expected;
    };
    const TCase cases[] = {
        {"k7/8/8/8/8/8/1P6/b3K2r w - - 0 1", "a1", 1},  // a pawn on the bishop's only diagonal neighbour
        {"k7/8/8/8/8/8/1P1p4/b3K2r w - - 0 1", "a1", 2}, // and a Black pawn on the 2nd rank toward the king
        {"k7/8/8/8/8/8/1P1p4/b3K3 w - - 0 1", "a1", 0},  // Black has no rook or queen
        {"k7/8/8/8/8/8/P7/1b2K2r w - - 0 1", "b1", 0},   // c2 is empty
        {"6br/4np1p/7P/8/8/8/8/k3K3 w - - 0 1", "h8", 1}, // the rook behind a blocked pawn and a shut bishop
        {"6br/4np1p/8/8/8/8/8/k3K3 w - - 0 1", "h8", 0},  // the h-pawn can push
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.expected, IsBlackPieceEntombed(PositionFromFen(c.fen), Sq(c.square))) << c.fen;
}

TEST(EndingPatterns, LastMoveFreesWhitePawn)
{
    TTestRoot root("7k/1b6/1P6/2N5/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(DidLastMoveFreeWhitePawn(Play(*root, M("c5", "b7")))); // the knight took the blocker
    EXPECT_FALSE(DidLastMoveFreeWhitePawn(Play(*root, M("e1", "d1"))));
}

TEST(EndingPatterns, DoubledPawnRookPattern)
{
    uint8_t files[2] = {255, 255};
    EXPECT_TRUE(FindDoubledPawnRookPattern(PositionFromFen("8/8/4k3/8/8/2p4K/2p2p2/R7 w - - 0 1"), files));
    EXPECT_EQ(2, files[0]);
    EXPECT_EQ(5, files[1]);
    EXPECT_TRUE(FindDoubledPawnRookPattern(PositionFromFen("8/8/4k3/8/8/2p4K/2p2p2/R7 w - - 0 1"), nullptr));
    // A White pawn on the 3rd rank beside the doubled pawns.
    EXPECT_FALSE(FindDoubledPawnRookPattern(PositionFromFen("8/8/4k3/8/8/2pP3K/2p2p2/R7 w - - 0 1"), files));
}

} // namespace

namespace {

void AddIndication(TSortIndicationSet& set, const char* text, const char* pattern = "")
{
    TSortIndicationItem item;
    ParseSortIndicationItem(item, text);
    item.m_sPosition = pattern;
    AddSortIndication(set, item);
}

// An indication fixes the score: 0 with no pattern, (largest pattern - letters + 1) with a pattern, 253 when
// forbidden (kept, behind every computed score); the other candidates get the shift of the largest pattern + 1.
TEST(SortIndications, ScoreMode)
{
    TChessProblem problem;
    TTestRoot root("k7/3Q4/1K6/8/8/8/8/8 w - - 0 1");
    root->m_pProblem = &problem;
    AddIndication(problem.m_SortIndications, "1.Qe6");
    AddIndication(problem.m_SortIndications, "~Qc7");
    TFilterRun run = RunFilter(*root, {M("b6", "b7"), M("d7", "c7"), M("d7", "e6"), M("d7", "d8")});
    EXPECT_EQ(3, run.m_nResult);
    EXPECT_EQ((std::vector<std::string>{"d7e6", "d7d8", "d7c7", "b6b7"}), Names(run.m_moves.data(), 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 253, 255}),
              (std::vector<uint8_t>{Score(run.m_moves[0]), Score(run.m_moves[1]), Score(run.m_moves[2]),
                                    Score(run.m_moves[3])}));
    EXPECT_EQ(2, run.m_byMarked); // Qe6 by its indication (one reply), Qd8 by its mate

    problem.m_SortIndications.Clear();
    AddIndication(problem.m_SortIndications, "1.Qe6", "k7/3Q4/1K6/8/8/8/8/8");
    AddIndication(problem.m_SortIndications, "1.Qh3", "k7/3Q4/1K6/8/8/8/8/6PP"); // five letters, never fits
    run = RunFilter(*root, {M("d7", "d8"), M("d7", "e6"), M("d7", "h3")});
    EXPECT_EQ((std::vector<std::string>{"d7e6", "d7d8", "d7h3"}), Names(run.m_moves.data(), 3));
    EXPECT_EQ(3, Score(run.m_moves[0]));
    EXPECT_EQ(6, Score(run.m_moves[1]));
    root->m_pProblem = nullptr;
}

// Indications numbered up to 3 are usable from move 4 on only when an item holds for every move; one that fits
// the key figure's move off its line rescues it.
TEST(SortIndications, UsableAndRescue)
{
    TChessProblem problem;
    AddIndication(problem.m_SortIndications, "3.Qe6");
    TNodeFilterState state;
    for (const auto& [plies, usable] : {std::pair{37, 1}, std::pair{35, 0}}) {
        TTestRoot root("8/8/8/3k4/8/8/8/3QK3 w - - 0 1", TPlies{plies, 41});
        root->m_pProblem = &problem;
        SetUpFilterNode(*root, state, nullptr);
        EXPECT_EQ(usable, state.m_bIndicationsUsable) << plies;
        root->m_pProblem = nullptr;
    }
    AddIndication(problem.m_SortIndications, "Qh1");
    TTestRoot later("8/8/8/3k4/8/8/8/3QK3 w - - 0 1", TPlies{35, 41});
    later->m_pProblem = &problem;
    SetUpFilterNode(*later, state, nullptr);
    EXPECT_EQ(1, state.m_bIndicationsUsable);
    later->m_pProblem = nullptr;

    TChessProblem keyed;
    AddIndication(keyed.m_SortIndications, "2.Bb4");
    TTestRoot root("7k/6p1/8/8/8/2B5/8/K7 w - - 0 1", TPlies{39, 41});
    root->m_pProblem = &keyed;
    root->m_dwSpecialHeuristics = SH_KEYWHITEFIGURE;
    root->m_pSearchContext->m_state.m_byKeyFigureSquare = Sq("c3");
    const TFilterRun run = RunFilter(*root, {M("c3", "b4"), M("c3", "a5"), M("a1", "b1")});
    EXPECT_EQ(2, run.m_nResult);
    EXPECT_EQ("c3b4", Name(run.m_moves[0]));
    EXPECT_EQ("c3a5", Name(run.m_moves[2]));
    EXPECT_EQ(255, Score(run.m_moves[2]));
    root->m_pProblem = nullptr;
}

} // namespace

namespace {

TEST(SweepingRook, PawnTheRookWinsNext)
{
    // Two Black pawns about to promote: no sweep.
    TTestRoot twoLow("4k3/8/8/8/8/8/1pp5/R3K3 w - - 0 1");
    EXPECT_EQ(0, FindSweepingRookMove(*twoLow));
    // The rook on b1 takes the undefended b5 pawn along the open file.
    TTestRoot open("1k6/8/8/1p6/p7/8/8/1R2K3 w - - 0 1");
    const TChessboard before = *open;
    EXPECT_EQ(-static_cast<int>(Sq("b5")), FindSweepingRookMove(*open));
    EXPECT_EQ(0, std::memcmp(before.m_board, open->m_board, 64));
    // A piece on the file between them closes the capture.
    TTestRoot closed("1k6/8/8/1p6/p7/1N6/8/1R2K3 w - - 0 1");
    EXPECT_NE(-static_cast<int>(Sq("b5")), FindSweepingRookMove(*closed));
}

// Black guards an attacked pawn by a king step next to it or a knight jump; with neither it cannot.
TEST(SweepingRook, BlackGuardsAnAttackedSquare)
{
    const std::pair<const char*, bool> cases[] = {
        {"8/8/5k2/3p4/8/8/8/3RK3 b - - 0 1", true},
        {"6nk/8/8/3p4/8/8/8/3RK3 b - - 0 1", true},
        {"7k/8/8/3p4/8/8/8/3RK3 b - - 0 1", false},
    };
    for (const auto& [fen, expected] : cases) {
        TTestRoot root(fen);
        EXPECT_EQ(expected, CanBlackAttackSquareSafely(*root, Sq("d5"))) << fen;
    }
}

TEST(SweepingRook, PawnCountersAndCoveredPromotions)
{
    TTestRoot root("2k5/8/8/8/4B3/8/7p/K7 w - - 0 1");
    TBlackPawnCounters counters;
    TSquareList empty{};
    EXPECT_EQ(0, AnalyseBlackPawns(*root, counters, &empty));
    EXPECT_EQ(8, counters.m_byKingDistanceA);
    EXPECT_EQ(8, counters.m_byKingDistanceB);
    // The h2 pawn's only step is the push; the bishop covers h1.
    EXPECT_TRUE(DoesWhiteMoveCoverBlackPromotions(*root, Sq("a1"), Sq("b1")));
    TTestRoot uncovered("2k5/8/8/4B3/8/8/7p/K7 w - - 0 1");
    EXPECT_FALSE(DoesWhiteMoveCoverBlackPromotions(*uncovered, Sq("a1"), Sq("b1")));
    // A lone attacked pawn: the White king next to it and a rook on its rank.
    TTestRoot attacked("2k5/8/8/8/8/8/R5pK/8 w - - 0 1");
    EXPECT_EQ(2, AnalyseBlackPawns(*attacked, counters, nullptr));
    EXPECT_EQ(1, counters.m_byAttacked);
    EXPECT_EQ(1, counters.m_byWinnable);
    EXPECT_EQ(1, counters.m_byKingDistanceA);
}

TEST(SweepingRook, BlackCapturesOnTheFirstRank)
{
    EXPECT_TRUE(CanBlackCaptureOnFirstRank(PositionFromFen("3rk3/8/8/8/8/2p5/8/K7 w - - 0 1"), 7));
    EXPECT_FALSE(CanBlackCaptureOnFirstRank(PositionFromFen("4k3/8/8/8/8/2p5/8/K7 w - - 0 1"), 7));
    // The lowest pawn on the given file is passed over; the next one is too high.
    EXPECT_FALSE(CanBlackCaptureOnFirstRank(PositionFromFen("3rk3/8/8/2p5/8/2p5/8/K7 w - - 0 1"), 2));
}

} // namespace

namespace {

// One reply left, a Black officer's, White short of officers: the score is 3 (2 for a promotion) whatever the later
// reply rules do with it.
TEST(TrialAdjustments, SingleOfficerReply)
{
    TTestRoot root("8/4P3/8/3k4/8/2r5/8/Q3K3 w - - 0 1", TPlies{39, 41});
    TNodeFilterState state;
    SetUpFilterNode(*root, state, nullptr);
    TTrialNodeValues values;
    values.m_byBlackKingFlights = 5;
    TCandidateTrial trial{};
    trial.m_cReplies = 1;
    trial.m_cOfficerCaptures = 1;
    int direct = 0;
    EXPECT_EQ(3, AdjustTrialScore(*root, state, values, trial, M("a1", "a2"), 1, false, direct));
    EXPECT_EQ(-1, direct);
    EXPECT_EQ(2, AdjustTrialScore(*root, state, values, trial, M("e7", "e8", KIND_QUEEN), 1, false, direct));
    root->m_shSetupFlags = 0x20; // the rule is off
    EXPECT_NE(3, AdjustTrialScore(*root, state, values, trial, M("a1", "a2"), 1, false, direct));
}

// In a queen ending under SH_SAVEQUEEN/ROOK a capture scores at most 1, a pawn capture at most 2, written directly.
TEST(TrialAdjustments, QueenEndingCaptures)
{
    for (const auto& [fen, expected] : {std::pair{"8/8/8/8/3k4/8/3n4/3QK3 w - - 0 1", 1},
                                        std::pair{"8/8/8/8/3k4/8/3p4/3QK3 w - - 0 1", 2}}) {
        TTestRoot root(fen, TPlies{39, 41});
        root->m_dwSpecialHeuristics = SH_SAVEQUEENROOK;
        TNodeFilterState state;
        SetUpFilterNode(*root, state, nullptr);
        state.m_chQueenEndingClass = 1;
        TTrialNodeValues values;
        values.m_byBlackKingFlights = 5;
        TCandidateTrial trial{};
        trial.m_cKingReplies = 6;
        int direct = -1;
        AdjustTrialScore(*root, state, values, trial, M("d1", "d2"), 6, false, direct);
        EXPECT_EQ(expected, direct) << fen;
    }
}

} // namespace

namespace {

// With the one-reply note set and the short-mate note clear a score of 4 becomes 10.
TEST(TrialAdjustments, OneReplyWithoutShortMate)
{
    TTestRoot root("8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", TPlies{39, 41});
    TNodeFilterState state;
    SetUpFilterNode(*root, state, nullptr);
    TTrialNodeValues values;
    TCandidateTrial trial{};
    TTrialNotes notes;
    notes.m_bOneReply = true;
    bool restart = true;
    EXPECT_EQ(4, AdjustLateTrialScore(*root, state, values, trial, M("a1", "a2"), 4, notes, false, restart));
    EXPECT_FALSE(restart);
    notes.m_bShortMate = false;
    EXPECT_EQ(10, AdjustLateTrialScore(*root, state, values, trial, M("a1", "a2"), 4, notes, false, restart));
}

// A rook move after which the child shows the two-rooks corner pattern switches the pattern on for the node
// (bit 0x200 of its state flags) and the candidates are scored again with it.
TEST(TrialAdjustments, RookCornerPatternRestartsTheLoop)
{
    TTestRoot root("k7/8/2n5/8/8/1R6/8/4K1BR w - - 0 1", TPlies{39, 41});
    TTrialNodeValues values;
    SetRookCornerPattern(*root, values);
    ASSERT_EQ(0, values.m_bRookCorner);
    const TFilterRun quiet = RunFilter(*root, {M("e1", "d1"), M("g1", "h2")});
    EXPECT_EQ(0, root->m_wStateFlags & SF_NODE_FILTER);
    EXPECT_EQ(2, quiet.m_nResult);
    const TFilterRun run = RunFilter(*root, {M("e1", "d1"), M("h1", "h7"), M("g1", "h2")});
    EXPECT_NE(0, root->m_wStateFlags & SF_NODE_FILTER);
    EXPECT_EQ(3, run.m_nResult);

    // The child itself shows the pattern: the back rank by the rook on h7, the a-file by the rook on b3.
    TTestRoot child("k7/7R/2n5/8/8/1R6/8/4K1B1 b - - 0 1", TPlies{38, 41});
    SetRookCornerPattern(*child, values);
    EXPECT_EQ(1, values.m_bRookCorner);
    EXPECT_EQ(7, values.m_byBackRank);
    EXPECT_EQ(0, values.m_byEdgeFile);
}

} // namespace

namespace {

// Two queen moves next to the Black king with one score: under SH_FINDFORCEDMATE with a lone queen and bishop, the
// one whose onward ray Black controls more (c7: d7 and f7 covered by the e8 bishop) goes first.
TEST(NodeFilter, QueenPairOrder)
{
    std::map<std::string, TFakeVerdict> verdicts{{"d6b6", {2}}, {"d6c7", {2}}, {"h8g8", {9}}};
    g_verdicts = &verdicts;
    TNodeFilterServices services = NodeFilterServices();
    services.pfnTryCandidateMove = &FakeTrial;
    TServicesScope scope(services);
    TTestRoot root("4b2K/1k6/3Q4/8/8/8/7B/8 w - - 0 1", TPlies{39, 41});
    root->m_dwSpecialHeuristics = SH_FINDFORCEDMATE;
    TFilterRun run = RunFilter(*root, {M("d6", "b6"), M("d6", "c7"), M("h8", "g8")});
    EXPECT_EQ((std::vector<std::string>{"d6c7", "d6b6", "h8g8"}), Names(run.m_moves.data(), 3));
    // Two candidates only: the pair rule still applies.
    run = RunFilter(*root, {M("d6", "b6"), M("d6", "c7")});
    EXPECT_EQ("d6c7", Name(run.m_moves[0]));
    g_verdicts = nullptr;
}

} // namespace

namespace {

// The rook's lift to h7 adds three White attacks next to the Black king (d7, e7, f7) from a square Black cannot
// take: 20 becomes 20 x 3/4 = 15, then 15 + 3 - 1 = 17.
TEST(TrialAdjustments, AttackChangeAroundTheKing)
{
    TTestRoot root("4k3/8/8/8/8/8/Q7/KNB4R w - - 0 1", TPlies{39, 41});
    TNodeFilterState state;
    SetUpFilterNode(*root, state, nullptr);
    TTrialNodeValues values;
    values.m_byKingNeighbourAttacks = static_cast<uint8_t>(CountWhiteAttacksAroundBlackKing(*root));
    TCandidateTrial trial{};
    trial.m_pPosition = &Play(*root, M("h1", "h7"));
    EXPECT_EQ(3, CountWhiteAttacksAroundBlackKing(*trial.m_pPosition) - values.m_byKingNeighbourAttacks);
    bool restart = false;
    EXPECT_EQ(17, AdjustLateTrialScore(*root, state, values, trial, M("h1", "h7"), 20, TTrialNotes{}, false, restart));
    // A move that changes nothing around the king keeps the score.
    trial.m_pPosition = &Play(*root, M("b1", "d2"));
    EXPECT_EQ(20, AdjustLateTrialScore(*root, state, values, trial, M("b1", "d2"), 20, TTrialNotes{}, false, restart));
}

} // namespace

namespace {

// Over random positions, in both passes: the filter keeps exactly the candidates that the search's move maker
// accepts (it also refuses moves after which White can no longer mate, such as taking the last Black piece with
// a lone bishop), none dropped and none added, reorders without losing a move, restores the nesting depth and
// leaves the board as it was.
TEST(NodeFilter, KeepsExactlyThePlayableCandidatesOnRandomPositions)
{
    int tried = 0;
    for (const TChessboard& random : RandomPositions(400, 1807)) {
        if (!random.IsWhiteToMove())
            continue;
        for (const uint32_t mask : {0u, static_cast<uint32_t>(SH_FINDFORCEDMATE), static_cast<uint32_t>(SH_CAPTUREKNIGHT)}) {
            TChessboard position = random;
            position.m_wPliesLeft = 39;
            position.m_wPliesAtRoot = 41;
            position.m_dwSpecialHeuristics = mask;
            TTestRoot root(position);
            const std::vector<TMove> all = AllMoves(*root);
            std::vector<TMove> playable;
            for (const TMove& move : all) {
                TChessboard& child = *ChildSlot(*root);
                child = *root;
                child.m_pParent = &root.m_position;
                TMove made = move;
                if (child.MakeWhiteMove(&made) != 0)
                    playable.push_back(move);
            }
            const TFilterRun run = RunFilter(*root, all);
            ASSERT_EQ(static_cast<int>(playable.size()), run.m_nResult) << MoveNames(all.data(), static_cast<int>(all.size()));
            EXPECT_EQ(SortedNames(playable),
                      SortedNames(std::vector<TMove>(run.m_moves.begin(), run.m_moves.begin() + run.m_nResult)));
            EXPECT_EQ(SortedNames(all), SortedNames(run.m_moves));
            ++tried;
        }
    }
    EXPECT_GT(tried, 300);
}

} // namespace

namespace {

// After a rook-pair transposition, a move that White could not have played two plies earlier (the knight stood in
// the bishop's way) and after which White mates if Black passes gets a sixth of its score; a move that was
// possible then keeps it.
TEST(TrialAdjustments, RookPairTranspositionThreat)
{
    TTestRoot root("7k/p4Kp1/8/8/8/2N5/1B6/4R3 w - - 0 1", TPlies{41, 41});
    TChessboard& node = Play(Play(*root, M("c3", "e4")), M("a7", "a6"));
    TNodeFilterState state;
    SetUpFilterNode(node, state, nullptr);
    TTrialNodeValues values;
    values.m_wRookPair = static_cast<uint16_t>(Sq("a8") * 256 + Sq("h1"));
    TCandidateTrial trial{};
    bool restart = false;
    trial.m_pPosition = &Play(node, M("b2", "d4"));
    EXPECT_EQ(2, AdjustLateTrialScore(node, state, values, trial, M("b2", "d4"), 12, TTrialNotes{}, false, restart));
    trial.m_pPosition = &Play(node, M("e1", "e2"));
    EXPECT_EQ(12, AdjustLateTrialScore(node, state, values, trial, M("e1", "e2"), 12, TTrialNotes{}, false, restart));
    values.m_wRookPair = 0;
    trial.m_pPosition = &Play(node, M("b2", "d4"));
    EXPECT_EQ(12, AdjustLateTrialScore(node, state, values, trial, M("b2", "d4"), 12, TTrialNotes{}, false, restart));
}

} // namespace

namespace {

// In check with both marks set, a queen that Black attacks and that has no safe legal move does not count.
TEST(NodeFilterStages, TrappedQueenDoesNotCount)
{
    TTestRoot root("1k6/8/5b2/7r/8/8/8/Q6K w - - 0 1", TPlies{39, 41});
    TNodeFilterState state;
    SetUpFilterNode(*root, state, nullptr);
    EXPECT_EQ(1, state.m_byWhiteQueens); // the marks are not set
    root->m_shSetupFlags = 0x2 | 0x4;
    SetUpFilterNode(*root, state, nullptr);
    EXPECT_EQ(0, state.m_byWhiteQueens);
    TTestRoot free("1k6/8/8/1b5r/8/8/4Q3/7K w - - 0 1", TPlies{39, 41}); // attacked, but takes the checker
    free->m_shSetupFlags = 0x2 | 0x4;
    SetUpFilterNode(*free, state, nullptr);
    EXPECT_EQ(1, state.m_byWhiteQueens);
}

} // namespace

namespace {

// ---- Trial score adjustments: the quiet queen pin, material loss, the recapture line, the lone officer's capture
// and the tracked diagonal piece ----------------------------------------------------------------------------------

// The adjusted score of a candidate, with its child played on the next slot; the trial reports v replies, all of
// them king replies (the long formula gives 4 x v, the reply rule adds 8).
int Adjusted(TChessboard& node, const TTrialNodeValues& values, TCandidateTrial trial, const TMove& move, int v = 3)
{
    TNodeFilterState state;
    SetUpFilterNode(node, state, nullptr);
    trial.m_cKingReplies = static_cast<uint8_t>(v);
    trial.m_pPosition = &Play(node, move);
    int direct = 0;
    return AdjustTrialScore(node, state, values, trial, move, v, false, direct);
}

TTrialNodeValues FreeKingValues()
{
    TTrialNodeValues values;
    values.m_byBlackKingFlights = 3;
    return values;
}

// A quiet queen move from the Black king's neighbourhood that pins a Black piece scores a third higher; the same
// pin from afar, or without a piece to pin, changes nothing.
TEST(TrialAdjustments, QuietQueenPin)
{
    const struct {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        int expected;
    } cases[] = {
        {"the walk up the g-file meets the knight next to the king", "7k/6n1/8/8/8/8/8/K5Q1 w - - 0 1", "g1", "d4", 16 + 8},
        {"nothing to pin", "7k/8/8/8/8/8/8/K5Q1 w - - 0 1", "g1", "d4", 12 + 8},
        {"the queen comes from afar", "7k/6n1/8/8/8/8/1Q6/K7 w - - 0 1", "b2", "d4", 12 + 8},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, TPlies{39, 41});
        EXPECT_EQ(c.expected, Adjusted(*root, FreeKingValues(), TCandidateTrial{}, M(c.from, c.to))) << c.what;
    }
}

// Material loss adds four times the larger of the winnable lone heavy piece and the moving piece, and doubles the
// score when a capture of the moved piece would open the Black king's zone; an even trade is no loss.
TEST(TrialAdjustments, MaterialLoss)
{
    TTestRoot root("1r5k/8/8/8/8/8/8/Q6K w - - 0 1", TPlies{39, 41});
    TCandidateTrial trial{};
    EXPECT_EQ(12 + 8, Adjusted(*root, FreeKingValues(), trial, M("a1", "b2")));
    trial.m_bMaterialAtRisk = 1;
    EXPECT_EQ(12 + 36 + 8, Adjusted(*root, FreeKingValues(), trial, M("a1", "b2")));
    TTrialNodeValues values = FreeKingValues();
    values.m_shZoneScore = 20;
    trial.m_shMinKingZoneScoreAfterCapture = 13;
    EXPECT_EQ((12 + 36) * 2 + 8, Adjusted(*root, values, trial, M("a1", "b2")));
    trial.m_shMinKingZoneScoreAfterCapture = 14; // not below the zone score less 6
    EXPECT_EQ(12 + 36 + 8, Adjusted(*root, values, trial, M("a1", "b2")));

    TTestRoot trade("7k/8/8/8/8/8/1q6/Q6K w - - 0 1", TPlies{39, 41});
    trial = TCandidateTrial{};
    const int kept = Adjusted(*trade, FreeKingValues(), trial, M("a1", "b2"));
    trial.m_bMaterialAtRisk = 1;
    EXPECT_EQ(kept, Adjusted(*trade, FreeKingValues(), trial, M("a1", "b2")));
}

// After a recapture White's move is worth 16 more unless its destination sees the last destination across empty
// squares with a Black line piece of that line right behind it.
TEST(TrialAdjustments, RecaptureLine)
{
    const struct {
        const char* what;
        const char* fen;
        const char* last;
        const char* to;
        int added;
    } cases[] = {
        {"a Black rook behind the square on the file", "3r3k/8/8/8/8/8/8/K2R4 w - - 0 1", "d5", "d2", 0},
        {"a Black bishop does not move along a file", "3b3k/8/8/8/8/8/8/K2R4 w - - 0 1", "d5", "d2", 16},
        {"a Black bishop behind on the diagonal", "7k/8/8/6b1/8/8/8/K2R4 w - - 0 1", "e3", "d2", 0},
        {"a piece between", "3r3k/8/8/8/3P4/8/8/K2R4 w - - 0 1", "d5", "d2", 16},
        {"the destination itself", "3r3k/8/8/8/8/8/8/K2R4 w - - 0 1", "d2", "d2", 16},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, TPlies{39, 41});
        root->m_lastMove = M(c.last, c.last);
        const TMove move = M("d1", c.to);
        const int plain = Adjusted(*root, FreeKingValues(), TCandidateTrial{}, move);
        TTrialNodeValues values = FreeKingValues();
        values.m_bRecapture = 1;
        EXPECT_EQ(plain + c.added, Adjusted(*root, values, TCandidateTrial{}, move)) << c.what;
    }
}

// Under the forced-promotion mark (0x2 of the setup flags) with the Black king off the edge, a lone White officer's
// capture of an undefended Black officer while the king has three flights scores 0; a pawn capture keeps the pawn
// rule (a quarter off next to a high Black king) whether the mark is set or not.
TEST(TrialAdjustments, CapturesUnderTheForcedPromotionMark)
{
    TTestRoot officer("8/8/3k4/8/8/3n4/8/K2R4 w - - 0 1", TPlies{39, 41});
    const int plain = Adjusted(*officer, FreeKingValues(), TCandidateTrial{}, M("d1", "d3"));
    EXPECT_GT(plain, 0);
    officer->m_shSetupFlags = 0x2;
    EXPECT_EQ(0, Adjusted(*officer, FreeKingValues(), TCandidateTrial{}, M("d1", "d3")));
    TTrialNodeValues hemmed = FreeKingValues();
    hemmed.m_byBlackKingFlights = 2;
    EXPECT_EQ(plain, Adjusted(*officer, hemmed, TCandidateTrial{}, M("d1", "d3")));

    TTestRoot pawn("8/4k3/3p4/8/8/8/8/K2R4 w - - 0 1", TPlies{39, 41});
    const int unmarked = Adjusted(*pawn, FreeKingValues(), TCandidateTrial{}, M("d1", "d6"));
    pawn->m_shSetupFlags = 0x2;
    EXPECT_EQ(unmarked, Adjusted(*pawn, FreeKingValues(), TCandidateTrial{}, M("d1", "d6")));
}

// The tracked piece on a diagonal with the Black king: opening its line scores 245 or more, closing it scores the
// room left, a rook stepping beside it toward the king scores 8, other moves 9 more; taking it halves the score.
TEST(TrialAdjustments, TrackedDiagonalPiece)
{
    TTestRoot root("2R5/6k1/8/8/3N4/8/1B6/3R3K w - - 0 1", TPlies{39, 41});
    TTrialNodeValues values = FreeKingValues();
    values.m_chTrackedSquare = static_cast<int8_t>(Sq("b2"));
    values.m_byTrackedLineRoom = CountEmptySquaresTowardBlackKing(*root, Sq("b2"));
    const auto untracked = [&](const TMove& move) { return Adjusted(*root, FreeKingValues(), TCandidateTrial{}, move); };
    const auto tracked = [&](const TMove& move) { return Adjusted(*root, values, TCandidateTrial{}, move); };

    const int opened = tracked(M("d4", "f3"));
    EXPECT_EQ(244 + CountEmptySquaresTowardBlackKing(*ChildSlot(*root), Sq("b2")) - values.m_byTrackedLineRoom, opened);
    EXPECT_GE(opened, 245);
    EXPECT_EQ(CountEmptySquaresTowardBlackKing(Play(*root, M("c8", "c3")), Sq("b2")), tracked(M("c8", "c3")));
    EXPECT_EQ(8, tracked(M("d1", "c1")));
    EXPECT_EQ(untracked(M("c8", "a8")), tracked(M("c8", "a8")));
    EXPECT_EQ(untracked(M("h1", "h2")) + 9, tracked(M("h1", "h2")));

    TTestRoot capture("8/6k1/8/8/8/2b5/8/2R4K w - - 0 1", TPlies{39, 41});
    values.m_chTrackedSquare = static_cast<int8_t>(Sq("c3"));
    values.m_byTrackedLineRoom = CountEmptySquaresTowardBlackKing(*capture, Sq("c3"));
    const int plain = Adjusted(*capture, FreeKingValues(), TCandidateTrial{}, M("c1", "c3"));
    EXPECT_EQ(plain / 2, Adjusted(*capture, values, TCandidateTrial{}, M("c1", "c3")));
}

} // namespace

namespace {

// ---- Trial score adjustments: rook manoeuvres --------------------------------------------------------------------

int AdjustedWith(TChessboard& node, const TTrialNodeValues& values, TCandidateTrial trial, const TMove& move, int v)
{
    TNodeFilterState state;
    SetUpFilterNode(node, state, nullptr);
    trial.m_pPosition = &Play(node, move);
    int direct = 0;
    return AdjustTrialScore(node, state, values, trial, move, v, false, direct);
}

// Under SH_KEEPKINGWITHINEXTEDGE with two rooks: a rook move that brings a rook near the king's edge line without
// the rooks lining up doubles the score; one that lines them up from near the line halves it; off the edge no change.
TEST(TrialAdjustments, TwoRooksNearTheEdgeLine)
{
    const struct {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        int times4; // the score with the rule, in quarters of the score without it
    } cases[] = {
        {"the rook leaves its partner's file for the king's side", "8/8/8/7k/8/8/R7/R6K w - - 0 1", "a2", "g2", 8},
        {"the rooks line up on the 1st rank from near the line", "8/8/8/7k/8/8/6R1/R6K w - - 0 1", "g2", "g1", 2},
        {"the king on no edge line", "8/8/8/6k1/8/8/R7/R6K w - - 0 1", "a2", "g2", 4},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, TPlies{39, 41});
        TCandidateTrial trial{};
        trial.m_cKingReplies = 3;
        const int plain = AdjustedWith(*root, FreeKingValues(), trial, M(c.from, c.to), 3);
        root->m_dwSpecialHeuristics = SH_KEEPKINGWITHINEXTEDGE;
        EXPECT_EQ(plain * c.times4 / 4, AdjustedWith(*root, FreeKingValues(), trial, M(c.from, c.to), 3)) << c.what;
    }
}

// Under SH_SWEEPINGWHITEROOK: quiet rook checks, pawn captures (a lone White pawn below the pawn doubles, else a
// tenth), officer captures on the 1st rank and of a minor piece Black retakes, and the file of the king with one
// defended Black officer in between.
TEST(TrialAdjustments, SweepingRook)
{
    const struct {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        bool check;
        int kingReplies;
        int sweep;
        int expected;
    } cases[] = {
        // The quiet check: 20 before the rule.
        {"a check the king cannot answer by moving, a pawn in reach", "7k/8/8/8/8/8/8/R6K w - - 0 1", "a1", "a8", true, 0, 1, 3},
        {"a check the king cannot answer by moving, no pawn in reach", "7k/8/8/8/8/8/8/R6K w - - 0 1", "a1", "a8", true, 0, 0, 80},
        {"a check the king answers", "7k/8/8/8/8/8/8/R6K w - - 0 1", "a1", "a8", true, 3, 0, 40},
        // Pawn captures: 19 before the rule.
        {"a lone White pawn below the pawn taken", "7k/8/p7/R2p4/3P4/8/8/7K w - - 0 1", "a5", "d5", false, 3, 0, 38},
        {"nothing below the pawn taken", "7k/8/p7/R2p4/8/8/8/7K w - - 0 1", "a5", "d5", false, 3, 0, 1},
        // Officer captures: 10 before the rule.
        {"a bishop on the 1st rank", "7k/8/8/8/8/8/8/R2b3K w - - 0 1", "a1", "d1", false, 3, 0, 0},
        {"a knight Black retakes", "7k/8/8/4p3/3n4/8/8/3R3K w - - 0 1", "d1", "d4", false, 3, 0, 120},
        // The king's file with one defended Black officer between: 20 before the rule.
        {"one defended officer between", "7k/8/6rn/8/8/R7/8/K7 w - - 0 1", "a3", "h3", false, 3, 1, 80},
        {"the same without a pawn in the rook's reach", "7k/8/6rn/8/8/R7/8/K7 w - - 0 1", "a3", "h3", false, 3, 0, 20},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, TPlies{39, 41});
        root->m_dwSpecialHeuristics = SH_SWEEPINGWHITEROOK;
        TCandidateTrial trial{};
        trial.m_bCheck = c.check ? 1 : 0;
        trial.m_cKingReplies = static_cast<uint8_t>(c.kingReplies);
        TTrialNodeValues values = FreeKingValues();
        values.m_chSweepingRook = static_cast<int8_t>(c.sweep);
        EXPECT_EQ(c.expected, AdjustedWith(*root, values, trial, M(c.from, c.to), 3)) << c.what;
    }
}

} // namespace

namespace {

// The shallow form of the trials: enough plies spent, no promotion pawn, and a Black king's zone that Black pieces
// cover or that White controls with fewer than three pieces; not with a White queen and a 7th-rank pawn beside a
// high Black king close to the White king.
TEST(NodeFilterStages, ShallowTrialNode)
{
    const struct {
        const char* what;
        const char* fen;
        int plies;
        uint32_t heuristics;
        uint8_t promotionPawn;
        bool expected;
    } cases[] = {
        {"a Black knight covers the zone", "7k/8/5n2/8/8/8/8/K6R w - - 0 1", 41, 0, 255, true},
        {"one White piece on the zone", "7k/8/8/8/8/8/8/K6R w - - 0 1", 41, 0, 255, true},
        {"three White pieces on the zone", "7k/R7/5NQ1/8/8/8/8/K7 w - - 0 1", 41, 0, 255, false},
        {"too many plies left", "7k/8/8/8/8/8/8/K6R w - - 0 1", 43, 0, 255, false},
        {"a promotion pawn", "7k/8/8/8/8/8/8/K6R w - - 0 1", 41, 0, Sq("b7"), false},
        {"a queen and a pawn beside the high king", "8/5Pk1/4K3/8/8/8/8/1Q6 w - - 0 1", 41, 0, 255, false},
        {"a rook and a pawn beside the high king", "8/5Pk1/4K3/8/8/8/8/1R6 w - - 0 1", 41, 0, 255, true},
        {"the sweeping rook's limit", "7k/8/8/8/8/8/8/K6R w - - 0 1", 17, SH_SWEEPINGWHITEROOK, 255, false},
        {"within the sweeping rook's limit", "7k/8/8/8/8/8/8/K6R w - - 0 1", 15, SH_SWEEPINGWHITEROOK, 255, true},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, TPlies{c.plies, c.plies});
        root->m_dwSpecialHeuristics = c.heuristics;
        EXPECT_EQ(c.expected, IsShallowTrialNode(*root, c.promotionPawn)) << c.what;
    }
}

} // namespace

namespace {

// Under SH_DONTLETFIGUREUNBLOCK, taking a knight that has just come where it can jump back next to its king (it
// could not from where it came), on a square Black cannot retake, halves the score.
TEST(TrialAdjustments, KnightThatJustCameBackToItsKing)
{
    for (const auto& [origin, halved] : {std::pair{"c5", true}, std::pair{"f4", true}, std::pair{"f5", false}}) {
        TPieceList pieces = {{"h8", BK}, {"a1", WK}, {"e1", WR}, {origin, BN}};
        TTestRoot root(MakePosition(pieces, 40));
        root->m_wPliesAtRoot = 41;
        TChessboard& node = Play(*root, M(origin, "e6"));
        std::fill(std::begin(node.m_byMovedBlackPieces), std::end(node.m_byMovedBlackPieces), uint8_t{0xFF});
        node.m_byMovedBlackPieces[0] = Sq("e6");
        const int plain = Adjusted(node, FreeKingValues(), TCandidateTrial{}, M("e1", "e6"));
        ASSERT_GE(plain, 4);
        node.m_dwSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
        EXPECT_EQ(halved ? plain / 2 : plain, Adjusted(node, FreeKingValues(), TCandidateTrial{}, M("e1", "e6")))
            << origin;
        node.m_byMovedBlackPieces[0] = 0xFF; // not a moved piece's square: no change
        EXPECT_EQ(plain, Adjusted(node, FreeKingValues(), TCandidateTrial{}, M("e1", "e6"))) << origin;
    }
}

} // namespace

namespace {

// ---- Late trial score adjustments: the queen-target square and the problem analysis's flag -----------------------

int Late(TChessboard& node, TTrialNodeValues values, const TMove& move, int a)
{
    TNodeFilterState state;
    SetUpFilterNode(node, state, nullptr);
    TCandidateTrial trial{};
    trial.m_pPosition = &Play(node, move);
    bool restart = false;
    return AdjustLateTrialScore(node, state, values, trial, move, a, TTrialNotes{}, false, restart);
}

// With the Black king on the edge and bit 0x200 of the setup flags, a quiet move onto a line of the queen-target
// square, where no Black piece can take, after which White would mate in one were it White's turn, halves the score.
TEST(TrialAdjustments, QueenTargetSquare)
{
    const struct {
        const char* what;
        uint16_t flags;
        const char* target;
        const char* to;
        int expected;
    } cases[] = {
        {"on the target's rank", 0x200, "g7", "b7", 6},
        {"without the flag", 0, "g7", "b7", 12},
        {"no target square", 0x200, nullptr, "b7", 12},
        {"off the target's lines", 0x200, "c3", "b7", 12},
        {"no mate after a pass", 0x200, "g7", "b5", 12},
    };
    for (const auto& c : cases) {
        TTestRoot root("7k/8/5K2/8/8/8/8/1Q6 w - - 0 1", TPlies{39, 41});
        root->m_shSetupFlags = c.flags;
        TTrialNodeValues values;
        values.m_byQueenTarget = c.target != nullptr ? Sq(c.target) : 255;
        EXPECT_EQ(c.expected, Late(*root, values, M("b1", c.to), 12)) << c.what;
    }
}

// Under the analysis flag a bishop taking the pawn that has just moved divides the score by 4; a king step that
// keeps the kings two apart after standing in opposition on a file halves it (White with a rook and no queen).
TEST(TrialAdjustments, AnalysisFlag)
{
    TTrialNodeValues values;
    values.m_bAnalysisFlag = 1;
    TTestRoot root("7k/8/4p3/8/8/8/1B6/K7 b - - 0 1", TPlies{40, 41});
    TChessboard& node = Play(*root, M("e6", "e5"));
    EXPECT_EQ(3, Late(node, values, M("b2", "e5"), 12));
    EXPECT_EQ(12, Late(node, TTrialNodeValues{}, M("b2", "e5"), 12));

    TTestRoot kings("4k3/8/4K3/8/8/8/8/R7 w - - 0 1", TPlies{39, 41});
    EXPECT_EQ(6, Late(*kings, values, M("e6", "d6"), 12));
    EXPECT_EQ(12, Late(*kings, values, M("e6", "e5"), 12));
    EXPECT_EQ(12, Late(*kings, TTrialNodeValues{}, M("e6", "d6"), 12));
}

} // namespace

namespace {

// In king-march mode under SH_DONTLETFIGUREUNBLOCK, a check from below a Black pawn that stands next to a moved Black
// piece's square, where Black cannot take the checker, takes a quarter off the score.
TEST(TrialAdjustments, KingMarchCheckBelowABlockedPawn)
{
    TTestRoot root("4k3/3p4/8/1N6/8/8/8/K7 w - - 0 1", TPlies{39, 41});
    const auto score = [&](uint32_t heuristics, uint8_t moved) {
        root->m_dwSpecialHeuristics = heuristics;
        std::fill(std::begin(root->m_byMovedBlackPieces), std::end(root->m_byMovedBlackPieces), uint8_t{0xFF});
        root->m_byMovedBlackPieces[0] = moved;
        TNodeFilterState state;
        SetUpFilterNode(*root, state, nullptr);
        state.m_bKingMarchMode = 1;
        TCandidateTrial trial{};
        trial.m_bCheck = 1;
        trial.m_cKingReplies = 3;
        trial.m_pPosition = &Play(*root, M("b5", "d6"));
        int direct = 0;
        return AdjustTrialScore(*root, state, FreeKingValues(), trial, M("b5", "d6"), 3, false, direct);
    };
    EXPECT_EQ(12 + 8, score(0, Sq("c8")));
    EXPECT_EQ(9 + 8, score(SH_DONTLETFIGUREUNBLOCK, Sq("c8")));
    EXPECT_EQ(12 + 8, score(SH_DONTLETFIGUREUNBLOCK, Sq("a8"))); // no moved piece next to the pawn
}

// A lone rook whose move leaves Black only pawn replies, while Black keeps a free officer, switches the repetition
// test on for the node (bit 0x200 of its setup flags); taking Black's only officer does not.
TEST(TrialAdjustments, LoneRookSwitchesTheRepetitionTestOn)
{
    const struct {
        const char* what;
        const char* fen;
        const char* to;
        bool switched;
    } cases[] = {
        {"a quiet rook move", "7k/8/8/1n6/8/p7/8/KR6 w - - 0 1", "b2", true},
        {"taking the only officer", "7k/8/8/1n6/8/p7/8/KR6 w - - 0 1", "b5", false},
        {"taking one of two officers", "7k/8/8/1n6/8/p7/5b2/KR6 w - - 0 1", "b5", true},
        {"Black without officers", "7k/8/8/8/8/p7/8/KR6 w - - 0 1", "b2", false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, TPlies{39, 41});
        TCandidateTrial trial{};
        trial.m_cPawnReplies = 2;
        Adjusted(*root, FreeKingValues(), trial, M("b1", c.to), 2);
        EXPECT_EQ(c.switched, (root->m_shSetupFlags & 0x200) != 0) << c.what;
    }
}

} // namespace

namespace {

// With a first-queen square and a Black rook: queen moves onto the square that pin a Black piece, quiet queen checks
// along an edge king's file, and the probe move.
TEST(TrialAdjustments, FirstQueenSquareAndProbeMove)
{
    const struct {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        bool check;
        const char* firstQueen;
        int expected;
    } cases[] = {
        // 16 after the quiet queen pin: 5 off for the pin on the square, 1 off for the square itself.
        {"the pin from the first-queen square", "7k/6n1/8/8/8/8/r7/1K4Q1 w - - 0 1", "g1", "d4", false, "d4", 10 + 8},
        {"no first-queen square", "7k/6n1/8/8/8/8/r7/1K4Q1 w - - 0 1", "g1", "d4", false, nullptr, 16 + 8},
        // 12 before: four times for the check along the edge king's file.
        {"a check on the king's file", "r3k3/8/8/8/8/7Q/8/1K6 w - - 0 1", "h3", "e3", true, "a4", 48 + 8},
        {"a check on the first-queen square's rank", "r3k3/8/8/8/8/7Q/8/1K6 w - - 0 1", "h3", "e3", true, "a3", 48 - 1 + 8},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, TPlies{39, 41});
        TCandidateTrial trial{};
        trial.m_bCheck = c.check ? 1 : 0;
        TTrialNodeValues values = FreeKingValues();
        values.m_chFirstQueen = c.firstQueen != nullptr ? static_cast<int8_t>(Sq(c.firstQueen)) : -1;
        EXPECT_EQ(c.expected, Adjusted(*root, values, trial, M(c.from, c.to))) << c.what;
    }

    // The probe move: the first probe's when its depth is not 0, else the second's.
    TTestRoot root("r6k/8/8/8/8/8/8/1K4R1 w - - 0 1", TPlies{39, 41});
    TTrialNodeValues values = FreeKingValues();
    values.m_chFirstQueen = static_cast<int8_t>(Sq("d1"));
    values.m_probeMoves[0] = M("g1", "g5");
    values.m_probeMoves[1] = M("g1", "g2");
    values.m_shProbeDepths[1] = 2;
    EXPECT_EQ(20 / 8, Adjusted(*root, values, TCandidateTrial{}, M("g1", "g2")));
    values.m_shProbeDepths[0] = 3;
    EXPECT_EQ(20, Adjusted(*root, values, TCandidateTrial{}, M("g1", "g2")));
    EXPECT_EQ(20 / 8, Adjusted(*root, values, TCandidateTrial{}, M("g1", "g5")));
}

} // namespace

namespace {

// Under SH_DONTLETFIGUREUNBLOCK a capture of a mobile Black officer that leaves Black no officer reply scores 1 with
// check, and 2 when White was in check; without the heuristic the general rules score it.
TEST(TrialAdjustments, OfficerCaptureUnderFigureUnblock)
{
    const struct {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        bool check;
        int expected;
    } cases[] = {
        {"a capture with check", "3n3k/8/8/8/8/8/8/K2R4 w - - 0 1", "d1", "d8", true, 1 + 8},
        {"White in check takes the checker", "7k/1R6/8/8/8/1n6/7b/K7 w - - 0 1", "b7", "b3", false, 2 + 8},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, TPlies{39, 41});
        TCandidateTrial trial{};
        trial.m_bCheck = c.check ? 1 : 0;
        const int plain = Adjusted(*root, FreeKingValues(), trial, M(c.from, c.to));
        EXPECT_NE(c.expected, plain) << c.what;
        root->m_dwSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
        EXPECT_EQ(c.expected, Adjusted(*root, FreeKingValues(), trial, M(c.from, c.to))) << c.what;
        TTrialNodeValues relaxed = FreeKingValues();
        relaxed.m_bRelaxationCapture = 1;
        EXPECT_EQ(plain, Adjusted(*root, relaxed, trial, M(c.from, c.to))) << c.what;
        trial.m_cOfficerCaptures = 1;
        EXPECT_EQ(plain, Adjusted(*root, FreeKingValues(), trial, M(c.from, c.to))) << c.what;
    }
}

} // namespace

namespace {

// With the second analysis map, retaking the Black pawn that has just taken on White's last destination divides the
// score by 4: by a pawn always, by a piece only where no Black piece but the king defends the square.
TEST(TrialAdjustments, PawnRecaptureWithTheAnalysisMap)
{
    const struct {
        const char* what;
        const char* fen;
        const char* retaker;
        bool quartered;
    } cases[] = {
        {"the queen retakes an undefended pawn", "7k/8/8/4p3/8/8/8/K2R2Q1 w - - 0 1", "g1", true},
        {"the queen retakes a defended pawn", "7k/8/8/2p1p3/8/8/8/K2R2Q1 w - - 0 1", "g1", false},
        {"a pawn retakes a defended pawn", "7k/8/8/2p1p3/8/2P5/8/K2R2Q1 w - - 0 1", "c3", true},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, TPlies{41, 41});
        TChessboard& node = Play(Play(*root, M("d1", "d4")), M("e5", "d4"));
        TTrialNodeValues values = FreeKingValues();
        const int plain = Adjusted(node, values, TCandidateTrial{}, M(c.retaker, "d4"));
        ASSERT_GE(plain, 4) << c.what;
        values.m_bSecondAnalysisMap = 1;
        EXPECT_EQ(c.quartered ? plain / 4 : plain, Adjusted(node, values, TCandidateTrial{}, M(c.retaker, "d4")))
            << c.what;
    }
}

} // namespace

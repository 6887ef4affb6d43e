// The static scoring pass of the node filter: its score codes (dropped, repetition, the registers' verdicts, sort
// indications), the score byte, the end-of-pass decrement, the once-only restart; and the no-move probe of the
// precalculated data.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter.h"
#include "heuristics/static_scoring.h"
#include "problems/sort_indications.h"
#include "search/search_support.h"

namespace {

TMove M(const char* from, const char* to, uint8_t kind = 0) { return MakeMove(Sq(from), Sq(to), kind); }
int8_t Score(const TMove& m) { return m.extra; }

struct TStaticRun {
    int m_nResult;
    std::map<std::string, int8_t> m_scores;
    std::vector<std::string> m_order;
};

// Sets the node up as the filter does and runs the static pass on the list.
TStaticRun RunStatic(TChessboard& node, std::vector<TMove> moves)
{
    TNodeFilterState state;
    SetUpFilterNode(node, state, nullptr);
    uint8_t board[64];
    std::memcpy(board, node.m_board, 64);
    TStaticRun run;
    run.m_nResult = RunStaticScoringPass(node, state, static_cast<int>(moves.size()), moves.data());
    EXPECT_EQ(0, std::memcmp(board, node.m_board, 64));
    for (const TMove& m : moves) {
        run.m_scores[MoveName(m)] = Score(m);
        run.m_order.push_back(MoveName(m));
    }
    return run;
}

// Hands the pass other services for the time of a test.
class TStaticServicesScope {
public:
    explicit TStaticServicesScope(const TStaticScoringServices& services) : m_saved(StaticScoringServices())
    {
        SetStaticScoringServices(services);
    }
    ~TStaticServicesScope() { SetStaticScoringServices(m_saved); }

private:
    TStaticScoringServices m_saved;
};

std::map<std::string, uint8_t>* g_registerVerdicts = nullptr;
uint8_t FakeRegisters(TChessboard& child)
{
    const auto found = g_registerVerdicts->find(MoveName(child.m_lastMove));
    return found != g_registerVerdicts->end() ? found->second : 255;
}

// ---- Score codes ---------------------------------------------------------------------------------------------

// The registers' verdict on Black's replies: all mated -127 (first), one known not mated 125, undecided scored;
// an illegal candidate 127, last and not counted.
TEST(StaticScoring, RegisterVerdictsAndDroppedMoves)
{
    std::map<std::string, uint8_t> verdicts{{"d1d7", 1}, {"d1d4", 0}};
    g_registerVerdicts = &verdicts;
    TStaticScoringServices services = StaticScoringServices();
    services.pfnAreBlackRepliesMatedByRegisters = &FakeRegisters;
    TStaticServicesScope scope(services);

    TTestRoot root("7k/8/8/8/8/8/r7/3QK3 w - - 0 1");
    // Ke1-e2 walks into the rook's rank.
    const TStaticRun run = RunStatic(*root, {M("e1", "e2"), M("d1", "d4"), M("d1", "d3"), M("d1", "d7")});
    EXPECT_EQ(3, run.m_nResult);
    EXPECT_EQ(STATIC_SCORE_DROPPED, run.m_scores.at("e1e2"));
    EXPECT_EQ(STATIC_SCORE_NO_MATE, run.m_scores.at("d1d4"));
    EXPECT_EQ(STATIC_SCORE_ALL_MATED, run.m_scores.at("d1d7"));
    EXPECT_GT(run.m_scores.at("d1d3"), STATIC_SCORE_ALL_MATED);
    EXPECT_LT(run.m_scores.at("d1d3"), STATIC_SCORE_NO_MATE);
    EXPECT_EQ((std::vector<std::string>{"d1d7", "d1d3", "d1d4", "e1e2"}), run.m_order);
    g_registerVerdicts = nullptr;
}

// With the real registers' verdict (no register holds anything here): a mate leaves no reply and scores -127, a
// stalemate 125, an illegal move 127, checked against the move maker on random positions.
TEST(StaticScoring, MatesAndStalematesOnRandomPositions)
{
    int mates = 0, stalemates = 0, tried = 0;
    std::vector<TChessboard> positions = RandomPositions(300, 1913);
    for (const char* fen : {"k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", "7k/8/6K1/8/8/8/8/R7 w - - 0 1"})
        positions.push_back(PositionFromFen(fen));
    for (const TChessboard& random : positions) {
        if (!random.IsWhiteToMove())
            continue;
        TChessboard position = random;
        position.m_wPliesLeft = 39;
        position.m_wPliesAtRoot = 41;
        TTestRoot root(position);
        const std::vector<TMove> all = AllMoves(*root);
        std::map<std::string, int8_t> expected;
        int legal = 0;
        for (const TMove& move : all) {
            TChessboard& child = CopyToChildSlot(*root);
            TMove made = move;
            if (child.MakeWhiteMove(&made) == 0) {
                expected[MoveName(move)] = STATIC_SCORE_DROPPED;
                continue;
            }
            ++legal;
            if (LegalMoves(child).empty()) {
                const bool mate = child.m_chBlackKingChecker >= 0;
                expected[MoveName(move)] = mate ? STATIC_SCORE_ALL_MATED : STATIC_SCORE_NO_MATE;
                (mate ? mates : stalemates) += 1;
            }
        }
        const TStaticRun run = RunStatic(*root, all);
        ASSERT_EQ(legal, run.m_nResult);
        for (const auto& [name, score] : expected)
            EXPECT_EQ(score, run.m_scores.at(name)) << name << " " << root->GetFEN(false);
        ++tried;
    }
    EXPECT_GT(tried, 100);
    EXPECT_GT(mates, 0);
    EXPECT_GT(stalemates, 0);
}

// A candidate that repeats the position four plies back (only reversible moves between) gets 126 and still counts;
// without the repetition setting it is scored.
TEST(StaticScoring, RepetitionOfTheLine)
{
    TTestRoot root("7k/8/8/8/8/8/8/R3K3 w - - 0 1");
    root->m_bySolveKind = 2;
    TChessboard& a = CopyToChildSlot(*root);
    TMove m1 = M("a1", "a2");
    ASSERT_NE(0, a.MakeWhiteMove(&m1));
    TChessboard& b = CopyToChildSlot(a);
    TMove m2 = M("h8", "g8");
    ASSERT_NE(0, b.MakeBlackMove(&m2, false));
    TChessboard& c = CopyToChildSlot(b);
    TMove m3 = M("a2", "a1");
    ASSERT_NE(0, c.MakeWhiteMove(&m3));
    TChessboard& node = CopyToChildSlot(c);
    TMove m4 = M("g8", "h8");
    ASSERT_NE(0, node.MakeBlackMove(&m4, false));

    TStaticRun run = RunStatic(node, {M("a1", "a2"), M("a1", "a3")});
    EXPECT_EQ(2, run.m_nResult);
    EXPECT_EQ(STATIC_SCORE_REPETITION, run.m_scores.at("a1a2"));
    EXPECT_NE(STATIC_SCORE_REPETITION, run.m_scores.at("a1a3"));

    node.m_bySolveKind = 0;
    run = RunStatic(node, {M("a1", "a2")});
    EXPECT_NE(STATIC_SCORE_REPETITION, run.m_scores.at("a1a2"));
}

void AddIndication(TSortIndicationSet& set, const char* text, const char* pattern = "")
{
    TSortIndicationItem item;
    ParseSortIndicationItem(item, text);
    item.m_sPosition = pattern;
    AddSortIndication(set, item);
}

// Sort indications: a pattern of 5 letters with 7 the most of any pattern gives -128 + 7 - 5 + 1 = -125; no
// pattern -128; a forbidden move 125. An applied indication keeps the other scores as they are.
TEST(StaticScoring, SortIndicationScores)
{
    TChessProblem problem;
    TTestRoot root("k7/8/1K6/8/8/8/PP6/3Q4 w - - 0 1");
    root->m_pProblem = &problem;
    AddIndication(problem.m_SortIndications, "1.Qd5", "k7/8/1K6/8/8/8/PP6/3Q4"); // five letters
    AddIndication(problem.m_SortIndications, "1.Qh5", "k7/8/1K6/8/8/8/PPPP4/3Q4"); // seven letters, never fits
    AddIndication(problem.m_SortIndications, "1.Qd3");
    AddIndication(problem.m_SortIndications, "~Qg4");
    const TStaticRun run = RunStatic(*root, {M("d1", "d5"), M("d1", "d3"), M("d1", "g4"), M("d1", "d2")});
    EXPECT_EQ(4, run.m_nResult);
    EXPECT_EQ(-125, run.m_scores.at("d1d5"));
    EXPECT_EQ(STATIC_SCORE_INDICATED, run.m_scores.at("d1d3"));
    EXPECT_EQ(STATIC_SCORE_NO_MATE, run.m_scores.at("d1g4"));
    EXPECT_GT(run.m_scores.at("d1d2"), -125);
    EXPECT_LT(run.m_scores.at("d1d2"), STATIC_SCORE_NO_MATE);
    EXPECT_EQ((std::vector<std::string>{"d1d3", "d1d5"}), std::vector<std::string>(run.m_order.begin(), run.m_order.begin() + 2));
    root->m_pProblem = nullptr;
}

// With an indication shift and no indication fitting any candidate, every score byte is lowered by one at the end,
// the dropped move's 127 as well; a scored candidate thus ends at its plain score + shift - 1.
TEST(StaticScoring, EndOfPassDecrement)
{
    TTestRoot root("k7/8/1K6/8/8/8/PP6/3Q4 w - - 0 1");
    const std::vector<TMove> moves{M("d1", "d5"), M("d1", "d4"), M("b6", "b7")};
    const TStaticRun plain = RunStatic(*root, moves);

    TChessProblem problem;
    AddIndication(problem.m_SortIndications, "1.Qh5", "k7/8/1K6/8/8/8/8/3Q4"); // three letters (never fits): shift 4
    root->m_pProblem = &problem;
    const TStaticRun shifted = RunStatic(*root, moves);
    root->m_pProblem = nullptr;
    EXPECT_EQ(2, shifted.m_nResult);
    EXPECT_EQ(STATIC_SCORE_DROPPED - 1, shifted.m_scores.at("b6b7"));
    for (const char* name : {"d1d5", "d1d4"})
        EXPECT_EQ(plain.m_scores.at(name) + 4 - 1, shifted.m_scores.at(name)) << name;
}

// The score byte: bonus and shift kept to 8 bits, four times the points, the tablebase's score less 5, clamped.
TEST(StaticScoring, ScoreByte)
{
    struct TCase {
        int points, bonus, shift, tablebase, expected;
    };
    const TCase cases[] = {
        {0, 0, 0, 255, 0},      {-3, 2, 1, 255, -9},  {40, 0, 0, 255, 125}, {-40, 0, 0, 255, -127},
        {0, 127, 1, 255, -128 + 0}, // the sum wraps to -128 before the points are added
        {2, -1, 0, 10, 12},     {0, 0, 0, 0, -5},
    };
    for (const TCase& c : cases) {
        TStaticCandidate candidate;
        candidate.AddPoints(c.points);
        candidate.AddBonus(c.bonus);
        const int expected = std::clamp(c.expected, -127, 125);
        EXPECT_EQ(expected, ComposeStaticScore(candidate, static_cast<uint8_t>(c.shift), static_cast<uint8_t>(c.tablebase)))
            << c.points << " " << c.bonus << " " << c.shift << " " << c.tablebase;
    }
    // The accumulators wrap at 8 bits.
    TStaticCandidate wrapped;
    wrapped.AddPoints(100);
    wrapped.AddPoints(100);
    EXPECT_EQ(-56, wrapped.m_chPoints);
}

// ---- Restart -------------------------------------------------------------------------------------------------

// Black's h2 pawn is held by the rook on h1's square only: with a White piece there the Black king on h3 has no
// flight, so the first quiet candidate restarts the pass, once; in the restarted pass the knight's check earns 3
// points less (12 in the score byte).
TEST(StaticScoring, BlockedPawnRestartsThePassOnce)
{
    TTestRoot root("8/8/5B2/8/8/5K1k/4N2p/R7 w - - 0 1");
    TNodeFilterState state;
    SetUpFilterNode(*root, state, nullptr);
    state.m_chMutualBlockade = 0;
    TStaticNodeFeatures features;
    ComputeStaticNodeFeatures(*root, state, features);
    ASSERT_EQ(Sq("h2"), features.m_chLowPawn);
    EXPECT_EQ(1, features.m_bLowPawnStoppable);

    TChessboard& child = CopyToChildSlot(*root);
    TMove quiet = M("a1", "b1");
    ASSERT_NE(0, child.MakeWhiteMove(&quiet));
    const TChessboard before = child;
    TStaticCandidate candidate;
    candidate.m_move = quiet;
    candidate.m_byMoving = WR;
    EXPECT_TRUE(ApplyStaticScoreTerms(*root, child, state, features, candidate));
    features.m_bPassRestarted = 1;
    EXPECT_FALSE(ApplyStaticScoreTerms(*root, child, state, features, candidate));
    EXPECT_EQ(0, std::memcmp(&before, &child, sizeof(TChessboard)));

    const TStaticRun alone = RunStatic(*root, {M("e2", "g1")});
    const TStaticRun restarted = RunStatic(*root, {M("a1", "b1"), M("e2", "g1")});
    EXPECT_EQ(2, restarted.m_nResult);
    EXPECT_EQ(alone.m_scores.at("e2g1") - 12, restarted.m_scores.at("e2g1"));
}

// ---- No-move probe -------------------------------------------------------------------------------------------

int g_loads = 0;
std::map<std::string, uint16_t>* g_mateLengths = nullptr;
int g_registerToken = 0;
bool FakeLoad(const char* path, const TChessboard&, void** handle)
{
    ++g_loads;
    EXPECT_STREQ(NO_MOVE_REGISTER_FILE, path);
    if (g_mateLengths == nullptr)
        return false;
    *handle = &g_registerToken;
    return true;
}
uint16_t FakeMateLength(void*, const TChessboard& child)
{
    const auto found = g_mateLengths->find(MoveName(child.m_lastMove));
    return found != g_mateLengths->end() ? found->second : 0;
}
bool FakeGlobalRegister(const TChessboard&, TGlobalRegisterInfo& info)
{
    info.m_pRegister = &g_registerToken;
    return true;
}

class NoMoveProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedHooks = SearchHooks;
        SearchHooks.m_pfnGetGlobalRegister = &FakeGlobalRegister;
        SearchHooks.m_pfnReleaseGlobalRegister = nullptr;
        SetNoMoveRegisterServices({&FakeLoad, &FakeMateLength});
        ResetNoMoveRegisterForTests();
        g_loads = 0;
        g_mateLengths = nullptr;
    }
    void TearDown() override
    {
        SearchHooks = m_savedHooks;
        ResetNoMoveRegisterForTests();
        g_mateLengths = nullptr;
    }
    // Probes the position and checks that it comes back unchanged.
    static uint16_t Probe(TChessboard& position)
    {
        const TChessboard before = position;
        const uint16_t v = ProbeNoMovePrecalc(position);
        EXPECT_EQ(0, std::memcmp(&before, &position, sizeof(TChessboard)));
        return v;
    }
    TSearchHooks m_savedHooks;
};

// Black's three king moves mate in 5, 9 and 7 plies: 9 with 9 plies left, and with 5 plies left the 9-ply reply
// lies beyond plies left + 2 and ends the probe with 0. The Black pawn and one White rook are lifted first (the
// pawn's moves are never asked), the other rook stays.
TEST_F(NoMoveProbe, LongestProvedMate)
{
    std::map<std::string, uint16_t> lengths{{"a8b8", 5}, {"a8a7", 9}, {"a8b7", 7}};
    g_mateLengths = &lengths;
    TTestRoot root("k7/8/1p6/8/8/8/8/R4K1R b - - 0 1", TPlies{9, 11});
    EXPECT_EQ(9, Probe(*root));
    EXPECT_EQ(1, g_loads);
    TTestRoot shorter("k7/8/1p6/8/8/8/8/R4K1R b - - 0 1", TPlies{5, 11});
    EXPECT_EQ(0, Probe(*shorter));
    EXPECT_EQ(1, g_loads); // loaded once per process
}

// Without the special file the first probe that needs it answers 0 and no later probe tries to load it again.
TEST_F(NoMoveProbe, MissingFileIsNeverRetried)
{
    TTestRoot root("k7/8/8/8/8/8/8/R4K1R b - - 0 1", TPlies{9, 11});
    EXPECT_EQ(0, Probe(*root));
    EXPECT_EQ(0, Probe(*root));
    EXPECT_EQ(1, g_loads);
}

// No legal reply in the reduced position gives 1 without any load; a reply taking White's last piece ends with 0;
// without a global register for the position the probe answers 0.
TEST_F(NoMoveProbe, EdgeAnswers)
{
    // After the rook is lifted Black's king replies Kb3 and Kc2 are proved, Kxa1 leaves the kings alone.
    std::map<std::string, uint16_t> lengths{{"b2b3", 3}, {"b2c2", 3}};
    g_mateLengths = &lengths;
    TTestRoot stalemate("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", TPlies{9, 11});
    EXPECT_EQ(1, Probe(*stalemate));
    EXPECT_EQ(0, g_loads);
    TTestRoot lastPiece("8/8/8/8/8/8/1k6/QR2K3 b - - 0 1", TPlies{9, 11});
    EXPECT_EQ(0, Probe(*lastPiece));
    lengths["b2a1"] = 3; // still 0: the capture ends the probe before the data is asked
    EXPECT_EQ(0, Probe(*lastPiece));
    SearchHooks.m_pfnGetGlobalRegister = nullptr;
    TTestRoot plain("k7/8/8/8/8/8/8/R4K1R b - - 0 1", TPlies{9, 11});
    EXPECT_EQ(0, Probe(*plain));
}

// A reply leading to a position with castling rights left is skipped: it neither counts nor ends the probe.
TEST_F(NoMoveProbe, CastlingPositionsAreSkipped)
{
    std::map<std::string, uint16_t> lengths{{"a8b8", 3}};
    g_mateLengths = &lengths;
    // White's king and h1 rook stand at home from the root: every reply keeps the castling right.
    TTestRoot root("k7/8/8/8/8/8/8/R3K2R b K - 0 1", TPlies{9, 11});
    EXPECT_EQ(1, Probe(*root));
    EXPECT_EQ(0, g_loads);
}

} // namespace

// ---- One White piece against a Black pawn ------------------------------------------------------------------

#include "heuristics/pawn_stoppers.h"

namespace {

struct TStopCase {
    const char* fen;
    const char* pawn;
    const char* stopper;
    int depth;
    bool expected;
    const char* what;
};

TEST(PawnStoppers, CanWhitePieceStopBlackPawn)
{
    const TStopCase cases[] = {
        {"4k3/8/8/8/8/5p2/5P2/4K3 w - - 0 1", "f3", "f2", 1, true, "a White pawn right below blocks it"},
        {"4k3/8/8/8/8/5p2/4P3/4K3 w - - 0 1", "f3", "e2", 1, false, "a pawn beside it neither blocks nor takes it now"},
        {"7k/8/8/8/2p5/4N3/8/4K3 w - - 0 1", "c4", "e3", 1, true, "the knight takes it"},
        {"4r2k/8/8/8/2p5/4N3/8/4K3 w - - 0 1", "c4", "e3", 1, false, "the knight is pinned to its king"},
        {"k7/8/7n/8/7K/5p2/8/8 w - - 0 1", "f3", "h4", 3, true, "the king steps to g3, g4 being covered"},
        {"k7/8/7n/8/7K/5p2/4n3/8 w - - 0 1", "f3", "h4", 3, false, "both common neighbours covered"},
        {"7k/8/8/R7/8/1n5p/8/4K3 b - - 0 1", "h3", "a5", 2, false, "Black takes the stopper"},
        {"7k/5K1p/7P/8/8/8/8/8 b - - 0 1", "h7", "h6", 2, true, "Black has no legal move"},
        {"7k/8/8/8/8/5p2/8/4K3 w - - 0 1", "f3", "a1", 3, false, "no White piece on the stopper square"},
    };
    for (const TStopCase& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(c.expected, CanWhitePieceStopBlackPawn(*root, Sq(c.pawn), Sq(c.stopper), c.depth)) << c.what;
        EXPECT_EQ(0, std::memcmp(&before, &root.m_position, sizeof(TChessboard))) << c.what;
    }
}

// A Black pawn that has just made its double step to e5 beside the White pawn on d5 is taken en passant; set up
// on e5 without that step it is not.
TEST(PawnStoppers, EnPassant)
{
    TTestRoot root("4k3/4p3/8/3P4/8/8/8/4K3 b - - 0 1");
    TChessboard& after = CopyToChildSlot(*root);
    TMove step = M("e7", "e5");
    ASSERT_NE(0, after.MakeBlackMove(&step, false));
    EXPECT_TRUE(CanWhitePieceStopBlackPawn(after, Sq("e5"), Sq("d5"), 1));
    TTestRoot plain("4k3/8/8/3Pp3/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(CanWhitePieceStopBlackPawn(*plain, Sq("e5"), Sq("d5"), 1));
}

TEST(PawnStoppers, TwoPawnsAndPassedPawns)
{
    // The king holds f3 and the rook takes a4 on its file: both pawns stopped. One pawn or three: false.
    TTestRoot root("7k/8/8/8/p7/5pK1/8/R7 w - - 0 1");
    TSquareList two{{Sq("a4"), Sq("f3")}, 2};
    EXPECT_TRUE(CanWhiteStopTwoBlackPawns(*root, two));
    TSquareList one{{Sq("a4")}, 1};
    EXPECT_FALSE(CanWhiteStopTwoBlackPawns(*root, one));
    TTestRoot three("7k/8/8/7p/p7/5pK1/8/R7 w - - 0 1");
    TSquareList all{{Sq("a4"), Sq("f3"), Sq("h5")}, 3};
    EXPECT_FALSE(CanWhiteStopTwoBlackPawns(*three, all));

    // The listed pawns first, then every other Black pawn without a White pawn below it on its file or beside it.
    TTestRoot pawns("7k/p7/2p5/8/1P3p2/8/8/4K1R1 w - - 0 1");
    TSquareList listed{{Sq("f4"), Sq("e4")}, 2};
    TSquareList out;
    out.Clear();
    CollectPassedBlackPawns(*pawns, listed, out);
    std::vector<std::string> names;
    for (int i = 0; i < out.m_byCount; ++i)
        names.push_back(std::string{char('a' + FileOf(out.m_bySquares[i])), char('1' + RankOf(out.m_bySquares[i]))});
    EXPECT_EQ((std::vector<std::string>{"f4"}), names); // a7 and c6 have the b4 pawn below them
    EXPECT_EQ(Sq("g1"), FindFirstWhiteOfficer(*pawns));
    EXPECT_EQ(255, FindFirstWhiteOfficer(*TTestRoot("7k/8/8/8/8/8/P7/K7 w - - 0 1")));
}

} // namespace

// ---- Black pawns, knights and pieces -------------------------------------------------------------------------

#include "heuristics/black_piece_mobility.h"

namespace {

TEST(BlackPieceMobility, PawnRunAndKnightCatch)
{
    // A pawn on the 7th rank: only the promotion square counts, and the bishop standing there does not stop it by
    // itself; the Black king next to it (White not covering a8) does.
    EXPECT_FALSE(CanBlackStopWhitePawnRun(PositionFromFen("b6k/P7/8/8/8/8/8/K7 w - - 0 1"), 0, 6, 255));
    EXPECT_TRUE(CanBlackStopWhitePawnRun(PositionFromFen("bk6/P7/8/8/8/8/8/K7 w - - 0 1"), 0, 6, 255));
    EXPECT_FALSE(CanBlackStopWhitePawnRun(PositionFromFen("bk6/P7/8/8/8/8/8/K7 w - - 0 1"), 0, 6, Sq("b8")));
    // A piece beyond the next square stands in the way.
    EXPECT_TRUE(CanBlackStopWhitePawnRun(PositionFromFen("n6k/8/8/P7/8/8/8/K7 w - - 0 1"), 0, 4, 255));

    // The knight takes the b2 pawn at once, unless the White king guards b2 (and every way round is guarded).
    EXPECT_TRUE(CanBlackKnightCatchWhitePawn(PositionFromFen("7k/8/8/8/2n5/8/1P6/7K w - - 0 1"), Sq("c4"), 1, 1));
    EXPECT_FALSE(CanBlackKnightCatchWhitePawn(PositionFromFen("7k/8/8/8/2n5/8/1P6/2K5 w - - 0 1"), Sq("c4"), 1, 1));
    EXPECT_FALSE(CanBlackKnightCatchWhitePawn(PositionFromFen("7k/8/8/8/8/8/1n6/7K w - - 0 1"), Sq("b2"), 1, 1));
}

TEST(BlackPieceMobility, MovedPawnThreatsAndMovablePawns)
{
    // After ...b5 the pawn attacks the White bishop on a4 / only a White pawn on c4 and the king.
    TTestRoot bishop("4k3/1p6/8/8/B7/8/8/4K3 b - - 0 1");
    TChessboard& a = CopyToChildSlot(*bishop);
    TMove push = M("b7", "b5");
    ASSERT_NE(0, a.MakeBlackMove(&push, false));
    EXPECT_TRUE(DoesMovedBlackPawnThreatenOfficer(a));
    TTestRoot pawn("4k3/1p6/8/8/2P5/8/8/4K3 b - - 0 1");
    TChessboard& b = CopyToChildSlot(*pawn);
    push = M("b7", "b5");
    ASSERT_NE(0, b.MakeBlackMove(&push, false));
    EXPECT_FALSE(DoesMovedBlackPawnThreatenOfficer(b));
    // A push that would fork onto a knight two ranks down.
    TTestRoot fork("4k3/8/1p6/8/8/2N5/8/4K3 b - - 0 1");
    TChessboard& c = CopyToChildSlot(*fork);
    TMove step = M("b6", "b5");
    ASSERT_NE(0, c.MakeBlackMove(&step, false));
    EXPECT_TRUE(DoesMovedBlackPawnThreatenOfficer(c));

    // b7 can push, c5 is blocked and can take nothing, the pinned f6 pawn cannot leave the diagonal, h5 is excluded.
    const TChessboard pawns = PositionFromFen("7k/1p6/5p2/2p4p/2P5/8/8/B3K3 w - - 0 1");
    EXPECT_EQ(1, CountMovableBlackPawns(pawns, Sq("h5")));
    EXPECT_EQ(2, CountMovableBlackPawns(pawns, 255));
}

TEST(BlackPieceMobility, NeighboursAndSafeMoves)
{
    uint8_t board[64] = {};
    board[Sq("a2")] = BP;
    board[Sq("b1")] = BN;
    board[Sq("b2")] = BB;
    EXPECT_FALSE(HasNonBlackNeighbourSquare(board, 0, 0)); // a corner has three neighbours only
    board[Sq("b1")] = WN;
    EXPECT_TRUE(HasNonBlackNeighbourSquare(board, 0, 0));

    // The knight on a8 has b6 and c7: c7 hangs to the queen on c1, b6 is safe; with the queen on c6 both hang.
    TTestRoot safe("n6k/8/8/8/8/8/8/2Q3K1 b - - 0 1");
    EXPECT_TRUE(CanBlackPieceMoveSafely(*safe, Sq("a8")));
    TTestRoot trapped("n6k/8/2Q5/8/8/8/8/6K1 b - - 0 1");
    EXPECT_FALSE(CanBlackPieceMoveSafely(*trapped, Sq("a8")));
    // White in check whose only evasion takes the checking knight: false; the same knight after White's pass.
    TTestRoot inCheck("7k/8/8/8/8/1n6/PP6/KB6 w - - 0 1");
    EXPECT_FALSE(CanBlackPieceMoveSafely(*inCheck, Sq("b3")));
    TTestRoot quiet("7k/8/8/8/8/2n5/PP6/KB6 w - - 0 1");
    EXPECT_TRUE(CanBlackPieceMoveSafely(*quiet, Sq("c3")));
}

} // namespace

// ---- Pawn races and the Black king's region ----------------------------------------------------------------

#include "heuristics/pawn_races.h"

namespace {

TEST(PawnRaces, BlackKingRegionSpan)
{
    EXPECT_EQ(0, CountBlackKingRegionSpan(PositionFromFen("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"))); // mated: no square
    EXPECT_EQ(1, CountBlackKingRegionSpan(PositionFromFen("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1"))); // stalemated: its own
    EXPECT_EQ(8, CountBlackKingRegionSpan(PositionFromFen("8/8/8/4k3/8/8/8/K7 b - - 0 1")));
    // A hypothetical queen move equals the span of the position with the move made; the position is unchanged.
    const TChessboard before = PositionFromFen("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
    TChessboard p = before;
    EXPECT_EQ(CountBlackKingRegionSpan(PositionFromFen("k7/8/1K6/Q7/8/8/8/8 b - - 0 1")),
              CountBlackKingRegionSpanAfterMove(p, Sq("c7"), Sq("a5")));
    EXPECT_LT(1, CountBlackKingRegionSpanAfterMove(p, Sq("c7"), Sq("a5")));
    EXPECT_EQ(0, std::memcmp(&before, &p, sizeof(TChessboard)));
}

TEST(PawnRaces, RunsPastMinorPiecesAndPassedPawns)
{
    struct TCase {
        const char* fen;
        bool expected;
        const char* what;
    };
    const TCase runs[] = {
        {"7k/8/8/P7/8/8/8/K7 w - - 0 1", true, "the king outside the pawn's square"},
        {"8/8/2k5/P7/8/8/8/K7 w - - 0 1", false, "the king on a free diagonal of a8 inside the square"},
        {"8/8/8/P1k5/8/8/8/K7 w - - 0 1", false, "the king within two files, no White queen"},
        {"2n4k/8/8/P7/8/8/8/K7 w - - 0 1", false, "the knight reaches a7 in front of the pawn"},
        {"7k/8/8/P7/8/8/8/K6r w - - 0 1", false, "a Black rook"},
    };
    for (const TCase& c : runs) {
        TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, CanWhitePawnRunPastMinorPieces(p, 4, 0, 4)) << c.what;
    }

    uint8_t board[64] = {};
    board[Sq("e3")] = WP;
    EXPECT_TRUE(HasPassedWhitePawnBelow(board, Sq("e7")));
    board[Sq("d5")] = BP; // beside the pawn's path: not passed
    EXPECT_FALSE(HasPassedWhitePawnBelow(board, Sq("e7")));
    board[Sq("d5")] = EMPTY;
    board[Sq("e5")] = BP; // a Black pawn on the file below the square ends the walk
    EXPECT_FALSE(HasPassedWhitePawnBelow(board, Sq("e7")));

    EXPECT_TRUE(CanWhitePawnBelowRun(PositionFromFen("7k/8/8/8/8/P7/8/K7 w - - 0 1"), 0, 6));
    EXPECT_FALSE(CanWhitePawnBelowRun(PositionFromFen("7k/8/8/8/N7/P7/8/K7 w - - 0 1"), 0, 6)); // a knight first
}

TEST(PawnRaces, RaceRatingsAndTakingAtOnce)
{
    const TSquareList none{{}, 0};
    EXPECT_EQ(0, RateBlackPawnRace(PositionFromFen("7k/8/8/1p6/2P5/8/8/K7 w - - 0 1"), Sq("c4"), 255, none, none));
    EXPECT_EQ(0, RateBlackPawnRace(PositionFromFen("8/8/8/3k4/2P5/8/8/K7 w - - 0 1"), Sq("c4"), 255, none, none));
    EXPECT_EQ(2, RateBlackPawnRace(PositionFromFen("7k/8/8/8/2P5/8/8/K7 w - - 0 1"), Sq("c4"), 255, none, none));

    EXPECT_TRUE(CanWhiteTakeAtOnce(PositionFromFen("7k/8/8/8/8/1p6/K7/8 w - - 0 1"), Sq("b3")));
    EXPECT_FALSE(CanWhiteTakeAtOnce(PositionFromFen("7k/8/8/8/2p5/1p6/K7/8 w - - 0 1"), Sq("b3"))); // c4 defends b3
    EXPECT_TRUE(CanWhiteTakeAtOnce(PositionFromFen("7k/8/8/8/8/pR6/8/K7 w - - 0 1"), Sq("a3")));

    // A lone Black pawn runs; the capture flag says whether White can take it at once.
    TChessboard far = PositionFromFen("7k/8/8/8/8/p7/8/7K w - - 0 1");
    TSquareList running, marked;
    uint8_t flags[23] = {};
    ListRunningBlackPawnsWithCapture(far, running, flags, marked);
    ASSERT_EQ(1, running.m_byCount);
    EXPECT_EQ(Sq("a3"), running.m_bySquares[0]);
    EXPECT_EQ(0, flags[0]);
}

} // namespace

// ---- Score terms -----------------------------------------------------------------------------------------------

namespace {

// The accumulators of one candidate's terms, the node set up as the filter does (15 plies left: the terms that
// need 17 stay out).
TStaticCandidate ScoreTerms(const char* fen, TMove move, TPlies plies = TPlies{15, 15}, uint16_t setupFlags = 0)
{
    TTestRoot root(fen, plies);
    root->m_shSetupFlags = static_cast<int16_t>(root->m_shSetupFlags | setupFlags);
    TNodeFilterState state;
    SetUpFilterNode(*root, state, nullptr);
    state.m_chMutualBlockade = 0;
    TStaticNodeFeatures features;
    ComputeStaticNodeFeatures(*root, state, features);
    TChessboard& child = CopyToChildSlot(*root);
    TMove played = move;
    EXPECT_NE(0, child.MakeWhiteMove(&played)) << MoveName(move);
    TStaticCandidate candidate;
    candidate.m_move = move;
    candidate.m_byMoving = root->m_board[move.from];
    EXPECT_FALSE(ApplyStaticScoreTerms(*root, child, state, features, candidate));
    return candidate;
}

// A free capture of a knight counts its value (3) in the balance, three times when the capturing queen is White's
// last piece besides the king; in that queen ending taking the undefended Black minor piece earns 7 more.
TEST(StaticScoreTerms, FreeCaptureBalance)
{
    EXPECT_EQ(-3, ScoreTerms("4k3/8/8/3n4/8/8/8/K2Q3N w - - 0 1", M("d1", "d5")).m_chPoints);
    EXPECT_EQ(-9 - 7, ScoreTerms("4k3/8/8/3n4/8/8/8/K2Q4 w - - 0 1", M("d1", "d5")).m_chPoints);
    // A queen left where the Black king takes it: Black gains a queen's rank.
    const TStaticCandidate lost = ScoreTerms("4k3/8/8/8/8/8/8/K2Q3N w - - 0 1", M("d1", "e7"));
    EXPECT_EQ(4, lost.m_byBlackGain);
}

// Under the lone-bishop mark a move onto the other colour than Black's only bishop gains 2 points, onto its colour
// costs 1, a bishop's own move gets nothing (5 plies left: the pawns cannot promote, no pawn term applies).
TEST(StaticScoreTerms, LoneBlackBishopColour)
{
    const char* fen = "4k3/8/8/5b2/8/8/P7/K1B5 w - - 0 1"; // f5 is a light square, the c1 bishop a dark one
    const auto change = [&](TMove move) {
        return ScoreTerms(fen, move, TPlies{5, 5}, 0x10).m_chPoints - ScoreTerms(fen, move, TPlies{5, 5}).m_chPoints;
    };
    EXPECT_EQ(-2, change(M("a2", "a3")));
    EXPECT_EQ(1, change(M("a2", "a4")));
    EXPECT_EQ(0, change(M("c1", "d2")));
}

// A knight two king steps nearer the Black king: bonus - 16 with a White rook on the board, - 1 when Black keeps a
// rook.
TEST(StaticScoreTerms, KnightApproach)
{
    const TStaticCandidate plain = ScoreTerms("8/8/8/4k3/8/8/8/KN5R w - - 0 1", M("b1", "c3"));
    EXPECT_EQ(-16, plain.m_chBonus);
    EXPECT_EQ(0, plain.m_chPoints);
    EXPECT_EQ(-1, ScoreTerms("1r6/8/8/4k3/8/8/8/KN5R w - - 0 1", M("b1", "c3")).m_chBonus);
}

TEST(StaticScoreTerms, NoMoveProbeDropAndSmallTests)
{
    EXPECT_EQ(71, NoMoveProbeScoreDrop(20)); // (2240 - 800) / 28 + 20
    EXPECT_EQ(100, NoMoveProbeScoreDrop(1));
    EXPECT_EQ(20, NoMoveProbeScoreDrop(56));
    EXPECT_EQ(20, NoMoveProbeScoreDrop(200));

    EXPECT_EQ(0, KingsWalkChange(255, 255));
    EXPECT_EQ(6, KingsWalkChange(255, 3));
    EXPECT_EQ(-6, KingsWalkChange(3, 255));
    EXPECT_EQ(-2, KingsWalkChange(1, 3));
    // A bishop on a1 sees the long diagonal up to the Black pawn on e5, which counts.
    EXPECT_EQ(4, CountDiagonalMobility(PositionFromFen("7k/8/8/4p3/8/8/8/B6K w - - 0 1"), Sq("a1")));
    EXPECT_TRUE(CanBlackKingStepOffRim(PositionFromFen("k7/8/8/8/8/8/8/6RK w - - 0 1")));
    EXPECT_FALSE(CanBlackKingStepOffRim(PositionFromFen("k7/8/1R6/8/8/8/8/7K w - - 0 1")));
    EXPECT_EQ(Sq("d1"), FindBlackCounterThreat(PositionFromFen("4k3/8/8/8/8/8/2p5/3Q3K w - - 0 1")));
    // A rook against a rook gains only when nothing defends it.
    EXPECT_EQ(Sq("d1"), FindBlackCounterThreat(PositionFromFen("4k3/8/8/8/8/8/8/r2R3K w - - 0 1")));
    EXPECT_EQ(255, FindBlackCounterThreat(PositionFromFen("4k3/8/8/8/8/8/3K4/r2R4 w - - 0 1")));
    EXPECT_EQ(Sq("e6"), FindLeadingWhitePawn(PositionFromFen("4k3/8/4P3/1P6/8/8/P7/7K w - - 0 1")));
    EXPECT_EQ(-1, FindLeadingWhitePawn(PositionFromFen("4k3/8/8/8/8/8/8/7K w - - 0 1")));
}

} // namespace

#include "heuristics/static_scoring_terms.h"

namespace {

// The lone rook holding the d-file between two Black pawns: the White king stepping quietly from the 3rd rank to
// the 2nd scores 5 points worse with the Black king on the 4th or 5th rank, nothing with it on the 6th.
TEST(StaticScoreTerms, RookAgainstTwoPawnsKingStep)
{
    for (const auto& [fen, expected] : {std::pair{"8/8/8/6k1/8/4K3/8/3R4 w - - 0 1", 5},
                                        std::pair{"8/8/6k1/8/8/4K3/8/3R4 w - - 0 1", 0}}) {
        TTestRoot root(fen);
        TStaticNodeFeatures features;
        features.m_byRookFileBetweenPawns = 3;
        TChessboard& child = CopyToChildSlot(*root);
        TMove step = M("e3", "e2");
        ASSERT_NE(0, child.MakeWhiteMove(&step));
        TStaticCandidate candidate;
        candidate.m_move = M("e3", "e2");
        candidate.m_byMoving = WK;
        ApplyRookAgainstTwoPawns(*root, child, features, candidate);
        EXPECT_EQ(expected, candidate.m_chPoints) << fen;
    }
}

} // namespace

namespace {

// Pawn endings: the e6 pawn guards d5, so only e6 is loose; the kings' weighted distances to it (rank difference +
// 16 x the larger difference + file difference). A White pawn with a neighbour below it is not loose.
TEST(StaticScoreTerms, LoosePawnDistances)
{
    const TChessboard p = PositionFromFen("7k/8/4p3/3p4/8/2P5/1P6/K7 w - - 0 1");
    TSquareList64 black, white;
    int8_t second = 0;
    EXPECT_EQ(5 + 16 * 5 + 4, RateBlackKingPawnDefence(p, black, &second));
    EXPECT_EQ(2 + 16 * 3 + 3, second);
    ASSERT_EQ(1, black.m_byCount);
    EXPECT_EQ(Sq("e6"), black.m_bySquares[0]);
    EXPECT_EQ(1 + 16 * 1 + 1, MaxWhiteKingDistanceToLoosePawns(p, white)); // b2; c3 has b2 below it
    ASSERT_EQ(1, white.m_byCount);
    EXPECT_EQ(Sq("b2"), white.m_bySquares[0]);
    EXPECT_EQ(127, RateBlackKingPawnDefence(PositionFromFen("7k/6p1/8/8/8/8/8/K7 w - - 0 1"), black, &second));
}

} // namespace

namespace {

TEST(StaticScoreTerms, ChecksCapturesAndShields)
{
    // The rook's check from a8: the bishop on d5 takes it; without it nothing does; no check at all: false.
    EXPECT_FALSE(IsCheckWithoutCapture(PositionFromFen("R5k1/8/8/3b4/8/8/8/6K1 b - - 0 1")));
    EXPECT_TRUE(IsCheckWithoutCapture(PositionFromFen("R5k1/8/8/8/8/8/8/6K1 b - - 0 1")));
    EXPECT_FALSE(IsCheckWithoutCapture(PositionFromFen("6k1/8/8/8/8/8/8/R5K1 b - - 0 1")));

    // White takes the blocked pawn on a4 (rim: 2) or on d4 (1); none: 0.
    const TSquareList rim{{Sq("a4")}, 1}, inner{{Sq("d4")}, 1};
    EXPECT_EQ(2, RateStopSquaresFreed(PositionFromFen("7k/8/8/8/p7/1P6/8/K7 w - - 0 1"), rim));
    EXPECT_EQ(1, RateStopSquaresFreed(PositionFromFen("7k/8/8/8/3p4/2P5/8/K7 w - - 0 1"), inner));
    EXPECT_EQ(0, RateStopSquaresFreed(PositionFromFen("7k/8/8/8/3p4/3P4/8/K7 w - - 0 1"), inner));

    // A loose knight falls to the rook; defended by a pawn it does not (the rook is worth more); a pawn takes it.
    TChessboard loose = PositionFromFen("7k/8/8/n7/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(CanWhiteWinBlackOfficerByCapture(loose));
    TTestRoot defended("7k/8/1p6/n7/8/8/8/R3K3 w - - 0 1");
    EXPECT_FALSE(CanWhiteWinBlackOfficerByCapture(*defended));
    TTestRoot byPawn("7k/8/1p6/n7/1P6/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(CanWhiteWinBlackOfficerByCapture(*byPawn));

    // The bishop on a1 reaches g7 beside its king in one move once the queen on e5 is lifted.
    TChessboard shield = PositionFromFen("7k/8/8/4Q3/8/8/8/b3K3 w - - 0 1");
    const TChessboard before = shield;
    EXPECT_EQ(1, RateBishopShieldOfBlackKing(shield, Sq("a1"), Sq("e5")));
    EXPECT_EQ(0, std::memcmp(&before, &shield, sizeof(TChessboard)));
}

} // namespace

namespace {

TEST(StaticScoreTerms, KingRoutesToPawns)
{
    // The White king's route from e1 to the pawn on e7 starts next to it; with that square barred it starts elsewhere.
    TTestRoot root("k7/4p3/8/8/8/8/8/4K3 w - - 0 1");
    uint8_t first = 255, second = 255;
    ASSERT_TRUE(FindWhiteKingRouteToPawn(*root, Sq("e1"), Sq("e7"), 255, first));
    EXPECT_EQ(1, std::max(std::abs(FileOf(first) - 4), std::abs(RankOf(first) - 0)));
    ASSERT_TRUE(FindWhiteKingRouteToPawn(*root, Sq("e1"), Sq("e7"), first, second));
    EXPECT_NE(first, second);

    // The Black king's way to its pawns: near 0, far (a long walk) 255, none listed 1, a Black officer 0.
    TSquareList near{{Sq("g6")}, 1}, far{{Sq("a2")}, 1}, none{{}, 0};
    TTestRoot kings("7k/8/6p1/8/8/8/p7/4K3 w - - 0 1");
    EXPECT_EQ(0, RateBlackKingRouteToPawns(*kings, near));
    EXPECT_EQ(255, RateBlackKingRouteToPawns(*kings, far));
    EXPECT_EQ(1, RateBlackKingRouteToPawns(*kings, none));
    TTestRoot officer("7k/8/6p1/8/8/8/p7/4K2n w - - 0 1");
    EXPECT_EQ(0, RateBlackKingRouteToPawns(*officer, far));
}

} // namespace

namespace {

// Every term leaves the candidate's position as it found it (the tests that play moves use the slots after it, or
// keep it aside), on random positions and a few endings, under the heuristics that switch terms on.
TEST(StaticScoreTerms, TermsLeaveTheChildUnchanged)
{
    std::vector<TChessboard> positions = RandomPositions(160, 2718);
    for (const char* fen : {"8/8/8/8/2k5/8/pp6/R3K3 w - - 0 1", "8/8/8/3k4/8/1p6/8/K2Q4 w - - 0 1",
                            "8/1p6/8/2k5/8/8/p7/R5K1 w - - 0 1", "7k/8/1n6/8/8/8/8/R3K3 w - - 0 1",
                            "8/8/8/8/8/5K1k/4N2p/R7 w - - 0 1"})
        positions.push_back(PositionFromFen(fen));
    int tried = 0;
    for (const TChessboard& random : positions) {
        if (!random.IsWhiteToMove())
            continue;
        for (const uint32_t mask : {0u, static_cast<uint32_t>(SH_CAPTUREKNIGHT),
                                    static_cast<uint32_t>(SH_AREKINGSNEAR | SH_ONECOLORPLAYPOSSIBLE),
                                    static_cast<uint32_t>(SH_KEEPKINGWITHINEXTEDGE | SH_SWEEPINGWHITEROOK)}) {
            TChessboard position = random;
            position.m_wPliesLeft = 39;
            position.m_wPliesAtRoot = 41;
            position.m_dwSpecialHeuristics = mask;
            TTestRoot root(position);
            TNodeFilterState state;
            SetUpFilterNode(*root, state, nullptr);
            PrepareChoiceOfPass(*root, state);
            state.m_chMutualBlockade = IsMutualBlockadePosition(*root) ? 1 : 0;
            TStaticNodeFeatures features;
            ComputeStaticNodeFeatures(*root, state, features);
            const TChessboard node = *root;
            for (const TMove& move : AllMoves(*root)) {
                TChessboard& child = CopyToChildSlot(*root);
                TMove played = move;
                if (child.MakeWhiteMove(&played) == 0)
                    continue;
                const TChessboard before = child;
                TStaticCandidate candidate;
                candidate.m_move = move;
                candidate.m_byMoving = root->m_board[move.from];
                ApplyStaticScoreTerms(*root, child, state, features, candidate);
                ASSERT_EQ(0, std::memcmp(&before, &child, sizeof(TChessboard))) << MoveName(move) << " " << node.GetFEN(false);
                ASSERT_EQ(0, std::memcmp(&node, &root.m_position, sizeof(TChessboard))) << MoveName(move);
            }
            ++tried;
        }
    }
    EXPECT_GT(tried, 200);
}

} // namespace

namespace {

TEST(StaticScoreTerms, PawnEndingsWon)
{
    // The a7 pawn: the Black king far away wins; two squares from a8 with b7 and b8 free it does not.
    EXPECT_TRUE(IsWhitePawnEndingWon(PositionFromFen("8/P7/8/8/5k2/8/8/7K w - - 0 1")));
    EXPECT_FALSE(IsWhitePawnEndingWon(PositionFromFen("2k5/P7/8/8/8/8/8/7K w - - 0 1")));
    EXPECT_FALSE(IsWhitePawnEndingWon(PositionFromFen("n6k/P7/8/8/8/8/8/7K w - - 0 1"))); // a8 is held
    EXPECT_TRUE(AnyWhitePawnUnstoppable(PositionFromFen("8/P7/8/8/5k2/8/8/7K w - - 0 1")));
    EXPECT_FALSE(AnyWhitePawnUnstoppable(PositionFromFen("k7/8/8/8/8/p7/P7/7K w - - 0 1"))); // blocked
}

} // namespace

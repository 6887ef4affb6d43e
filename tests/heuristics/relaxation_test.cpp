// The step-by-step relaxation of the special heuristics: the ladder's order down to the empty mask, the
// two-call swaps of the figure list, the FindForcedMate widenings with the time rule, the relaxation log and the
// count of the steps ahead.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/problem/ui_services.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/relaxation.h"
#include "heuristics/start_position_check.h"

namespace {

// A White-to-move root with a search context and a problem of its own.
struct TRelaxFixture {
    explicit TRelaxFixture(const char* fen, uint32_t mask) : root(fen)
    {
        root->m_pProblem = &problem;
        root->m_dwSpecialHeuristics = mask;
        root->m_dwHeurParams = root->ComputeHeurParams();
    }
    TSearchState& State() { return root->m_pSearchContext->m_state; }
    TChessProblem problem;
    TTestRoot root;
};

struct TStep {
    uint8_t result;
    uint32_t mask; // after the step
};

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

void ExpectSteps(TRelaxFixture& f, const std::vector<TStep>& steps, const std::string& what)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const uint8_t result = TryRelaxSpecialHeuristics(*f.root);
        EXPECT_EQ(result, steps[i].result) << what << ", step " << i + 1;
        EXPECT_EQ(Hex(f.root->m_dwSpecialHeuristics), Hex(steps[i].mask)) << what << ", step " << i + 1;
        EXPECT_EQ(f.root->m_dwHeurParams, f.root->ComputeHeurParams()) << what << ", step " << i + 1;
    }
}

// A quiet centre position: White king, queen-less light material, Black king on e5 far from every edge.
constexpr const char* CENTRE = "8/8/8/4k3/8/8/8/K1B5 w - - 0 1";

TEST(Relaxation, LadderRunsDownToTheEmptyMaskInItsOrder)
{
    const uint32_t plain = SH_AREKINGSNEAR | SH_SWEEPINGWHITEROOK | SH_ONECOLORPLAYPOSSIBLE |
                           SH_DONTLEAVEMAINDIAGONAL | 0x100 | SH_SAVEQUEENROOK | SH_DONTLETBLACKQUEENCHECKTWICE |
                           SH_SINGLEQUEENMATE | SH_SKIPWORSTWHITEMOVES | SH_KEEPKINGNEARCORNER | SH_SEASNAKE |
                           SH_ZUGZWANG;
    // Each step removes the next bit of the ladder; the unnamed 0x100 has no step and goes with the last call.
    const uint32_t order[] = {SH_SWEEPINGWHITEROOK, SH_ZUGZWANG, SH_SEASNAKE, SH_ONECOLORPLAYPOSSIBLE,
                              SH_KEEPKINGNEARCORNER, SH_DONTLEAVEMAINDIAGONAL, SH_SINGLEQUEENMATE,
                              SH_DONTLETBLACKQUEENCHECKTWICE, SH_SKIPWORSTWHITEMOVES, SH_SAVEQUEENROOK,
                              SH_AREKINGSNEAR};
    TRelaxFixture f(CENTRE, plain);
    f.root->m_byRestrictionMode |= 2;
    std::vector<TStep> steps;
    uint32_t mask = plain;
    for (uint32_t bit : order) {
        mask &= ~bit;
        steps.push_back({RELAX_STEP, mask});
    }
    steps.push_back({RELAX_NOTHING_LEFT, 0});
    ExpectSteps(f, steps, "plain bits");
    EXPECT_EQ(f.State().m_byRelaxationCount, steps.size());
    EXPECT_EQ(f.problem.m_bSafeMode, 1) << "dropping the sea snake turns quick mode off";
    EXPECT_EQ(f.root->m_byRestrictionMode & 3, 0) << "the square-colour mode goes with its heuristic";
}

TEST(Relaxation, SingleBitsAndSwitches)
{
    const struct {
        const char* what;
        uint32_t mask;
        std::function<void(TRelaxFixture&)> setup;
        std::vector<TStep> steps;
    } cases[] = {
        {"the sweeping rook alone", SH_SWEEPINGWHITEROOK, nullptr, {{RELAX_NOTHING_LEFT, 0}}},
        {"a bit without a step of its own", 0x100, nullptr, {{RELAX_NOTHING_LEFT, 0}}},
        {"relaxation off empties any mask", SH_KEEPKINGONTHEEDGE | SH_ZUGZWANG,
         [](TRelaxFixture& f) { f.State().bLetRelaxHeuristics = 0; }, {{RELAX_NOTHING_LEFT, 0}}},
        {"the strict surround rule loses its option first", SH_ASSERTBLACKKINGSURROUNDED,
         [](TRelaxFixture& f) { f.State().bSurroundedStrict = 1; },
         {{RELAX_STEP, SH_ASSERTBLACKKINGSURROUNDED}, {RELAX_NOTHING_LEFT, 0}}},
        {"the strict extended edge loses its option first", SH_KEEPKINGWITHINEXTEDGE,
         [](TRelaxFixture& f) { f.State().bStrictExtendedEdge = 1; },
         {{RELAX_STEP, SH_KEEPKINGWITHINEXTEDGE}, {RELAX_NOTHING_LEFT, 0}}},
        {"the early drops wait for their flags", SH_DONTLETPROMOTEDQUEENMOVE | SH_KEYLINE, nullptr,
         {{RELAX_NOTHING_LEFT, 0}}},
        {"with its flag the promoted-queen rule goes alone", SH_DONTLETPROMOTEDQUEENMOVE | SH_KEYLINE,
         [](TRelaxFixture& f) { f.State().bPromotedQueenRuleRelaxed = 1; },
         {{RELAX_STEP, SH_KEYLINE}, {RELAX_NOTHING_LEFT, 0}}},
        {"the strict edge with flights gives way to the surround rule",
         SH_KEEPKINGONTHEEDGE | SH_SWEEPINGWHITEROOK,
         [](TRelaxFixture& f) {
             f.State().m_bKeepKingOnEdgeStrict = 1;
             f.State().bAlmostStrictKeepKingOnTheEdge = 1;
             f.State().bEdgeSetWithFlights = 1;
         },
         {{RELAX_STEP, SH_KEEPKINGONTHEEDGE}, {RELAX_STEP, SH_ASSERTBLACKKINGSURROUNDED}, {RELAX_NOTHING_LEFT, 0}}},
        // Key figure dropped with the strict edge rule and the figure list on: the figure list and the key figure
        // swap for one pass, then the figure list comes back, then the edge and the figure list go.
        {"key-figure swap", SH_KEYWHITEFIGURE | SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK,
         [](TRelaxFixture& f) {
             f.State().m_bKeepKingOnEdgeStrict = 1;
             f.State().bAlmostStrictKeepKingOnTheEdge = 1;
         },
         {{RELAX_STEP, SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK},
          {RELAX_STEP, SH_KEEPKINGONTHEEDGE | SH_KEYWHITEFIGURE},
          {RELAX_STEP, SH_DONTLETFIGUREUNBLOCK},
          {RELAX_NOTHING_LEFT, 0}}},
        // One White officer and a figure list of three: the list sits out one pass and comes back turned EFF;
        // it sits out once more, and comes back for good with the edge bit dropped in the same call.
        {"figure list suspended for one pass", SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK,
         [](TRelaxFixture& f) {
             f.State().m_bKeepKingOnEdgeStrict = 1;
             f.State().bAlmostStrictKeepKingOnTheEdge = 1;
             f.State().m_byTrackedPieceCount = 3;
         },
         {{RELAX_STEP, SH_KEEPKINGONTHEEDGE},
          {RELAX_STEP, SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK},
          {RELAX_STEP, SH_KEEPKINGONTHEEDGE},
          {RELAX_STEP, SH_DONTLETFIGUREUNBLOCK},
          {RELAX_NOTHING_LEFT, 0}}},
    };
    for (const auto& c : cases) {
        TRelaxFixture f(CENTRE, c.mask);
        if (c.setup)
            c.setup(f);
        ExpectSteps(f, c.steps, c.what);
    }
}

TEST(Relaxation, EmptyMaskIsLeftAlone)
{
    TRelaxFixture f(CENTRE, 0);
    f.State().m_byTrackedPieceCount = 2; // a figure list the search set up by itself makes no pass
    f.root->m_dwHeurParams = 0x1234;
    EXPECT_EQ(TryRelaxSpecialHeuristics(*f.root), RELAX_NOTHING_LEFT);
    EXPECT_EQ(f.root->m_dwHeurParams, 0x1234u);
    EXPECT_EQ(f.State().m_byRelaxationCount, 0);
    EXPECT_EQ(f.State().bFigureListEff, 0);
}

TEST(Relaxation, StrictEdgeOnTheEdgeTurnsNonStrict)
{
    // Black king on the edge (edge bits 0): the strict form goes first, then the bit with its follow-up.
    TRelaxFixture f("4k3/8/8/8/8/8/8/K1B5 w - - 0 1", SH_KEEPKINGONTHEEDGE);
    f.State().m_bKeepKingOnEdgeStrict = 1;
    f.State().bAlmostStrictKeepKingOnTheEdge = 1;
    EXPECT_EQ(TryRelaxSpecialHeuristics(*f.root), RELAX_STEP);
    EXPECT_EQ(f.root->m_dwSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE));
    EXPECT_EQ(f.State().m_bKeepKingOnEdgeStrict, 0);
}

TEST(Relaxation, BlackToMoveFollowsItsParent)
{
    TTestRoot orphan("8/8/8/4k3/8/8/8/K1B5 b - - 0 1");
    orphan->m_dwSpecialHeuristics = SH_ZUGZWANG;
    EXPECT_EQ(TryRelaxSpecialHeuristics(*orphan), RELAX_NOTHING_LEFT);
    EXPECT_EQ(orphan->m_dwSpecialHeuristics, uint32_t(SH_ZUGZWANG)) << "no parent: the mask is kept";

    TRelaxFixture f(CENTRE, SH_ZUGZWANG | SH_AREKINGSNEAR);
    TChessboard child = *f.root;
    child.m_pParent = &f.root.m_position;
    child.m_wPliesLeft = static_cast<uint16_t>(f.root->m_wPliesLeft - 1);
    EXPECT_EQ(TryRelaxSpecialHeuristics(child), RELAX_STEP);
    EXPECT_EQ(child.m_dwSpecialHeuristics, uint32_t(SH_AREKINGSNEAR));
    EXPECT_EQ(f.root->m_dwSpecialHeuristics, uint32_t(SH_AREKINGSNEAR));
    EXPECT_EQ(child.m_dwHeurParams, child.ComputeHeurParams());
}

TEST(Relaxation, EdgeFollowUpWithPawnsOnly)
{
    // Black king in the corner, White with pawns only. Without a promotion in sight and with fewer than five
    // White pawns near the king nothing follows the edge rule; a pawn that runs through lets the extended edge
    // take over.
    const struct {
        const char* what;
        const char* fen;
        uint32_t after;
    } cases[] = {
        {"one blocked pawn", "k7/p7/P7/8/8/8/8/K7 w - - 0 1", 0},
        {"a pawn that runs through", "k7/2K5/1P6/PPPP4/8/8/8/8 w - - 0 1", SH_KEEPKINGWITHINEXTEDGE},
    };
    for (const auto& c : cases) {
        TRelaxFixture f(c.fen, SH_KEEPKINGONTHEEDGE);
        ExpectSteps(f, {{c.after != 0 ? RELAX_STEP : RELAX_NOTHING_LEFT, c.after}}, c.what);
    }
}

TEST(Relaxation, CornerSealNeedsTheKingInAQuarter)
{
    for (const char* fen : {"3k4/8/8/8/8/8/8/K1B5 w - - 0 1", "8/8/8/8/k7/8/8/K1B5 w - - 0 1"}) {
        TRelaxFixture f(fen, SH_KEEPKINGWITHINEXTEDGE);
        EXPECT_FALSE(SetEdgeIncludeCornerIfSealed(*f.root)) << fen;
        EXPECT_EQ(f.State().bEdgeIncludeCorner, 0) << fen;
    }
}

// ---- FindForcedMate ----

TEST(Relaxation, FindForcedMateWidensThenDropsOrRestarts)
{
    const uint32_t mask = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
    {
        // Two ordinary widenings, then the class is exhausted (one White officer: no time rule).
        TRelaxFixture f(CENTRE, mask);
        f.State().m_byFFMStartMode = 2;
        f.State().m_byFFMMode = 2;
        f.State().m_byFFMRelaxationCount = 2;
        ExpectSteps(f, {{RELAX_STEP, mask}, {RELAX_STEP, mask}}, "widenings");
        EXPECT_EQ(f.State().m_byFFMMode, 4);
        ExpectSteps(f, {{RELAX_STEP, SH_KEEPKINGONTHEEDGE}}, "exhausted");
    }
    {
        // Run twice: the first exhaustion restarts the class at its start and clears the option.
        TRelaxFixture f(CENTRE, mask);
        f.State().m_byFFMStartMode = 3;
        f.State().m_byFFMMode = 3;
        f.State().bRunFFMCycleTwice = 1;
        f.State().FFMRelaxCountFirstCycle = 1;
        f.State().m_byFFMRelaxationCount = 0;
        ExpectSteps(f, {{RELAX_STEP, mask}, {RELAX_STEP, mask}}, "first cycle");
        EXPECT_EQ(f.State().m_byFFMMode, 3);
        EXPECT_EQ(f.State().bRunFFMCycleTwice, 0);
        ExpectSteps(f, {{RELAX_STEP, SH_KEEPKINGONTHEEDGE}}, "second cycle");
    }
    {
        // The initial edge pass: the edge bits give way to the extended edge, the first step restores the mask.
        TRelaxFixture f(CENTRE, mask | SH_ASSERTBLACKKINGSURROUNDED);
        EXPECT_FALSE(RelaxFFMToExtEdge(*f.root)) << "only with the option";
        f.State().bFFMInitialEdgePass = 1;
        EXPECT_TRUE(RelaxFFMToExtEdge(*f.root));
        EXPECT_EQ(f.root->m_dwSpecialHeuristics, uint32_t(SH_FINDFORCEDMATE | SH_KEEPKINGWITHINEXTEDGE));
        ExpectSteps(f, {{RELAX_STEP, mask | SH_ASSERTBLACKKINGSURROUNDED}}, "restore");
        EXPECT_EQ(f.State().bFFMInitialEdgePass, 0);
    }
    {
        // A lone White queen against blocked Black pieces skips the class "#1+".
        TRelaxFixture f("4k3/8/8/8/8/8/8/K1Q5 w - - 0 1", mask);
        f.State().m_byFFMStartMode = 2;
        f.State().m_byFFMMode = 3;
        f.State().m_byFFMRelaxationCount = 5;
        ExpectSteps(f, {{RELAX_STEP, mask}}, "lone queen");
        EXPECT_EQ(f.State().m_byFFMMode, 5);
    }
    {
        // Class 5 without a White queen in a short problem goes on to 6.
        TRelaxFixture f(CENTRE, mask);
        f.root->m_wPliesAtRoot = 9;
        f.State().m_byFFMStartMode = 5;
        f.State().m_byFFMMode = 5;
        ExpectSteps(f, {{RELAX_STEP, mask}}, "5 to 6");
        EXPECT_EQ(f.State().m_byFFMMode, 6);
    }
}

class TLogCapture : public TSolvingUi {
public:
    void ShowMessage(const std::wstring&, const std::wstring&, TMessageIcon) override {}
    TAnswer AskQuestion(const std::wstring&, const std::wstring&, TQuestionButtons, TAnswer answer) override
    {
        return answer;
    }
    void WriteProgramLog(const std::string& line) override { m_lines.push_back(line); }
    std::vector<std::string> m_lines;
};

uint64_t g_now = 0;
uint64_t TestClock() { return g_now; }

TEST(Relaxation, TimeRuleWidensOnlyBelowOneSecond)
{
    // Two White rooks, no queen: the time rule may widen.
    constexpr const char* ROOKS = "8/8/8/4k3/8/8/8/K1RR4 w - - 0 1";
    constexpr uint64_t START = 50000;
    const struct {
        uint64_t calc;
        uint8_t mode;
        const char* fen;
        uint8_t result;
        uint8_t modeAfter;
        const char* logLine; // null: none
    } cases[] = {
        {799, 2, ROOKS, RELAX_TIME_STEP, 4, nullptr},
        {800, 2, ROOKS, RELAX_TIME_STEP, 4,
         "Time dependent relaxation near the limit: calcTime=800 msec.; limit=1000 msec. (additional relaxation "
         "accepted)"},
        {999, 3, ROOKS, RELAX_TIME_STEP, 4, "Time dependent relaxation near the limit: calcTime=999 msec.; "
                                            "limit=1000 msec. (additional relaxation accepted)"},
        {1000, 2, ROOKS, RELAX_STEP, 2, "Time dependent relaxation near the limit: calcTime=1000 msec.; "
                                        "limit=1000 msec. (additional relaxation refused)"},
        {1200, 2, ROOKS, RELAX_STEP, 2, "Time dependent relaxation near the limit: calcTime=1200 msec.; "
                                        "limit=1000 msec. (additional relaxation refused)"},
        {1201, 2, ROOKS, RELAX_STEP, 2, nullptr},
        {10, 4, ROOKS, RELAX_TIME_STEP, 6, nullptr},
        {10, 5, ROOKS, RELAX_TIME_STEP, 6, nullptr},
        {10, 6, ROOKS, RELAX_STEP, 6, nullptr},
        {10, 2, "8/8/8/4k3/8/8/8/K1RQR3 w - - 0 1", RELAX_STEP, 2, nullptr}, // class 2 with a queen: never
        {10, 2, "8/8/8/4k3/8/8/8/K1R5 w - - 0 1", RELAX_STEP, 2, nullptr},   // one officer: no time rule
    };
    TLogCapture capture;
    SetSolvingUi(&capture);
    SetRelaxationClock(&TestClock);
    for (const auto& c : cases) {
        const std::string what = std::string(c.fen) + " calc " + std::to_string(c.calc);
        capture.m_lines.clear();
        TRelaxFixture f(c.fen, SH_FINDFORCEDMATE | SH_AREKINGSNEAR);
        f.State().m_byFFMStartMode = c.mode;
        f.State().m_byFFMMode = c.mode;
        f.problem.m_nSolveStartTick64 = START;
        f.problem.m_nLastProgressTick = START;
        g_now = START + c.calc;
        EXPECT_EQ(TryRelaxSpecialHeuristics(*f.root), c.result) << what;
        EXPECT_EQ(f.State().m_byFFMMode, c.modeAfter) << what;
        // A refused widening ends the class: the FindForcedMate bit goes.
        const uint32_t expected = c.result == RELAX_TIME_STEP ? SH_FINDFORCEDMATE | SH_AREKINGSNEAR : SH_AREKINGSNEAR;
        EXPECT_EQ(f.root->m_dwSpecialHeuristics, expected) << what;
        ASSERT_EQ(capture.m_lines.size(), c.logLine != nullptr ? 1u : 0u) << what;
        if (c.logLine != nullptr) {
            EXPECT_EQ(capture.m_lines[0], c.logLine) << what;
        }
        if (c.fen == ROOKS) {
            EXPECT_EQ(f.problem.m_anPlyTicks[1], START + c.calc) << what << ": the tick of the first relaxation";
        }
    }
    {
        // A tick stamped in this pass is kept: the second call at the same counter measures the first time.
        TRelaxFixture f(ROOKS, SH_FINDFORCEDMATE);
        f.State().m_byFFMStartMode = 2;
        f.State().m_byFFMMode = 2;
        f.problem.m_nSolveStartTick64 = START;
        f.problem.m_nLastProgressTick = START;
        f.problem.m_anPlyTicks[1] = START + 100;
        g_now = START + 5000;
        EXPECT_EQ(TryRelaxSpecialHeuristics(*f.root), RELAX_TIME_STEP);
        EXPECT_EQ(f.problem.m_anPlyTicks[1], START + 100);
    }
    SetRelaxationClock(nullptr);
    SetSolvingUi(nullptr);
}

// ---- The relaxation log ----

TEST(Relaxation, LogLinesBeforeAndAfter)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("oskavell_relax_log_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::filesystem::remove("TryRelaxSpecialHeuristics.log");
    {
        TRelaxFixture f(CENTRE, SH_SWEEPINGWHITEROOK | SH_ZUGZWANG);
        TryRelaxSpecialHeuristics(*f.root); // the log is off: no file
        EXPECT_FALSE(std::filesystem::exists("TryRelaxSpecialHeuristics.log"));
        f.problem.m_settings.m_bTryRelaxSpecialHeuristicsLog = 1;
        f.root->m_pSearchContext->m_state.m_shThreadId = 7;
        f.root->m_bySolveKind = 2;
        f.root->m_dwSpecialHeuristics = SH_SWEEPINGWHITEROOK | SH_ZUGZWANG;
        TryRelaxSpecialHeuristics(*f.root);
    }
    std::ifstream in("TryRelaxSpecialHeuristics.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(lines.size(), 2u);
    const std::regex before(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d BEFORE th=7 SH_SWEEPINGWHITEROOK, SH_ZUGZWANG)");
    const std::regex after(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d AFTER  th=7 SH_ZUGZWANG)");
    EXPECT_TRUE(std::regex_match(lines[0], before)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], after)) << lines[1];
}

// ---- Figure-list helpers ----

TEST(Relaxation, FigureListReductions)
{
    TRelaxFixture f("q3k3/8/2b5/8/8/3r4/8/K1B5 w - - 0 1", SH_DONTLETFIGUREUNBLOCK);
    TSearchState& s = f.State();
    const uint8_t listed[] = {Sq("d3"), Sq("c6"), Sq("a8")};
    for (int i = 0; i < 3; ++i) {
        s.m_byTrackedPieceSquaresAux[i] = listed[i];
        s.m_byTrackedPieceRootSquares[i] = listed[i];
        f.root->m_byMovedBlackPieces[i] = listed[i];
    }
    s.m_byTrackedPieceCount = 3;
    EXPECT_FALSE(ReleaseRooksFromFigureList(*f.root)) << "no releasable rooks";
    s.ReleasableBlackRooks.AddUnique(Sq("d3"));
    EXPECT_TRUE(ReleaseRooksFromFigureList(*f.root));
    EXPECT_EQ(s.m_byTrackedPieceCount, 2);
    EXPECT_EQ(s.FigureListPreviousCount, 3);
    EXPECT_EQ(s.m_byTrackedPieceSquaresAux[0], Sq("a8")) << "the rook swapped with the last entry";
    EXPECT_EQ(s.ReleasableBlackRooks.m_byCount, 0);

    // With the queen listed the bishop goes; the list is kept in square order.
    EXPECT_TRUE(DropMinorPiecesFromFigureList(*f.root));
    EXPECT_EQ(s.m_byTrackedPieceCount, 1);
    EXPECT_EQ(s.m_byTrackedPieceSquaresAux[0], Sq("a8"));
    EXPECT_EQ(f.root->m_byMovedBlackPieces[0], Sq("a8"));
    EXPECT_EQ(f.root->m_byMovedBlackPieces[1], 255);
    EXPECT_FALSE(DropMinorPiecesFromFigureList(*f.root)) << "one entry is not shortened";
}

TEST(Relaxation, FigureListWithReturnLimitReleasesRooksFirst)
{
    // Three free Black officers: the listed rook is released first, then the whole list goes and, with the
    // fallback on, the candidate filter is told.
    TRelaxFixture f("q3k3/8/2b5/8/8/3r4/8/K1B5 w - - 0 1", SH_DONTLETFIGUREUNBLOCK | SH_AREKINGSNEAR);
    TSearchState& s = f.State();
    const uint8_t listed[] = {Sq("d3"), Sq("c6")};
    for (int i = 0; i < 2; ++i) {
        s.m_byTrackedPieceSquaresAux[i] = listed[i];
        f.root->m_byMovedBlackPieces[i] = listed[i];
    }
    s.m_byTrackedPieceCount = 2;
    s.bFigureListReturnLimit = 1;
    s.FreeBlackOfficerCount = 3;
    s.ReleasableBlackRooks.AddUnique(Sq("d3"));
    ExpectSteps(f, {{RELAX_STEP, SH_DONTLETFIGUREUNBLOCK | SH_AREKINGSNEAR}}, "rook released");
    EXPECT_EQ(s.m_byTrackedPieceCount, 1);
    EXPECT_EQ(s.bRelaxFilterFlag, 0);
    ExpectSteps(f, {{RELAX_STEP, SH_AREKINGSNEAR}}, "list dropped");
    EXPECT_EQ(s.bRelaxFilterFlag, 1);
    EXPECT_EQ(s.bApplyDLFUDynamically, 0);
    // The list left behind still turns EFF (a step of its own) before the last bit goes.
    ExpectSteps(f, {{RELAX_STEP, SH_AREKINGSNEAR}}, "EFF");
    EXPECT_EQ(s.bRelaxFilterFlag, 0) << "cleared at every call";
    ExpectSteps(f, {{RELAX_NOTHING_LEFT, 0}}, "last");
}

// ---- The count of the steps ahead ----

TEST(Relaxation, CountLeavesEverythingAsItWas)
{
    TRelaxFixture f(CENTRE, SH_KEEPKINGONTHEEDGE | SH_ZUGZWANG | SH_SAVEQUEENROOK | SH_AREKINGSNEAR);
    TSearchState& s = f.State();
    s.m_byFFMMode = 4;
    s.m_byRelaxationCount = 3;
    s.m_byTrackedPieceCount = 1;
    const TChessboard before = *f.root;
    uint64_t full[2] = {99, 99};
    uint64_t stopped[2] = {99, 99};
    CountPossibleRelaxations(*f.root, full, false);
    CountPossibleRelaxations(*f.root, stopped, true);
    // Zugzwang, the figure list's EFF, the edge (its follow-up adds nothing here), the queen-and-rook rule, then
    // the kings' rule: the last step, which empties the mask, is not counted.
    EXPECT_EQ(full[0], 4u);
    EXPECT_EQ(full[1], 0u);
    EXPECT_EQ(stopped[0], 3u) << "stops once neither edge nor surround bit is left";
    EXPECT_EQ(f.root->m_dwSpecialHeuristics, before.m_dwSpecialHeuristics);
    EXPECT_EQ(f.root->m_dwHeurParams, before.m_dwHeurParams);
    EXPECT_EQ(s.m_byFFMMode, 4);
    EXPECT_EQ(s.m_byRelaxationCount, 3);
    EXPECT_EQ(s.m_byTrackedPieceCount, 1);
    EXPECT_EQ(s.bFigureListEff, 0);

    TRelaxFixture empty(CENTRE, 0);
    CountPossibleRelaxations(*empty.root, full, false);
    EXPECT_EQ(full[0], 0u);
}

} // namespace

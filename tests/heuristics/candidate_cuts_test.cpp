// The special-heuristic cuts of White candidates: the bishop that leaves the Black king's diagonal, the surround
// rule in its strict and ordinary forms, the lost-officer mark after a marked Black reply, the key-figure square,
// and nothing at all with an empty mask.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/test_position.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/candidate_cuts.h"
#include "heuristics/cut_step_lines.h"
#include "search/candidate_screening.h"
#include "search/search_support.h"

namespace {

struct TCutCase {
    const char* what;
    const char* fen;      // White to move
    const char* line;     // moves from the root; the last is White's candidate
    uint32_t mask;        // of the node and the candidate's position
    bool strictEdge;      // m_bKeepKingOnEdgeStrict
    bool strictSurround;  // bSurroundedStrict
    bool cut;
};

void RunCases(const TCutCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const TCutCase& c = cases[i];
        TTestRoot root(c.fen);
        root->m_dwSpecialHeuristics = c.mask;
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_bKeepKingOnEdgeStrict = c.strictEdge;
        state.bSurroundedStrict = c.strictSurround;
        TChessboard& child = PlayCutStepLine(*root, c.line, c.mask);
        const TCandidateCut cut = CutWhiteCandidate(*child.m_pParent, child, 255);
        EXPECT_EQ(cut.m_bCut, c.cut) << c.what;
    }
}

TEST(CandidateCuts, BishopLeavingTheBlackKingsDiagonal)
{
    const uint32_t edge = SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL;
    const TCutCase cases[] = {
        {"closer along the diagonal", "7k/8/8/8/8/8/1B6/K7 w - - 0 1", "b2c3", edge, true, false, false},
        {"farther along the diagonal", "7k/8/8/8/8/8/1B6/1K6 w - - 0 1", "b2a1", edge, true, false, false},
        {"stepping off it", "7k/8/8/8/8/8/1B6/K7 w - - 0 1", "b2a3", edge, true, false, true},
        {"stepping off it, edge rule not strict", "7k/8/8/8/8/8/1B6/K7 w - - 0 1", "b2a3", edge, false, false,
         false},
        {"stepping off it without the diagonal rule", "7k/8/8/8/8/8/1B6/K7 w - - 0 1", "b2a3",
         SH_KEEPKINGONTHEEDGE, true, false, false},
        {"a bishop that started off the diagonal", "7k/8/8/8/8/8/2B5/K7 w - - 0 1", "c2d3", edge, true, false,
         false},
    };
    RunCases(cases, std::size(cases));
}

TEST(CandidateCuts, SurroundRule)
{
    const uint32_t surround = SH_ASSERTBLACKKINGSURROUNDED;
    const TCutCase cases[] = {
        // d8, f8, d7 and f7 free (e7 covered by the pawn): the two edge flights count once, three are too many.
        {"strict: four flights, two on the edge", "4k3/8/3P4/8/8/8/8/K7 w - - 0 1", "a1b1", surround, false, true,
         true},
        // The rook on the 7th rank leaves d8 and f8 only: one after the edge rule.
        {"strict: two flights, both on the edge", "4k3/R7/8/8/8/8/8/K7 w - - 0 1", "a1b1", surround, false, true,
         false},
        // Five flights before and after the quiet move: nothing gained.
        {"five flights after a quiet move", "4k3/8/8/8/8/8/8/KB6 w - - 0 1", "a1a2", surround, false, false, true},
        // The bishop shuts e7 off for the rook behind it: four flights against five before, no cut.
        {"fewer effective flights than before", "4k3/8/8/8/4B3/8/8/K3R3 w - - 0 1", "a1b1", surround, false, false,
         false},
        {"a double check is never cut", "4k3/8/8/8/4B3/8/8/K3R3 w - - 0 1", "e4g6", surround, false, false,
         false},
        {"the same quiet move without the rule", "4k3/8/8/8/8/8/8/KB6 w - - 0 1", "a1a2", SH_KEEPKINGONTHEEDGE,
         false, false, false},
        {"with FindForcedMate run once the rule applies", "4k3/8/8/8/8/8/8/KB6 w - - 0 1", "a1a2",
         surround | SH_FINDFORCEDMATE, false, false, true},
    };
    RunCases(cases, std::size(cases));

    // With the cycle run twice the FindForcedMate pass keeps the surround rule off.
    TTestRoot root("4k3/8/8/8/8/8/8/KB6 w - - 0 1");
    root->m_pSearchContext->m_state.bRunFFMCycleTwice = 1;
    TChessboard& child = PlayCutStepLine(*root, "a1a2", surround | SH_FINDFORCEDMATE);
    EXPECT_FALSE(IsCutBySurroundRule(*child.m_pParent, child));
}

TEST(CandidateCuts, LostOfficerMarkOnlyAfterAMarkedReply)
{
    // Black's rook takes the knight on d1 with check; White's king steps away.
    for (const bool marked : {false, true}) {
        TTestRoot root("4k3/8/8/8/8/8/3r4/K2N4 w - - 0 1");
        TChessboard& child = PlayCutStepLine(*root, "a1b1 d2d1 b1a2", SH_DONTLOSEANYFIGURES);
        TChessboard& node = *child.m_pParent;
        if (marked)
            node.m_lastMove.kind |= 0x80;
        const TCandidateCut cut = CutWhiteCandidate(node, child, 255);
        EXPECT_FALSE(cut.m_bCut);
        EXPECT_EQ((child.m_wStateFlags & SF_WHITE_OFFICER_LOST) != 0, marked) << "marked " << marked;
    }
}

TEST(CandidateCuts, KeyFigureSquareFollowsTheFigure)
{
    TTestRoot root("7k/8/8/8/8/8/1B6/K7 w - - 0 1");
    root->m_dwSpecialHeuristics = SH_KEYWHITEFIGURE;
    TSearchState& state = root->m_pSearchContext->m_state;
    TChessboard& moved = PlayCutStepLine(*root, "b2c3", SH_KEYWHITEFIGURE);
    EXPECT_FALSE(CutWhiteCandidate(*root, moved, Sq("b2")).m_bCut);
    EXPECT_EQ(state.CurrentKeyFigureSquare, Sq("c3"));
    TChessboard& other = PlayCutStepLine(*root, "a1a2", SH_KEYWHITEFIGURE);
    CutWhiteCandidate(*root, other, Sq("b2"));
    EXPECT_EQ(state.CurrentKeyFigureSquare, Sq("b2"));
}

TEST(CandidateCuts, EmptyMaskChangesNothing)
{
    TTestRoot root("4k3/8/8/8/4B3/8/8/K3R3 w - - 0 1");
    TSearchState& state = root->m_pSearchContext->m_state;
    state.m_bKeepKingOnEdgeStrict = 1;
    state.bSurroundedStrict = 1;
    for (const char* line : {"a1b1", "e4g6", "e1e2"}) {
        TChessboard& child = PlayCutStepLine(*root, line, 0);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &child, sizeof before);
        const uint8_t keyBefore = state.CurrentKeyFigureSquare;
        EXPECT_FALSE(CutWhiteCandidate(*root, child, 255).m_bCut) << line;
        EXPECT_EQ(0, std::memcmp(before, &child, sizeof before)) << line;
        EXPECT_EQ(state.CurrentKeyFigureSquare, keyBefore) << line;
    }
}

TEST(CandidateCuts, ScreeningAsksTheSurroundRule)
{
    // The node searches' screening of a heuristic pass runs the same surround rule once it is installed.
    TTestRoot root("4k3/8/8/8/8/8/8/KB6 w - - 0 1");
    root->m_dwSpecialHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
    root->m_bySolveKind = PASS_HEURISTIC;
    TChessboard& child = PlayCutStepLine(*root, "a1a2", SH_ASSERTBLACKKINGSURROUNDED);
    EXPECT_TRUE(ScreenWhiteCandidate(*root, child).m_bPass) << "the reduced form lets it through";
    InstallCandidateCutHooks();
    const TScreening screening = ScreenWhiteCandidate(*root, child);
    SetScreeningSurroundTest(nullptr);
    SetScreeningMarkedReplyTest(nullptr);
    EXPECT_FALSE(screening.m_bPass);
    EXPECT_EQ(screening.m_dwCuttingBit, uint32_t(SH_ASSERTBLACKKINGSURROUNDED));
}

} // namespace

// The analysis of the start position: the heuristics it chooses for small material, the set-up word, the
// predefined settings of a known composition, and the position tests and activity scores it reads.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/problem_analysis.h"

namespace {

// A root position linked to a problem, with the plies of a mate in `moves`.
struct TAnalysedRoot {
    TChessProblem problem;
    TTestRoot root;
    TProblemAnalysis analysis;
    uint16_t word = 0;

    TAnalysedRoot(const char* fen, int moves, bool predefined = false)
        : root(fen, TPlies{2 * moves - 1, 2 * moves - 1})
    {
        root->m_pProblem = &problem;
        problem.m_settings.m_byUsePredefinedIndications = predefined ? 1 : 0;
        word = AnalyseProblemBeforeSolving(*root, TCandidateScoreMap{}, analysis);
    }
    uint32_t Mask() { return root->m_dwSpecialHeuristics; }
    TSearchState& State() { return root->m_pSearchContext->m_state; }
};

} // namespace

// Small material (at most 7 men): the material rules choose the heuristics and the set-up word.
TEST(ProblemAnalysis, SmallMaterialChoices)
{
    const struct {
        const char* what;
        const char* fen;
        uint32_t on;
        uint32_t off;
        uint16_t wordBits;
    } cases[] = {
        {"a lone rook against a knight with a flight: capture the knight", "8/8/8/3k4/8/8/5n2/R3K3 w - - 0 1",
         SH_CAPTUREKNIGHT | SH_AREKINGSNEAR, SH_KEEPKINGONTHEEDGE, 0x0002},
        {"the knight's king without a flight: the extended edge in place of the edge",
         "kn6/8/1K6/8/8/8/8/7R w - - 0 1", SH_KEEPKINGWITHINEXTEDGE, SH_CAPTUREKNIGHT | SH_KEEPKINGONTHEEDGE, 0x0002},
        {"bishops on squares of different colours: one-colour play", "8/8/3k4/8/3b4/8/8/K2B4 w - - 0 1",
         SH_ONECOLORPLAYPOSSIBLE, 0, 0x0012},
        {"a White bishop alone: the lone-bishop bit", "7k/8/8/8/8/8/p7/K1B5 w - - 0 1", 0, 0, 0x0082},
        {"connected passed pawns on b and c", "7k/8/8/8/8/1pp5/8/K6B w - - 0 1", 0, 0, 0x0042},
        {"a lone Black king", "7k/8/8/8/8/8/8/K5R1 w - - 0 1", SH_KEEPKINGONTHEEDGE, 0, 0x0402},
    };
    for (const auto& c : cases) {
        TAnalysedRoot a(c.fen, 7);
        EXPECT_EQ(c.on, a.Mask() & c.on) << c.what;
        EXPECT_EQ(0u, a.Mask() & c.off) << c.what;
        EXPECT_EQ(c.wordBits, a.word & c.wordBits) << c.what;
        EXPECT_NE(0u, a.Mask() & 0x200000u) << c.what; // SH_3MOVESTOMATE always
        EXPECT_EQ(0u, a.Mask() & SH_ZUGZWANG) << c.what;
    }
}

// The capture-knight rule sets its relaxation options with the bit.
TEST(ProblemAnalysis, CaptureKnightOptions)
{
    TAnalysedRoot a("8/8/8/3k4/8/8/5n2/R3K3 w - - 0 1", 7);
    EXPECT_EQ(1, a.State().EdgeRelaxCaptures);
    EXPECT_EQ(3, a.State().m_wEdgeReturnMoves);
    EXPECT_EQ(0, a.State().m_byCaptureKnightVariant);
}

// Rule P records the first file of the pawn pair, from the a-file on.
TEST(ProblemAnalysis, ConnectedPassedPawnsTakeTheFirstPair)
{
    TAnalysedRoot a("7k/8/8/8/8/1ppp4/8/K6B w - - 0 1", 7);
    EXPECT_EQ(1, a.analysis.m_byPassedPawnPairFile);
}

// The kept bit 0x0800 of the old set-up word is carried over; every other bit is the analysis' own.
TEST(ProblemAnalysis, KeptBitSurvives)
{
    TChessProblem problem;
    TTestRoot root("7k/8/8/8/8/8/8/K5R1 w - - 0 1", TPlies{13, 13});
    root->m_pProblem = &problem;
    root->m_shSetupFlags = 0x0800;
    root->m_dwSpecialHeuristics = SH_ZUGZWANG | SH_SEASNAKE;
    TProblemAnalysis analysis;
    const uint16_t word = AnalyseProblemBeforeSolving(*root, TCandidateScoreMap{}, analysis);
    EXPECT_EQ(0x0800, word & 0x0800);
    EXPECT_EQ(0u, root->m_dwSpecialHeuristics & (SH_ZUGZWANG | SH_SEASNAKE));
}

// A known composition gets its predefined words on top of the automatic choice, only when predefined settings
// are in use: "ExtEdge" replaces the edge chosen for the cornered Black king.
TEST(ProblemAnalysis, KnownCompositionPredefinedWords)
{
    const char* fen = "6Q1/8/8/5r2/2p5/4K3/7p/7k w - - 0 1";
    TAnalysedRoot automatic(fen, 7, false);
    EXPECT_NE(0u, automatic.Mask() & SH_KEEPKINGONTHEEDGE);
    TAnalysedRoot predefined(fen, 7, true);
    EXPECT_NE(0u, predefined.Mask() & SH_KEEPKINGWITHINEXTEDGE);
    EXPECT_EQ(0u, predefined.Mask() & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED));
}

TEST(ProblemAnalysisTests, CountsAndWrongBishop)
{
    uint8_t np, pw, wnp, wpc;
    CountMen(PositionFromFen("4k3/pp6/8/8/8/8/P7/R3K2B w - - 0 1"), np, pw, wnp, wpc);
    EXPECT_EQ(4, np);
    EXPECT_EQ(3, pw);
    EXPECT_EQ(3, wnp);
    EXPECT_EQ(1, wpc);

    const struct {
        const char* what;
        const char* fen;
        bool wrong;
    } cases[] = {
        {"dark bishop, a-pawn", "7k/8/8/8/8/8/P7/K1B5 w - - 0 1", true},
        {"light bishop, a-pawn", "7k/8/8/8/8/8/P7/K2B4 w - - 0 1", false},
        {"light bishop, h-pawn", "k7/8/8/8/8/8/7P/3B3K w - - 0 1", true},
        {"a second officer", "7k/8/8/8/8/8/P7/KNB5 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        TChessboard p = PositionFromFen(c.fen);
        p.m_wStateFlags |= SF_WRONG_BISHOP;
        UpdateWrongBishopFlag(p);
        EXPECT_EQ(c.wrong, (p.m_wStateFlags & SF_WRONG_BISHOP) != 0) << c.what;
    }
}

TEST(ProblemAnalysisTests, ActivityScores)
{
    // A lone White king scores 7 less its distance to the Black king: 5 at distance 2, 6 next to it (a board
    // that no game reaches, written directly).
    TChessboard kings = PositionFromFen("8/8/8/3k4/8/3K4/8/8 w - - 0 1");
    EXPECT_EQ(5, WhiteActivityScore(kings));
    kings.m_board[Sq("d3")] = EMPTY;
    kings.m_board[Sq("d4")] = WK;
    EXPECT_EQ(6, WhiteActivityScore(kings));
    // A Black king on h8 above a White pawn on h7 adds nothing.
    EXPECT_EQ(0, BlackActivityScore(PositionFromFen("7k/7P/8/8/8/8/8/K7 w - - 0 1")));
    // A rook's line: a1 to the White king on a3 adds 1 (a2); along the rank up to the Black knight on c1, which
    // counts as an other side's piece: b1, c1.
    EXPECT_EQ(3, RookLineScoreForWhite(PositionFromFen("7k/8/8/8/8/K7/8/R1n5 w - - 0 1"), 0, 0));
    // Squares next to the Black king count once more, a blocking piece of the scoring side included: b1 (1 + 1),
    // then the own knight on c1 (0 + 1); up the empty file a2 to a8 (7).
    EXPECT_EQ(10, RookLineScoreForWhite(PositionFromFen("8/8/8/8/8/8/2k5/R1N4K w - - 0 1"), 0, 0));
    // Never dominant at 20 or below, even against a bare king.
    EXPECT_FALSE(IsWhiteActivityDominant(PositionFromFen("7k/8/8/8/8/8/8/KBN5 w - - 0 1")));
    EXPECT_TRUE(IsWhiteActivityDominant(PositionFromFen("7k/8/8/8/8/8/8/KRRQ4 w - - 0 1")));
}

TEST(ProblemAnalysisTests, HelperPredicates)
{
    // A queen in the a8 corner shut in by its own men; b7 freed, it can move.
    EXPECT_TRUE(IsBlackPieceSelfBlocked(PositionFromFen("qr6/pp6/8/8/8/8/8/k1K5 w - - 0 1"), 0, 7));
    EXPECT_FALSE(IsBlackPieceSelfBlocked(PositionFromFen("qr6/p7/8/8/8/8/8/k1K5 w - - 0 1"), 0, 7));
    // A pawn with its square below free is never self-blocked; nor with a White piece to take.
    EXPECT_FALSE(IsBlackPieceSelfBlocked(PositionFromFen("k7/8/8/3p4/8/8/8/K7 w - - 0 1"), 3, 4));
    EXPECT_TRUE(IsBlackPieceSelfBlocked(PositionFromFen("k7/8/8/3p4/3p4/8/8/K7 w - - 0 1"), 3, 4));
    EXPECT_FALSE(IsBlackPieceSelfBlocked(PositionFromFen("k7/8/8/3p4/3pN3/8/8/K7 w - - 0 1"), 3, 4));

    EXPECT_TRUE(IsWhiteForceLight(PositionFromFen("7k/8/8/8/8/8/8/KQ6 w - - 0 1")));
    EXPECT_TRUE(IsWhiteForceLight(PositionFromFen("7k/p7/8/8/8/8/P7/KBB5 w - - 0 1")));
    EXPECT_FALSE(IsWhiteForceLight(PositionFromFen("7k/p7/8/8/8/8/P7/KQR5 w - - 0 1")));

    EXPECT_TRUE(HasBackedBlackPawnAgainstWhiteMinor(PositionFromFen("3r3k/8/8/8/8/8/3p4/K2B4 w - - 0 1")));
    EXPECT_FALSE(HasBackedBlackPawnAgainstWhiteMinor(PositionFromFen("3r3k/8/8/8/8/8/2pp4/K2B4 w - - 0 1")));

    // h8 king, g7 empty and unguarded; a White bishop on the long diagonal closes it.
    EXPECT_TRUE(IsBlackKingNearOpenCornerSquare(PositionFromFen("6k1/8/8/8/8/8/8/K7 w - - 0 1")));
    EXPECT_FALSE(IsBlackKingNearOpenCornerSquare(PositionFromFen("6k1/8/8/8/8/8/8/B6K w - - 0 1")));

    TSquareList list;
    CollectWhitePiecesNextToBoth(list, Sq("d4"), Sq("f4"), PositionFromFen("k7/8/8/4N3/4P3/8/8/K7 w - - 0 1").m_board);
    ASSERT_EQ(2, list.m_byCount);
    EXPECT_EQ(Sq("e4"), list.m_bySquares[0]);
    EXPECT_EQ(Sq("e5"), list.m_bySquares[1]);
}

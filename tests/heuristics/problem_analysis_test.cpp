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
#include "heuristics/problem_probes.h"
#include "search/search_support.h"

namespace {

// A test root linked to a problem of its own, with the given plies left and at the root.
struct TProblemRoot {
    TChessProblem problem;
    TTestRoot root;
    TProblemRoot(const char* fen, int plies) : root(fen, TPlies{plies, plies}) { root->m_pProblem = &problem; }
};

// White's first moves, all with the score 0.
TCandidateScoreMap UnscoredFirstMoves(const TChessboard& position)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateWhiteMoveList(position, moves);
    TCandidateScoreMap scores;
    scores[0].assign(moves, moves + count);
    return scores;
}

// A root position linked to a problem, with the plies of a mate in `moves`, analysed with its first moves scored
// 0.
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
        word = AnalyseProblemBeforeSolving(*root, UnscoredFirstMoves(*root), analysis);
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

// Black's only mobile officer, a bishop on the long diagonal between its cornered king and a White bishop, whose
// capture stalemates Black: it must not leave the diagonal, and safe mode is on.
TEST(ProblemAnalysis, MainDiagonalPiece)
{
    TAnalysedRoot a("8/8/8/3B4/8/5b2/6p1/K3R1Bk w - - 0 1", 5);
    EXPECT_NE(0u, a.Mask() & SH_DONTLEAVEMAINDIAGONAL);
    EXPECT_EQ(Sq("f3"), a.State().MainDiagonalBlackPiece);
    EXPECT_EQ(1, a.problem.m_bSafeMode);
    // Without the guarded bishop on g1 the Black king and pawn can move after the capture: no stalemate, no rule.
    TAnalysedRoot b("8/8/8/3B4/8/5b2/6p1/K6k w - - 0 1", 5);
    EXPECT_EQ(0u, b.Mask() & SH_DONTLEAVEMAINDIAGONAL);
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
    TProblemRoot linked("7k/8/8/8/8/8/8/K5R1 w - - 0 1", 13);
    TTestRoot& root = linked.root;
    root->m_shSetupFlags = 0x0800;
    root->m_dwSpecialHeuristics = SH_ZUGZWANG | SH_SEASNAKE;
    TProblemAnalysis analysis;
    const uint16_t word = AnalyseProblemBeforeSolving(*root, UnscoredFirstMoves(*root), analysis);
    EXPECT_EQ(0x0800, word & 0x0800);
    EXPECT_EQ(0u, root->m_dwSpecialHeuristics & (SH_ZUGZWANG | SH_SEASNAKE));
}

// Larger material with no scored first moves: the analysis ends after the king-confinement rules, without the
// predefined words and without the kept bit.
TEST(ProblemAnalysis, EmptyScoreMapEndsEarly)
{
    TProblemRoot linked("8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n w - - 0 1", 9);
    TChessProblem& problem = linked.problem;
    TTestRoot& root = linked.root;
    problem.m_settings.m_byUsePredefinedIndications = 1;
    root->m_shSetupFlags = 0x0800;
    TProblemAnalysis analysis;
    const uint16_t word = AnalyseProblemBeforeSolving(*root, TCandidateScoreMap{}, analysis);
    EXPECT_EQ(0, word & 0x0800);
    EXPECT_EQ(0u, root->m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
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

// A queen (or rook) with a pawn about to promote, near the Black king, against more Black material: every
// confinement heuristic goes, the officers are kept (pawns before promotion included) and safe mode is on.
TEST(ProblemAnalysis, PromotingPawnAgainstMoreMaterialKeepsTheOfficers)
{
    TAnalysedRoot a("r6r/1P6/4K3/8/3k4/8/pp6/7Q w - - 0 1", 7);
    EXPECT_NE(0u, a.Mask() & SH_DONTLOSEANYFIGURES);
    EXPECT_EQ(0u, a.Mask() & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED |
                              SH_SAVEQUEENROOK | SH_DONTLETBLACKQUEENCHECKTWICE));
    EXPECT_EQ(2, a.State().DontLoseFiguresScope);
    EXPECT_EQ(1, a.problem.m_bSafeMode);
}

TEST(ProblemAnalysis, SurroundDecisions)
{
    // A king with two or more flights never gets the strict form.
    TProblemRoot linked("8/8/8/3k4/8/8/8/KQR5 w - - 0 1", 13);
    TChessProblem& problem = linked.problem;
    TTestRoot& open = linked.root;
    DecideSurroundStrictness(*open);
    EXPECT_EQ(0, open->m_pSearchContext->m_state.bSurroundedStrict);
    // Small material without a White queen and minor piece never prefers the surround.
    TTestRoot small("8/8/8/3k4/8/8/8/KRR5 w - - 0 1", TPlies{13, 13});
    small->m_pProblem = &problem;
    small->m_shSetupFlags = 0x0002;
    EXPECT_FALSE(PrefersSurroundToExtendedEdge(*small));
}

// The probe cache: a verdict stored at a depth answers that depth and less; the cached forms answer from their
// byte without probing.
TEST(ProblemAnalysis, ProbeCaches)
{
    TProblemRoot linked("7k/8/8/8/8/8/8/K5R1 w - - 0 1", 13);
    TTestRoot& root = linked.root;
    TProbeMap map;
    map[{root->m_dwSpecialHeuristics, root->m_dwHeurParams}] = TProbeVerdict{4, true};
    EXPECT_FALSE(ProbeQuickerRefutationForDepth(*root, &map, 4));
    EXPECT_FALSE(ProbeQuickerRefutationForDepth(*root, &map, 2));
    map[{root->m_dwSpecialHeuristics, root->m_dwHeurParams}] = TProbeVerdict{4, false};
    EXPECT_TRUE(ProbeQuickerRefutationForDepth(*root, &map, 4));

    uint8_t failed = 0, passed = 1;
    EXPECT_FALSE(ProbeExtEdgeCached(*root, failed, nullptr));
    EXPECT_TRUE(ProbeWithEdgeSettingCached(*root, 1, 0, passed, nullptr));
    EXPECT_EQ(0, failed);
    EXPECT_EQ(1, passed);
    EXPECT_EQ(0u, root->m_dwSpecialHeuristics);
}

// A probe run leaves the mask, the strictness settings and safe mode as they were, and deepens the map entry.
TEST(ProblemAnalysis, ProbeRestoresThePosition)
{
    TProblemRoot linked("7k/8/8/8/8/8/8/K5R1 w - - 0 1", 13);
    TChessProblem& problem = linked.problem;
    TTestRoot& root = linked.root;
    root->m_dwSpecialHeuristics = SH_AREKINGSNEAR;
    TSearchState& state = root->m_pSearchContext->m_state;
    state.m_bKeepKingOnEdgeStrict = 0;
    state.bKingMoveExceptions = 1;
    const TChessboard before = *root;
    TProbeMap map;
    ProbeWithEdgeSetting(*root, 1, 0, 1, &map);
    EXPECT_EQ(0, std::memcmp(&before, &*root, sizeof(TChessboard)));
    EXPECT_EQ(0, state.m_bKeepKingOnEdgeStrict);
    EXPECT_EQ(1, state.bKingMoveExceptions);
    EXPECT_EQ(0, problem.m_bSafeMode);
    ASSERT_EQ(1u, map.size());
    EXPECT_EQ(SH_KEEPKINGONTHEEDGE | SH_DONTLETPROMOTEDQUEENMOVE, map.begin()->first.first);
}

// Known compositions: with predefined settings in use their built-in words have the last say over the automatic
// choice (here as a mate in 5).
TEST(ProblemAnalysis, KnownCompositionsKeepTheirPredefinedWords)
{
    const struct {
        const char* what;
        const char* fen;
        uint32_t on;
        uint32_t off;
        int strictEdge;     // -1: not looked at
        int strictSurround; // -1: not looked at
        int lfqmDepth;
    } cases[] = {
        {"DLFU(h1,d5,e7)", "8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n w - - 0 1", SH_DONTLETFIGUREUNBLOCK, 0, -1, -1, -1},
        {"DontLetKingMove", "3n4/K1B2P1q/2p1N1pp/6p1/1p1p2B1/1p1rkP2/R1PbN1R1/3r4 w - - 0 1", SH_KEEPKINGONTHEEDGE,
         SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED, 1, -1, -1},
        {"AssertBKS", "7k/4KR2/5Pq1/8/3B4/5B2/8/8 w - - 0 1", SH_ASSERTBLACKKINGSURROUNDED,
         SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE, -1, 0, -1},
        {"AssertBKS(strict) and LFQMDepth(#3)", "4n3/4K3/3BpNp1/1R1bP3/pPPk1pr1/2R3pQ/2PPr2n/q4Bb1 w - - 0 1",
         SH_ASSERTBLACKKINGSURROUNDED, SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE, -1, 1, 5},
        {"DontLetPromotedQueenMove NO", "8/p5p1/4K2p/2p2Pb1/P1NkN1p1/1P1B4/p1P3P1/8 w - - 0 1", 0,
         SH_DONTLETPROMOTEDQUEENMOVE, -1, -1, -1},
        {"LFQMDepth(#5)", "r5k1/1p1p2p1/N7/1p4N1/1p4p1/8/7Q/bK4n1 w - - 0 1", 0, 0, -1, -1, 9},
    };
    for (const auto& c : cases) {
        TAnalysedRoot a(c.fen, 5, true);
        EXPECT_EQ(c.on, a.Mask() & c.on) << c.what;
        EXPECT_EQ(0u, a.Mask() & c.off) << c.what;
        if (c.strictEdge >= 0) {
            EXPECT_EQ(c.strictEdge, a.State().m_bKeepKingOnEdgeStrict) << c.what;
        }
        if (c.strictSurround >= 0) {
            EXPECT_EQ(c.strictSurround, a.State().bSurroundedStrict) << c.what;
        }
        if (c.lfqmDepth >= 0) {
            EXPECT_EQ(c.lfqmDepth, a.problem.m_shLFQMDepth) << c.what;
        }
    }
    // The watched pieces of "DLFU(h1,d5,e7)": the Black pawns first, then the knight.
    TAnalysedRoot dlfu("8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n w - - 0 1", 5, true);
    EXPECT_EQ(Sq("d5"), dlfu.root->m_byMovedBlackPieces[0]);
    EXPECT_EQ(Sq("e7"), dlfu.root->m_byMovedBlackPieces[1]);
    EXPECT_EQ(Sq("h1"), dlfu.root->m_byMovedBlackPieces[2]);
}

// The queen against a pawn wall: 255 only with the Black king on the 4th rank, 1 higher up, 0 once the pawn in
// front of the White king is no longer guarded.
TEST(ProblemAnalysisTests, QueenAgainstPawnWall)
{
    EXPECT_EQ(1, ClassifyQueenAgainstPawnWall(*TTestRoot("7Q/8/p1p5/1k6/1p6/1Pp5/1p6/1K6 w - - 0 1")));
    EXPECT_EQ(255, ClassifyQueenAgainstPawnWall(*TTestRoot("7Q/8/8/p1p5/1k6/1p3p2/1P2p3/4K3 w - - 0 1")));
    EXPECT_EQ(0, ClassifyQueenAgainstPawnWall(*TTestRoot("7Q/8/p1p5/1k6/1p6/1P6/1p6/1K6 w - - 0 1")));
}

// The heuristics choice of a problem runs the analysis on a copy for problems of more than 5 plies: a known
// composition gets the automatic choice with its predefined words, the problem itself is not touched, and a
// mate in 2 keeps the exact search (mask 0).
TEST(ProblemAnalysis, ChoiceForAProblemWorksOnACopy)
{
    TChessProblem problem;
    LoadFen(*problem.m_pRoot, "6Q1/8/8/5r2/2p5/4K3/7p/7k w - - 0 1");
    problem.m_pRoot->m_pProblem = &problem;
    problem.SetMateInMoves(7);
    problem.m_pRoot->m_wPliesAtRoot = problem.m_pRoot->m_wPliesLeft = problem.m_nStipulationPlies;
    problem.m_settings.m_byUsePredefinedIndications = 1;
    const TChessboard before = *problem.m_pRoot;
    const uint32_t mask = ChooseSpecialHeuristicsForProblem(problem, nullptr);
    EXPECT_NE(0u, mask & SH_KEEPKINGWITHINEXTEDGE);
    EXPECT_EQ(0u, mask & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED));
    EXPECT_EQ(0, std::memcmp(&before, problem.m_pRoot, sizeof(TChessboard)));

    problem.SetMateInMoves(2);
    problem.m_pRoot->m_wPliesAtRoot = problem.m_pRoot->m_wPliesLeft = problem.m_nStipulationPlies;
    EXPECT_EQ(0u, ChooseSpecialHeuristicsForProblem(problem, nullptr));
}

namespace {

// Stores a verdict for the mask as ProbeWithHeuristicMask installs it, deep enough to answer every probe.
void StoreVerdict(TProbeMap& map, TChessboard position, uint32_t mask, bool refuted)
{
    position.m_dwSpecialHeuristics = mask;
    position.m_byRestrictionMode &= static_cast<uint8_t>(~3);
    map[{mask, position.ComputeHeurParams()}] = TProbeVerdict{255, refuted};
}

} // namespace

// The pair probe: 1 when the pair passes; 0 when it fails but the second mask alone passes (or there is none);
// 255 only when both fail.
TEST(ProblemAnalysis, ProbeMaskPairVerdicts)
{
    TProblemRoot linked("7k/8/8/8/8/8/8/K5R1 w - - 0 1", 13);
    TTestRoot& root = linked.root;
    const uint32_t a = SH_DONTLETPROMOTEDQUEENMOVE, b = SH_KEEPKINGONTHEEDGE;
    const struct {
        bool pairRefuted;
        bool secondRefuted;
        uint32_t second;
        uint8_t expected;
    } cases[] = {
        {false, true, b, 1},
        {true, false, b, 0},
        {true, true, b, 255},
        {true, true, 0, 0},
    };
    for (const auto& c : cases) {
        TProbeMap map;
        StoreVerdict(map, *root, a | c.second, c.pairRefuted);
        StoreVerdict(map, *root, c.second, c.secondRefuted);
        EXPECT_EQ(c.expected, ProbeMaskPair(*root, a, c.second, &map));
    }
}

// A request deeper than the stored verdict searches again and deepens the entry.
TEST(ProblemAnalysis, DeeperProbeRunsAgain)
{
    TProblemRoot linked("7k/8/8/8/8/8/8/K5R1 w - - 0 1", 13);
    TTestRoot& root = linked.root;
    TProbeMap map;
    map[{root->m_dwSpecialHeuristics, root->m_dwHeurParams}] = TProbeVerdict{4, true};
    uint8_t used = 0;
    ProbeQuickerRefutationForDepth(*root, &map, 6, &used);
    EXPECT_EQ(6, used);
    EXPECT_EQ(6, map.begin()->second.m_byDepth);
}

// Without valid White piece lists the material rules that need them (here the capture of a lone knight) do not
// apply.
TEST(ProblemAnalysis, PieceListRulesNeedValidLists)
{
    TProblemRoot linked("8/8/8/3k4/8/8/5n2/R3K3 w - - 0 1", 13);
    TTestRoot& root = linked.root;
    root->m_bPieceSquaresValid = 0;
    TProbeMap map;
    TProblemAnalysis analysis;
    ApplyMaterialSpecificHeuristics(*root, true, false, &map, analysis);
    EXPECT_EQ(0u, root->m_dwSpecialHeuristics & SH_CAPTUREKNIGHT);
}

// A cramped Black reply with an outlet: a rook shut in on a1 by its own pawn, with the 1st rank open, has one;
// knight, king and pawn replies never count.
TEST(ProblemAnalysisTests, CrampedReplyWithOutlet)
{
    const struct {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
    } cases[] = {
        {"a rook with the open 1st rank", "k7/8/8/8/8/p6K/8/r7 w - - 0 1", "a2", "a1", true},
        {"the same rook with a free file as well", "k7/8/8/8/8/7K/8/r7 w - - 0 1", "a2", "a1", false},
        {"a knight", "k7/8/8/8/8/7K/8/n7 w - - 0 1", "b3", "a1", false},
        {"a king", "k7/8/8/8/8/7K/8/8 w - - 0 1", "a7", "a8", false},
        {"a pawn", "k7/8/8/8/8/p6K/8/8 w - - 0 1", "a4", "a3", false},
    };
    for (const auto& c : cases) {
        const TChessboard after = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, IsCrampedBlackReplyWithOutlet(after, MakeMove(Sq(c.from), Sq(c.to))))
            << c.what;
    }
}

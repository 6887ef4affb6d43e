#include <gtest/gtest.h>

#include <string>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "core/problem/heuristic_names.h"

namespace {

TEST(HeuristicNames, EveryBitOfTheTable)
{
    const char* const expected[32] = {
        "SH_AREKINGSNEAR", "SH_SWEEPINGWHITEROOK", "SH_KEEPKINGONTHEEDGE", "SH_ONECOLORPLAYPOSSIBLE",
        "SH_ZUGZWANGTRIANGLES", "SH_DONTLEAVEMAINDIAGONAL", "SH_KEEPKINGWITHINEXTEDGE", "SH_DONTLETFIGUREUNBLOCK",
        "...", "SH_FINDFORCEDMATE", "SH_DONTRECEDEBLACKKING", "SH_DONTLETPROMOTEDQUEENMOVE",
        "SH_KEYLINE", "SH_KEYDIAGONAL", "SH_SAVEQUEEN/ROOK", "SH_DONTLOSEANYFIGURES",
        "SH_DONTLETBLACKQUEENCHECKTWICE", "SH_USEBLOCKBLACKPAWNSLEVEL", "SH_KEYSQUARE", "SH_ASSERTBLACKKINGSURROUNDED",
        "SH_SINGLEQUEENMATE", "SH_3MOVESTOMATE", "SH_KEYWHITEFIGURE", "SH_CAPTUREKNIGHT",
        "SH_SKIPWORSTWHITEMOVES", "SH_DONTLETPROMOTEDFIGUREMOVE", "SH_KEEPKINGNEARCORNER", "SH_SEASNAKE",
        "...", "...", "SH_REDUCTIONTOGLOBREGPOS", "SH_ZUGZWANG",
    };
    for (int i = 0; i < 32; ++i)
        EXPECT_STREQ(HeuristicName(1u << i), expected[i]) << i;
    EXPECT_STREQ(HeuristicName(0), "...");
    EXPECT_STREQ(HeuristicName(0x3), "...");
    EXPECT_STREQ(HeuristicName(SH_SAVEQUEENROOK), "SH_SAVEQUEEN/ROOK");
}

TEST(HeuristicNames, SquareTexts)
{
    EXPECT_EQ(SquareToText(0, nullptr), "A1");
    EXPECT_EQ(SquareToText(63, nullptr), "H8");
    EXPECT_EQ(SquareToText(Square(2, 6), nullptr), "C7");
    EXPECT_EQ(SquareToText(255, nullptr), "");
    EXPECT_EQ(SquareToText(64, "x"), "x");
}

TEST(HeuristicNames, OptionTexts)
{
    struct TCase {
        const char* name;
        uint32_t bit;
        void (*fill)(THeuristicOptionValues&);
        const char* expected;
    };
    const TCase cases[] = {
        {"extended edge items", SH_KEEPKINGWITHINEXTEDGE,
         [](THeuristicOptionValues& v) {
             v.ExtEdgeRelaxOnCaptures = 2;
             v.bExtEdgeRelaxOnAdvancedPawn = 1;
             v.ExtEdgeRelaxDeferMoves = 3;
             v.ExtEdgeRelaxDeferMoveCount = 1;
         },
         "C2f,A,D3,M1"},
        {"extended edge with corner and strict", SH_KEEPKINGWITHINEXTEDGE,
         [](THeuristicOptionValues& v) {
             v.bEdgeIncludeCorner = 1;
             v.bStrictExtendedEdge = 1;
         },
         "incl.corner,strict"},
        {"edge: both strictness flags and captures counting pawns", SH_KEEPKINGONTHEEDGE,
         [](THeuristicOptionValues& v) {
             v.bStrictKeepKingOnTheEdge = 1;
             v.bAlmostStrictKeepKingOnTheEdge = 1;
             v.ExtEdgeRelaxOnCaptures = 2;
             v.bExtEdgeRelaxCountPawns = 1;
         },
         "ALMOST_STRICT,C2"},
        {"edge: relaxation items left out for the extended edge only", SH_KEEPKINGONTHEEDGE,
         [](THeuristicOptionValues& v) {
             v.bStrictKeepKingOnTheEdge = 1;
             v.bAlmostStrictKeepKingOnTheEdge = 1;
             v.ExtEdgeRelaxOnCaptures = 2;
             v.bExtEdgeRelaxCountPawns = 1;
             v.bExtEdgeRelaxExtEdgeOnly = 1;
         },
         "ALMOST_STRICT"},
        {"edge: corner without strictness, no second corner item", SH_KEEPKINGONTHEEDGE,
         [](THeuristicOptionValues& v) {
             v.bEdgeIncludeCorner = 1;
             v.bExtEdgeRelaxOnAdvancedPawn = 1;
         },
         "incl.corner,A"},
        {"one colour", SH_ONECOLORPLAYPOSSIBLE, [](THeuristicOptionValues& v) { v.SquareColourMode = 3; },
         "SeparatedBlackBishop"},
        {"main diagonal none", SH_DONTLEAVEMAINDIAGONAL, [](THeuristicOptionValues&) {}, ""},
        {"main diagonal", SH_DONTLEAVEMAINDIAGONAL, [](THeuristicOptionValues& v) { v.MainDiagonalSquare = 9; }, "B2"},
        {"figure list with EFF", SH_DONTLETFIGUREUNBLOCK,
         [](THeuristicOptionValues& v) {
             v.bFigureListEff = 1;
             v.FigureListCount = 2;
             v.FigureListSquares[0] = Square(2, 6);
             v.FigureListSquares[1] = Square(5, 6);
         },
         "EFF,C7,F7"},
        {"one figure without EFF", SH_DONTLETFIGUREUNBLOCK,
         [](THeuristicOptionValues& v) {
             v.FigureListCount = 1;
             v.FigureListSquares[0] = Square(3, 4);
         },
         "D5"},
        {"a figure count beyond the list stops at 8", SH_DONTLETFIGUREUNBLOCK,
         [](THeuristicOptionValues& v) { v.FigureListCount = 200; }, ",,,,,,,"},
        {"FindForcedMate class and cycle", SH_FINDFORCEDMATE,
         [](THeuristicOptionValues& v) {
             v.FFMMode = 5;
             v.bRunFFMCycleTwice = 1;
         },
         "#2-Custom"},
        {"FindForcedMate class 1 without cycle options", SH_FINDFORCEDMATE,
         [](THeuristicOptionValues& v) { v.FFMMode = 1; }, ""},
        {"FindForcedMate preliminary pass", SH_FINDFORCEDMATE,
         [](THeuristicOptionValues& v) {
             v.FFMMode = 9;
             v.bFFMInitialEdgePass = 1;
         },
         "#5-Preliminary"},
        {"promoted figure strict", SH_DONTLETPROMOTEDFIGUREMOVE,
         [](THeuristicOptionValues& v) { v.bStrictPromotedPieceRule = 1; }, "strict"},
        {"key line", SH_KEYLINE, [](THeuristicOptionValues& v) { v.KeyLine = 3; }, "D"},
        {"key diagonal none", SH_KEYDIAGONAL, [](THeuristicOptionValues&) {}, "-"},
        {"key diagonal", SH_KEYDIAGONAL,
         [](THeuristicOptionValues& v) { v.KeyDiagonal = static_cast<int16_t>(Square(0, 0) | (Square(7, 7) << 8)); },
         "A1-H8"},
        {"pawn mode", SH_DONTLOSEANYFIGURES, [](THeuristicOptionValues& v) { v.DontLoseFiguresPawnMode = 5; },
         "incl.pawnsBeforePromo"},
        {"key square", SH_KEYSQUARE, [](THeuristicOptionValues& v) { v.KeySquare = 63; }, "H8"},
        {"key square none", SH_KEYSQUARE, [](THeuristicOptionValues&) {}, ""},
        {"key white figure", SH_KEYWHITEFIGURE, [](THeuristicOptionValues& v) { v.KeyWhiteFigureSquare = 0; }, "A1"},
        {"surround strict", SH_ASSERTBLACKKINGSURROUNDED,
         [](THeuristicOptionValues& v) { v.bStrictAssertBlackKingSurrounded = 1; }, "strict"},
        {"corner limit moves", SH_KEEPKINGNEARCORNER, [](THeuristicOptionValues& v) { v.KeepKingNearCornerLimit = -2; },
         "2M"},
        {"corner limit zero", SH_KEEPKINGNEARCORNER, [](THeuristicOptionValues&) {}, "0M"},
        {"corner limit squares", SH_KEEPKINGNEARCORNER, [](THeuristicOptionValues& v) { v.KeepKingNearCornerLimit = 3; },
         "3S"},
        {"sea snake", SH_SEASNAKE,
         [](THeuristicOptionValues& v) {
             v.SeaSnakeSquares[0] = Square(1, 3);
             v.SeaSnakeSquares[1] = Square(2, 4);
             v.SeaSnakeAnalysisKind = 2;
         },
         "B4,C5,2"},
        {"a bit without options", SH_AREKINGSNEAR, [](THeuristicOptionValues& v) { v.KeySquare = 1; }, ""},
    };
    for (const TCase& c : cases) {
        THeuristicOptionValues values;
        c.fill(values);
        EXPECT_EQ(HeuristicOptionText(c.bit, &values), c.expected) << c.name;
    }
}

TEST(HeuristicNames, NullGivesEmptyTexts)
{
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(HeuristicOptionText(1u << i, static_cast<const THeuristicOptionValues*>(nullptr)), "");
        EXPECT_EQ(HeuristicOptionText(1u << i, static_cast<const TChessboard*>(nullptr)), "");
    }
}

TEST(HeuristicNames, HeuristicsText)
{
    THeuristicOptionValues strict;
    strict.bStrictKeepKingOnTheEdge = 1;
    EXPECT_EQ(HeuristicsToText(SH_KEEPKINGONTHEEDGE, strict, 1, false, true), "SH_DONTLETKINGMOVE,  QuickMode");
    strict.bAlmostStrictKeepKingOnTheEdge = 1;
    EXPECT_EQ(HeuristicsToText(SH_KEEPKINGONTHEEDGE | SH_AREKINGSNEAR, strict, 2, false, false),
              "SH_AREKINGSNEAR, SH_DONTLETKINGMOVE(excptns) (CannotApplyDLFUDynamically)");
    THeuristicOptionValues none;
    EXPECT_EQ(HeuristicsToText(0, none, 1, false, true), " QuickMode");
    EXPECT_EQ(HeuristicsToText(0, none, 1, true, true), "");
    none.KeySquare = Square(4, 3);
    EXPECT_EQ(HeuristicsToText(SH_KEYSQUARE | SH_ZUGZWANG, none, 1, true, true), "SH_KEYSQUARE(E4), SH_ZUGZWANG");
}

TEST(HeuristicNames, TextOfAPositionReadsItsProblem)
{
    TChessProblem problem;
    problem.m_bSafeMode = 1;
    problem.m_nKeyLine = 7;
    TChessboard position(true);
    position.m_pProblem = &problem;
    position.m_dwSpecialHeuristics = SH_KEYLINE;
    EXPECT_EQ(HeuristicOptionText(SH_KEYLINE, &position), "H");
    EXPECT_EQ(HeuristicsToText(position), "SH_KEYLINE(H)");
    FreeSearchContext(&position);
}

} // namespace

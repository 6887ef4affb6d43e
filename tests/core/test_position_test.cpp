// The test-position helper sets positions up as the engine does: the same record as the perft root (the FEN
// reader, then the plies), the same bookkeeping from a piece list as from the equivalent FEN, and the side to move
// from the FEN's field.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/test_position.h"
#include "core/rules/perft.h"
#include "text_board_fixture.h"

namespace {

TEST(TestPosition, FenRootIsTheEnginesRecord)
{
    const struct {
        const char* fen;
        int depth;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1", 1},
    };
    for (const auto& c : cases) {
        TPerftRoot engine(c.fen, c.depth);
        TChessboard expected = engine.Position();
        expected.m_pSearchContext = nullptr;
        const int plies = expected.m_wPliesLeft;
        EXPECT_TRUE(SameRecord(PositionFromFen(c.fen, {plies}), expected)) << c.fen;
        TTestRoot root(c.fen, {plies});
        ASSERT_NE(root->m_pSearchContext, nullptr);
        EXPECT_EQ(root->m_pSearchContext->m_state.m_pRoot, &*root);
        TChessboard withoutContext = *root;
        withoutContext.m_pSearchContext = nullptr;
        EXPECT_TRUE(SameRecord(withoutContext, expected)) << c.fen;
    }
}

TEST(TestPosition, PieceListAndFenAgree)
{
    const TChessboard fromPieces = MakePosition({{"e1", WK}, {"h1", WR}, {"e8", BK}, {"d7", BP}, {0, WB}}, 3);
    EXPECT_TRUE(SameRecord(fromPieces, PositionFromFen("4k3/3p4/8/8/8/8/8/B3K2R w K - 0 1", {3})));
    EXPECT_TRUE(SameRecord(MakePlayablePosition({{"e1", WK}, {"e8", BK}}), PositionFromFen("4k3/8/8/8/8/8/8/4K3", {1})));
}

TEST(TestPosition, SideToMoveAndPlies)
{
    const struct {
        const char* fen;
        TPlies plies;
        int left;
        int atRoot;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3", {}, 41, 41},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}, 41, 41},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", {}, 40, 41},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", {2}, 2, 2},
        {"4k3/8/8/8/8/8/8/4K3", {0, 41}, 0, 41},
        {"4k3/8/8/8/8/8/8/4K3", BLACK_TO_MOVE, 40, 41},
    };
    for (const auto& c : cases) {
        const TChessboard position = PositionFromFen(c.fen, c.plies);
        EXPECT_EQ(position.m_wPliesLeft, c.left) << c.fen;
        EXPECT_EQ(position.m_wPliesAtRoot, c.atRoot) << c.fen;
        EXPECT_EQ(position.m_pSearchContext, nullptr);
    }
}

TEST(TestPosition, RefusedInputsThrowOrReportTheReadersMessage)
{
    EXPECT_THROW(PositionFromFen("4k3/8/8/8/8/8/8/4K3 x - - 0 1"), std::invalid_argument);
    EXPECT_THROW(PositionFromFen("8/8/8/8/8/8/8/8 w - - 0 1"), std::invalid_argument);
    EXPECT_THROW(MakePlayablePosition({{"e1", WK}}), std::invalid_argument);
    EXPECT_THROW(MakePosition({{64, WK}}), std::invalid_argument);
    EXPECT_THROW(MakePosition({{"i1", WK}}), std::invalid_argument);
    TChessboard position;
    std::string error;
    EXPECT_FALSE(TryPositionFromFen("4k3/8/8/8/8/8/8/4K2X", position, {}, &error));
    EXPECT_NE(error.find("Improper FEN"), std::string::npos) << error;
    // An unplayable piece list is still built, with the recount's verdict left to the test.
    TChessboard unplayable = MakePosition({{"e1", WK}, {"a1", WP}, {"e8", BK}});
    EXPECT_EQ(unplayable.m_board[Sq("a1")], WP);
    EXPECT_FALSE(unplayable.RecountPosition(false));
}

} // namespace

// The moved-piece list of SH_DONTLETFIGUREUNBLOCK: adding watched Black pieces at the root and below it.
#include <gtest/gtest.h>

#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "common/test_position.h"

namespace {

// A root with its own search context and a line of moves played on it by copy-make.
class TMovedPieceLine {
public:
    TMovedPieceLine(const char* fen, int pliesLeft) : m_root(PositionFromFen(fen, {pliesLeft}))
    {
        m_root.m_pSearchContext = TSearchContext::Create(&m_root);
        m_pTop = &m_root;
    }
    ~TMovedPieceLine() { FreeSearchContext(&m_root); }
    TMovedPieceLine(const TMovedPieceLine&) = delete;
    TMovedPieceLine& operator=(const TMovedPieceLine&) = delete;

    TChessboard& Root() { return m_root; }
    TChessboard& Top() { return *m_pTop; }
    TSearchState& State() { return m_root.m_pSearchContext->m_state; }

    // Plays the move for the side to move; the made move becomes the top.
    void Play(const char* from, const char* to, uint8_t promotion = 0)
    {
        TChessboard* child = ChildSlot(*m_pTop);
        *child = *m_pTop;
        child->m_pParent = m_pTop;
        TMove move = MakeMove(Sq(from), Sq(to), promotion);
        const uint8_t result = m_pTop->IsWhiteToMove() ? child->MakeWhiteMove(&move) : child->MakeBlackMove(&move, false);
        ASSERT_NE(result, 0) << from << to;
        m_pTop = child;
    }

private:
    TChessboard m_root;
    TChessboard* m_pTop;
};

TEST(MovedPieceList, RootEntriesDuplicatesAndCapacity)
{
    // Nine Black pieces besides the king; the pawns are admitted at the root.
    TMovedPieceLine line("rnbqkbnr/pp6/8/8/8/8/8/4K2Q w - - 0 1", 9);
    TChessboard& root = line.Root();
    TSearchState& state = line.State();
    state.bUnblockFigureFromRoot = 1;
    const char* squares[] = {"b8", "a7", "c8", "d8", "f8", "g8", "h8", "a8"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(root.AddMovedPieceSquare(Sq(squares[i])), i) << squares[i];
        EXPECT_EQ(root.m_byMovedBlackPieces[i], Sq(squares[i]));
        EXPECT_EQ(state.m_byTrackedPieceSquaresAux[i], Sq(squares[i]));
        EXPECT_EQ(state.m_byTrackedPieceRootSquares[i], Sq(squares[i]));
        if (i == 0) {
            // The first entry switches the heuristic on and, at the root, starts no list of the search's own.
            EXPECT_EQ(root.m_dwSpecialHeuristics, SH_DONTLETFIGUREUNBLOCK);
            EXPECT_EQ(root.AddMovedPieceSquare(Sq("b8")), 255); // listed already
            EXPECT_EQ(state.m_byTrackedPieceCount, 1);
        }
    }
    EXPECT_EQ(state.m_byTrackedPieceCount, 8);
    EXPECT_EQ(state.bUnblockFigureHasPawn, 1);
    EXPECT_EQ(state.bUnblockFigureFromRoot, 1);
    EXPECT_EQ(state.m_wFigureListChangePly, 0);
    // The ninth piece has no place.
    EXPECT_EQ(root.AddMovedPieceSquare(Sq("b7")), 255);
    EXPECT_EQ(state.m_byTrackedPieceCount, 8);
    // Out of range or without a context: nothing.
    EXPECT_EQ(root.AddMovedPieceSquare(64), 255);
    TChessboard bare = MakePosition({{"a1", WK}, {"h8", BK}, {"c6", BN}});
    EXPECT_EQ(bare.AddMovedPieceSquare(Sq("c6")), 255);
    EXPECT_EQ(bare.m_dwSpecialHeuristics, 0u);
    // A removed entry frees its place again.
    root.RemoveMovedPieceEntry(2, nullptr);
    EXPECT_EQ(state.m_byTrackedPieceCount, 7);
    EXPECT_EQ(root.AddMovedPieceSquare(Sq("c8")), 7);
}

TEST(MovedPieceList, BelowTheRootTheOriginIsTracedAndPawnsWait)
{
    TMovedPieceLine line("6nk/1p5p/8/8/8/8/1R6/K6Q w - - 0 1", 9);
    line.Play("h1", "h2");
    line.Play("g8", "f6");
    line.Play("h2", "h3");
    line.Play("f6", "e4");
    TChessboard& node = line.Top();
    TSearchState& state = line.State();
    state.bUnblockFigureFromRoot = 1;
    ASSERT_EQ(node.m_board[Sq("e4")], BN);

    // The knight starts the list here: the list start is this node, it is not the root's list, pawns wait.
    EXPECT_EQ(node.AddMovedPieceSquare(Sq("e4")), 0);
    EXPECT_TRUE(node.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(state.m_wFigureListChangePly, node.m_wPliesLeft);
    EXPECT_EQ(state.bUnblockFigureFromRoot, 0);
    EXPECT_EQ(state.bUnblockFigureHasPawn, 0);
    EXPECT_EQ(node.m_byMovedBlackPieces[0], Sq("e4"));
    EXPECT_EQ(state.m_byTrackedPieceSquaresAux[0], Sq("e4"));
    EXPECT_EQ(state.m_byTrackedPieceRootSquares[0], Sq("g8")); // where it stood at the root
    EXPECT_EQ(node.AddMovedPieceSquare(Sq("h7")), 255);         // a pawn, not admitted
    EXPECT_EQ(state.m_byTrackedPieceCount, 1);

    // A pawn that starts the list below the root admits pawns.
    TMovedPieceLine second("6nk/1p5p/8/8/8/8/1R6/K6Q w - - 0 1", 9);
    second.Play("h1", "h2");
    second.Play("g8", "f6");
    TChessboard& child = second.Top();
    EXPECT_EQ(child.AddMovedPieceSquare(Sq("h7")), 0);
    EXPECT_EQ(second.State().bUnblockFigureHasPawn, 1);
    EXPECT_EQ(child.AddMovedPieceSquare(Sq("b7")), 1);
    EXPECT_EQ(child.AddMovedPieceSquare(Sq("f6")), 2);
    EXPECT_EQ(second.State().m_byTrackedPieceRootSquares[2], Sq("g8"));
}

TEST(MovedPieceList, PromotedBlackPieceCountsAsAPawn)
{
    TMovedPieceLine line("6nk/7p/8/8/8/K7/1p6/7Q w - - 0 1", 9);
    line.Play("h1", "h2");
    line.Play("b2", "b1", KIND_ROOK);
    TChessboard& node = line.Top();
    ASSERT_EQ(node.m_board[Sq("b1")], BR);
    EXPECT_EQ(node.AddMovedPieceSquare(Sq("g8")), 0);
    EXPECT_EQ(node.AddMovedPieceSquare(Sq("b1")), 255); // promoted from a pawn: not admitted
    EXPECT_EQ(line.State().m_byTrackedPieceCount, 1);
}

} // namespace

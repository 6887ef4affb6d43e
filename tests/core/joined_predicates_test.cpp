// Predicates whose answer now rests on the full routines of the neighbouring predicate groups: the queen's safe
// contact check, the blockade of a White piece behind a pawn that a shut-in Black officer guards, the White move
// that frees a Black pawn whose push would unblock a listed figure, and the lines a Black move opens.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"

namespace {

TEST(JoinedPredicates, QueenSafeContactCheckNeedsTheSquareGuarded)
{
    struct TCase {
        const char* m_fen;
        bool m_expected;
        const char* m_what;
    };
    const TCase cases[] = {
        {"k7/8/8/8/8/4Q3/8/6K1 w - - 0 1", false, "the only contact check (Qa7) is taken by the king"},
        {"k7/8/2N5/8/8/4Q3/8/6K1 w - - 0 1", true, "the knight on c6 guards a7"},
        {"k7/7r/2N5/8/8/4Q3/8/6K1 w - - 0 1", false, "the rook on h7 takes on a7"},
        {"k7/8/2N5/8/8/8/8/6K1 w - - 0 1", false, "no White queen"},
    };
    for (const TCase& c : cases) {
        TChessboard p = PositionFromFen(c.m_fen);
        const TChessboard before = p;
        EXPECT_EQ(c.m_expected, HasWhiteQueenSafeContactCheck(p)) << c.m_what;
        EXPECT_EQ(0, std::memcmp(&before, &p, sizeof p)) << c.m_what;
    }
}

// The rook on b5 stands behind the pawn b6. With the knight a8 shut in by its own pawns the pawn is guarded for
// good and the rook counts as held, whatever moves it has; a knight with a free jump leaves the rook mobile.
TEST(JoinedPredicates, WhitePieceBehindPawnGuardedByBoxedOfficer)
{
    TChessboard boxed = PositionFromFen("n6k/2p5/1p6/1R6/8/8/8/7K w - - 0 1");
    EXPECT_FALSE(CanWhitePieceMove(boxed, 1, 4));
    TChessboard free = PositionFromFen("n6k/8/1p6/1R6/8/8/8/7K w - - 0 1");
    EXPECT_TRUE(CanWhitePieceMove(free, 1, 4));
}

// The knight on g6 blocks the pawn g7 that shuts the listed bishop h8 in. Ng6-h4 lets the pawn go to g6, which
// would open the bishop's diagonal: the move counts as unblocking while the bishop is listed, not otherwise.
TEST(JoinedPredicates, WhiteMoveFreeingPawnInFrontOfListedFigure)
{
    for (const int listed : {1, 0}) {
        TTestRoot root("k6b/6p1/6N1/8/8/8/8/K7 w - - 0 1");
        root->m_dwSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_byTrackedPieceCount = static_cast<uint8_t>(listed);
        state.m_byTrackedPieceRootSquares[0] = Sq("h8");
        root->m_byMovedBlackPieces[0] = Sq("h8");
        TChessboard parent = *root;
        parent.m_pParent = &*root;
        TMove white = MakeMove(Sq("g6"), Sq("h4"));
        ASSERT_NE(0, parent.MakeWhiteMove(&white));
        TChessboard child = parent;
        child.m_pParent = &parent;
        TMove black = MakeMove(Sq("a8"), Sq("b8"));
        ASSERT_NE(0, child.MakeBlackMove(&black, false));
        const TChessboard before = child;
        EXPECT_EQ(listed == 1, DidLastMoveUnblockBlackPawn(child)) << listed;
        EXPECT_EQ(0, std::memcmp(&before, &child, sizeof child));
    }
}

// Nd1-e3 opens the first rank: the rook a1 now attacks the queen h1, worth more than the rook.
TEST(JoinedPredicates, BlackMoveOpensWhiteRookLineOntoQueen)
{
    TTestRoot root("7k/8/8/8/8/8/K7/R2n3q b - - 0 1");
    TChessboard child = *root;
    child.m_pParent = &*root;
    TMove move = MakeMove(Sq("d1"), Sq("e3"));
    ASSERT_NE(0, child.MakeBlackMove(&move, false));
    uint8_t targets[16], attackers[16];
    ASSERT_EQ(1, ListWhiteLinesOpenedByBlackMove(child, targets, attackers));
    EXPECT_EQ(Sq("h1"), targets[0]);
    EXPECT_EQ(Sq("a1"), attackers[0]);
}

} // namespace

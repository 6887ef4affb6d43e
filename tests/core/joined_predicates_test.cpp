// Predicates whose answer now rests on the full routines of the neighbouring predicate groups: the queen's safe
// contact check and the blockade of a White piece behind a pawn that a shut-in Black officer guards.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"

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

} // namespace

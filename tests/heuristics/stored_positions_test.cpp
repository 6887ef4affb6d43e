// Reaching a stored position: differences, the match test, the forcing search and the move towards it; the probe
// of the register and the short mate tests.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "heuristics/stored_positions.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

struct TStored {
    explicit TStored(const char* fen) : m_position(PositionFromFen(fen)) {}
    const uint8_t* Board() const { return m_position.m_board; }
    TChessboard m_position;
};

TSquareList Squares(std::initializer_list<const char*> names)
{
    TSquareList list;
    list.m_byCount = 0;
    for (const char* n : names)
        list.AddUnique(Sq(n));
    return list;
}

} // namespace

TEST(StoredPositions, Differences)
{
    const TChessboard p = PositionFromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    TSquareList out;
    // One more White rook stored: the excess, and no list.
    const TStored rook("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
    EXPECT_EQ(1, ListWhiteDifferencesFrom(p, rook.Board(), Squares({}), out));
    EXPECT_EQ(0, out.m_byCount);
    // The pawn on e2 can still reach e4, a listed square: no difference; unlisted it is one.
    const TStored advanced("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(0, ListWhiteDifferencesFrom(p, advanced.Board(), Squares({"e4"}), out));
    EXPECT_EQ(0, out.m_byCount);
    EXPECT_EQ(0, ListWhiteDifferencesFrom(p, advanced.Board(), Squares({}), out));
    ASSERT_EQ(1, out.m_byCount);
    EXPECT_EQ(Sq("e2"), out.m_bySquares[0]);
    // Black: a knight on another square is a difference; an extra stored Black queen an excess.
    const TChessboard b = PositionFromFen("4k3/8/2n5/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(0, ListBlackDifferencesFrom(b, TStored("4k3/8/8/3n4/8/8/8/4K3 w - - 0 1").Board(), Squares({}), out));
    EXPECT_EQ(1, out.m_byCount);
    EXPECT_EQ(1, ListBlackDifferencesFrom(b, TStored("4k3/8/2n5/8/8/8/q7/4K3 w - - 0 1").Board(), Squares({}), out));
}

TEST(StoredPositions, MatchTest)
{
    // A pawn difference far from the Black king is accepted, one next to it is not (no listed squares).
    const TChessboard far = PositionFromFen("4k3/8/8/8/8/P7/8/4K3 w - - 0 1");
    EXPECT_TRUE(MatchesStoredPosition(far, TStored("4k3/8/8/8/8/8/P7/4K3 w - - 0 1").Board(), Squares({})));
    const TChessboard near = PositionFromFen("4k3/5P2/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(MatchesStoredPosition(near, TStored("4k3/8/5P2/8/8/8/8/4K3 w - - 0 1").Board(), Squares({})));
    // Any other piece that differs spoils the match.
    EXPECT_FALSE(MatchesStoredPosition(far, TStored("4k3/8/8/8/8/P7/8/3K4 w - - 0 1").Board(), Squares({})));
    // A Black pawn stored on an unlisted square.
    EXPECT_FALSE(MatchesStoredPosition(far, TStored("4k3/8/8/8/8/P7/p7/4K3 w - - 0 1").Board(), Squares({"b2"})));
    EXPECT_TRUE(MatchesStoredPosition(far, TStored("4k3/8/8/8/8/P7/p7/4K3 w - - 0 1").Board(), Squares({"a2"})));
}

TEST(StoredPositions, ForcingTheStoredPosition)
{
    const TStored target("4k3/8/8/8/8/8/R7/4K3 w - - 0 1");
    TTestRoot root("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {5, 41});
    const TChessboard before = *root;
    EXPECT_TRUE(CanReachStoredPosition(*root, 1, target.Board(), Squares({}), false, false));
    // Checks only, more than one ply: Ra2 is no check, and the checks never come back to a2 by force.
    EXPECT_FALSE(CanReachStoredPosition(*root, 3, target.Board(), Squares({}), true, false));
    TMoveList set;
    EXPECT_TRUE(AddMoveTowardStoredPosition(*root, target.Board(), Squares({}), set));
    ASSERT_EQ(1u, set.Size());
    EXPECT_EQ("a1a2", MoveName(*set.Item(0)));
    EXPECT_TRUE(AddMoveTowardStoredPosition(*root, target.Board(), Squares({}), set));
    EXPECT_EQ(1u, set.Size());
    EXPECT_UNCHANGED(*root, before);
    // Two extra White pieces, or two differing Black pieces: nothing.
    const TStored twoWhite("4k3/8/8/8/8/8/RR6/2B1K3 w - - 0 1");
    EXPECT_FALSE(AddMoveTowardStoredPosition(*root, twoWhite.Board(), Squares({}), set));
    TTestRoot knights("4k3/1n6/8/8/8/8/n7/R3K3 w - - 0 1", {5, 41});
    const TStored moved("4k3/8/1n6/8/8/8/8/R2nK3 w - - 0 1");
    EXPECT_FALSE(AddMoveTowardStoredPosition(*knights, moved.Board(), Squares({}), set));
    EXPECT_EQ(1u, set.Size());
    // A Black capture refutes: the king takes the rook that comes next to it.
    TTestRoot capture("4k3/3R4/8/8/8/8/8/4K3 b - - 0 1", {4, 41});
    const TStored kept("4k3/3R4/8/8/8/8/8/3K4 w - - 0 1");
    EXPECT_FALSE(CanReachStoredPosition(*capture, 2, kept.Board(), Squares({}), false, false));
}

TEST(StoredPositions, RegisterOrShortMateProbe)
{
    // Ra8 mates in one: found with a depth of 6, not below it (nothing is registered here).
    TTestRoot mate("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {1, 1});
    EXPECT_EQ(1, ProbeRegisterOrShortMate(*mate, 6));
    EXPECT_EQ(254, ProbeRegisterOrShortMate(*mate, 5));
    // Three plies and more ask the mate in two (on a cut copy when more are left).
    TTestRoot deep("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {9, 9});
    EXPECT_EQ(1, ProbeRegisterOrShortMate(*deep, 6));
    TTestRoot none("6k1/8/8/8/8/8/8/R5K1 w - - 0 1", {9, 9});
    EXPECT_EQ(254, ProbeRegisterOrShortMate(*none, 6));
}

// Pawn escorts, promotions kept after Black's replies, and loose tracked pieces.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "core/predicates/predicate_support.h"
#include "heuristics/node_filter_helpers.h"
#include "search/search_support.h"

namespace {

// White to move plays `from`-`to`; the test is asked of the position after it.
struct TAfterWhiteMove {
    const char* what;
    const char* fen;
    const char* from;
    const char* to;
};

// Makes the move in the root's next slot and answers test(position after it).
template <typename Test>
auto AskAfterWhiteMove(const TAfterWhiteMove& move, Test&& test)
{
    TTestRoot root(move.fen);
    predicates::TTrialSlot slot(*root);
    EXPECT_EQ(1, slot.MakeWhite(MakeMove(Sq(move.from), Sq(move.to), 0))) << move.what;
    return test(slot.Child());
}

TEST(EscortedPawn, KingBesideSeventhRankPawn)
{
    struct {
        TAfterWhiteMove move;
        bool expected;
    } cases[] = {
        {{"the Black king alone holds f8", "8/4kP2/6K1/8/8/8/8/8 w - - 0 1", "g6", "g7"}, true},
        {{"the king stood next to f8 already", "6K1/4kP2/8/8/8/8/8/8 w - - 0 1", "g8", "g7"}, false},
        {{"a rook can come to guard f8", "8/4kP2/6K1/8/8/8/8/r7 w - - 0 1", "g6", "g7"}, false},
        {{"a Black piece two files away on the last rank", "4b3/4kP2/6K1/8/8/8/8/8 w - - 0 1", "g6", "g7"}, false},
        {{"nothing Black attacks f8", "8/5P2/6K1/8/8/8/8/1k6 w - - 0 1", "g6", "g7"}, false},
        {{"the king below the 7th rank", "8/4kP2/8/6K1/8/8/8/8 w - - 0 1", "g5", "g6"}, false},
    };
    const auto escorted = [](TChessboard& after) { return CanEscortedPawnPromote(after); };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, AskAfterWhiteMove(c.move, escorted)) << c.move.what;
}

TEST(RepliesLetWhitePawnWin, EveryReplyAnswered)
{
    struct {
        const char* what;
        const char* fen;
        bool expected;
    } cases[] = {
        {"the king is outside the pawn's square after every move", "7k/8/1P6/8/8/8/8/K7 b - - 0 1", true},
        {"one evasion takes a White rook", "6Rk/8/1P6/8/8/8/8/K7 b - - 0 1", false},
        {"the king catches the pawn", "8/2k5/1P6/8/8/8/8/K7 b - - 0 1", false},
        {"mated: no reply", "R6k/8/6K1/8/8/8/8/8 b - - 0 1", true},
        {"stalemated: no reply", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(c.expected, DoAllRepliesLetWhitePawnWin(*root)) << c.what;
        EXPECT_EQ(0, std::memcmp(before.m_board, root->m_board, 64)) << c.what;
    }
}

TEST(LooseTrackedPiece, ListedTargetNextToSquare)
{
    struct {
        const char* what;
        const char* fen;
        const char* piece;
        bool listed;
        const char* near;
        bool expected;
    } cases[] = {
        {"an undefended listed knight next to the square", "7k/8/8/3n4/8/8/8/K7 w - - 0 1", "d5", true, "e4", true},
        {"a pawn defends it", "7k/8/4p3/3n4/8/8/8/K7 w - - 0 1", "d5", true, "e4", false},
        {"not among the targets", "7k/8/8/3n4/8/8/8/K7 w - - 0 1", "d5", false, "e4", false},
        {"two squares away", "7k/8/8/3n4/8/8/8/K7 w - - 0 1", "d5", true, "f4", false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        TSearchState& state = StateOf(*root);
        state.m_byTrackedPieceCount = 1;
        state.m_byTrackedPieceRootSquares[0] = Sq(c.piece);
        state.m_byTrackedPieceCount2 = 1;
        state.m_byTrackedPieceSquaresAux[0] = c.listed ? Sq(c.piece) : Sq("a8");
        root->m_byMovedBlackPieces[0] = Sq(c.piece);
        EXPECT_EQ(c.expected, HasLooseTrackedPieceNear(*root, Sq(c.near))) << c.what;
    }
}

} // namespace

namespace {

TEST(QueenAwareHanging, PiecesEnPrise)
{
    struct {
        const char* what;
        const char* fen;
        const char* expected; // "-": none
    } cases[] = {
        {"a queen next to the Black king, protected", "8/8/8/8/8/2k5/2Q5/2K5 b - - 0 1", "-"},
        {"the same queen attacked by a rook", "8/8/8/8/8/2k5/2Q4r/2K5 b - - 0 1", "c2"},
        {"a rook defended by its king against the queen", "4q2k/8/8/8/4R3/5K2/8/8 b - - 0 1", "-"},
        {"the king's defence does not count against two attackers", "4q2k/8/8/8/r3R3/5K2/8/8 b - - 0 1", "e4"},
        {"pawns are never looked at", "7k/8/8/8/3p4/4P3/8/6K1 b - - 0 1", "-"},
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        const uint8_t expected = c.expected[0] == '-' ? 255 : Sq(c.expected);
        EXPECT_EQ(expected, FindHangingWhitePieceQueenAware(p)) << c.what;
    }
}

TEST(QueenAwareHanging, QueenHitByLastMoveSparesMinorPieces)
{
    struct {
        TAfterWhiteMove move;
        bool hit;
        const char* expected;
    } cases[] = {
        {{"the rook's move attacks the queen: the pawn leaves the bishop", "1q5k/8/8/8/P3p3/3B4/8/1R4K1 w - - 0 1",
          "b1", "b5"},
         true, "-"},
        {{"a quiet king move: the pawn takes the bishop", "1q5k/8/8/1R6/P3p3/3B4/8/6K1 w - - 0 1", "g1", "h1"},
         false, "d3"},
        {{"the knight uncovers the rook against the queen", "1q5k/8/8/8/PN2p3/3B4/8/1R4K1 w - - 0 1",
          "b4", "d5"},
         true, "-"},
    };
    for (const auto& c : cases) {
        const uint8_t expected = c.expected[0] == '-' ? 255 : Sq(c.expected);
        AskAfterWhiteMove(c.move, [&](TChessboard& after) {
            EXPECT_EQ(c.hit, IsBlackQueenHitByLastMove(after)) << c.move.what;
            EXPECT_EQ(expected, FindHangingWhitePieceQueenAware(after)) << c.move.what;
            return 0;
        });
    }
}

} // namespace

namespace {

TEST(RecapturedPawn, WhiteStillWinsAfterEveryCaptureOnTheSquare)
{
    struct {
        const char* what;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"nothing can take on d5", "7k/8/8/3P4/8/8/8/K7 b - - 0 1", "d5", true},
        {"after bxc5 the a-pawn queens", "7k/P7/1p6/2P5/8/8/8/K7 b - - 0 1", "c5", true},
        {"a knight guards the promotion square", "7k/P1n5/1p6/2P5/8/8/8/K7 b - - 0 1", "c5", false},
        {"the king takes and nothing runs", "8/8/8/2Pk4/8/8/8/K7 b - - 0 1", "c5", false},
        {"a 6th-rank pawn breaks through beside the king", "4k3/6K1/1p3P2/2P5/8/8/8/8 b - - 0 1", "c5", true},
        {"the king two files away: f7 is no breakthrough", "3k4/6K1/1p3P2/2P5/8/8/8/8 b - - 0 1", "c5", false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.expected, DoesRecapturedPawnStillWin(*root, Sq(c.square))) << c.what;
    }
}

} // namespace

namespace {

TEST(RookWinsPawn, FirstPieceAboveTheRook)
{
    struct {
        const char* what;
        const char* fen;
        const char* expected; // "-": 0
    } cases[] = {
        {"a pawn on the Black king's file", "3k4/8/8/3p4/8/8/3R4/K7 b - - 0 1", "d5"},
        {"Black defends the pawn", "3k4/8/4p3/3p4/8/8/3R4/K7 b - - 0 1", "-"},
        {"a White piece stands first", "3k4/8/8/3p4/3N4/8/3R4/K7 b - - 0 1", "-"},
        {"an undefended knight alone between pawn and king", "8/8/8/3p1n1k/8/8/3R4/K7 b - - 0 1", "d5"},
        {"a pawn about to queen: the rook's check on d5 is met", "3k4/8/8/3p4/8/8/p2R4/K7 b - - 0 1", "-"},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        const uint8_t expected = c.expected[0] == '-' ? 0 : Sq(c.expected);
        EXPECT_EQ(expected, DoesRookWinPawnOnFile(*root, Sq("d2"))) << c.what;
        EXPECT_EQ(0, std::memcmp(before.m_board, root->m_board, 64)) << c.what;
        EXPECT_EQ(before.m_chBlackKingChecker, root->m_chBlackKingChecker) << c.what;
        EXPECT_EQ(before.m_byPieceCount[PC_WHITE_ROOKS], root->m_byPieceCount[PC_WHITE_ROOKS]) << c.what;
    }
}

} // namespace

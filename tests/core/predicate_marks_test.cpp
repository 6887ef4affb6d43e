// Predicates whose answer now rests on routines that were stand-ins before: the escape of a Black reply by a safe
// promotion, an entombed White officer as support below a Black pawn, the mate in three by checks asked through
// the hook table, the step tests of a Black piece's mobility, and Black's moves onto a square that avoid a mate in
// one, White pawn runs, unstoppable White pawns and the en-prise test of the Black piece that has just moved.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "generation_fixtures.h"

namespace {

// Clears the hook table for the time of a test and gives it back afterwards.
class THookScope {
public:
    THookScope() : m_saved(SearchHooks) { SearchHooks = TSearchHooks{}; }
    ~THookScope() { SearchHooks = m_saved; }

private:
    TSearchHooks m_saved;
};

// Black to move, the king off the edge and no mate in one known: every king move is answered by the safe promotion
// a7-a8, unless a Black rook covers a8.
TEST(PredicateMarks, ReplyAnsweredBySafePromotion)
{
    THookScope hooks;
    struct TCase {
        const char* m_fen;
        bool m_expected;
        const char* m_what;
    };
    const TCase cases[] = {
        {"8/P7/8/3k4/8/8/8/K7 b - - 0 1", true, "a8 is free after every reply"},
        {"7r/P7/8/3k4/8/8/8/K7 b - - 0 1", false, "the rook on h8 takes on a8"},
        {"8/8/8/3k4/8/8/7Q/K7 b - - 0 1", false, "a queen but no mobile Black officer to take"},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.m_fen, TPlies{4, 5});
        EXPECT_EQ(c.m_expected, CanBlackKeepOffEdge(*root, 1, false)) << c.m_what;
    }
}

// A White officer boxed in by its own pieces below a Black pawn supports the square in front of the pawn; a rook
// with a free step does not.
TEST(PredicateMarks, EntombedOfficerSupportsSquareBelowPawn)
{
    EXPECT_EQ(255, FindMobileLowBlackPawn(PositionFromFen("7k/8/8/8/1p6/8/B7/RN5K w - - 0 1")));
    EXPECT_EQ(Sq("b4"), FindMobileLowBlackPawn(PositionFromFen("7k/8/8/8/1p6/8/B7/R6K w - - 0 1")));
}

int MateInThreeCalls = 0;
bool AnswerMateInThree(TChessboard&)
{
    ++MateInThreeCalls;
    return true;
}

// Three king moves avoid the mate in one (none is known): the second escape ends the count. With the short
// searches' mate in three by checks every reply is answered, and the test asks it once per reply.
TEST(PredicateMarks, EscapeCountAsksMateInThreeByCheck)
{
    THookScope hooks;
    TTestRoot root("7k/8/8/8/8/8/R7/K7 b - - 0 1", TPlies{4, 5});
    TMove out{};
    EXPECT_EQ(0, DoAllBlackRepliesAllowMateInThree(*root, &out));
    SearchHooks.m_pfnHasWhiteMateInThreeByCheck = &AnswerMateInThree;
    MateInThreeCalls = 0;
    EXPECT_EQ(2, DoAllBlackRepliesAllowMateInThree(*root, &out));
    EXPECT_EQ(3, MateInThreeCalls); // Kg8, Kg7, Kh7
}

// Black to move and not in check: a Black piece other than the king can move legally exactly when one of its
// generated moves leaves its king unattacked (brute force through the test move player), on seeded random
// positions; the record is unchanged.
TEST(PredicateMarks, BlackPieceMobilityMatchesLegalMoves)
{
    int compared = 0;
    for (const TChessboard& position : RandomPositions(400, 1812)) {
        if (position.IsWhiteToMove() || position.m_chBlackKingChecker >= 0)
            continue;
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = position.m_board[s];
            if ((code & BLACK) == 0 || code == BK)
                continue;
            TMove moves[64];
            const uint8_t n = position.GenerateBlackPieceMoves(s, moves);
            bool expected = false;
            for (int i = 0; i < n && !expected; ++i) {
                TChessboard child;
                expected = PlayForTest(position, moves[i], child);
            }
            const TChessboard before = position;
            EXPECT_EQ(expected, CanBlackPieceMoveLegally(position, FileOf(s), RankOf(s))) << int(s);
            EXPECT_EQ(0, std::memcmp(&before, &position, sizeof before));
            ++compared;
        }
    }
    EXPECT_GT(compared, 300);
}

// The diagonal step of a pinned piece: only along the pin line. A bishop pinned on the file and a queen pinned on
// the rank cannot step diagonally; a queen pinned on the diagonal steps along it; a bishop hemmed in by its own
// pawn cannot step.
TEST(PredicateMarks, BlackPieceDiagonalStep)
{
    struct TCase {
        const char* m_fen;
        const char* m_square;
        bool m_expected;
    };
    const TCase cases[] = {
        {"4k3/8/4b3/8/8/8/8/K3R3 b - - 0 1", "e6", false}, // pinned on the e-file
        {"8/8/8/kq5R/8/8/8/K7 b - - 0 1", "b5", false},    // pinned on the rank
        {"7k/8/8/4q3/8/8/8/B6K b - - 0 1", "e5", true},   // pinned on the long diagonal, steps along it
        {"7k/8/8/8/8/8/1p6/b6K b - - 0 1", "a1", false},   // own pawn on b2, nowhere to step
    };
    for (const TCase& c : cases) {
        const TChessboard p = PositionFromFen(c.m_fen);
        const uint8_t s = Sq(c.m_square);
        EXPECT_EQ(c.m_expected, CanBlackPieceStepDiagonally(p, FileOf(s), RankOf(s))) << c.m_fen;
    }
}

// A brute-force mate in one through the replay move maker, standing in for the searches' test.
bool MakeForOracle(const TChessboard& parent, TMove move, TChessboard& child)
{
    child = parent;
    child.m_pParent = const_cast<TChessboard*>(&parent);
    return parent.IsWhiteToMove() ? child.MakeWhiteMoveForReplay(&move) != 0
                                  : child.MakeBlackMoveForReplay(&move, false) != 0;
}

bool OracleMateInOne(TChessboard& p)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES], replies[TChessboard::MAX_GENERATED_MOVES];
    const int n = p.GenerateAllMoves(moves);
    TChessboard child, grandchild;
    for (int i = 0; i < n; ++i) {
        if (!MakeForOracle(p, moves[i], child)
            || !child.IsSquareAttackedByWhite(child.m_byBlackKingFile, child.m_byBlackKingRank))
            continue;
        const int m = child.GenerateAllMoves(replies);
        bool escape = false;
        for (int j = 0; j < m && !escape; ++j)
            escape = MakeForOracle(child, replies[j], grandchild);
        if (!escape)
            return true;
    }
    return false;
}

// The back rank: Rb8-f8 covers it (the king guards f8), Rb8-e8 is taken with mate; no Black piece reaches d4.
// With White to move (not in check) the test answers after White's pass.
TEST(PredicateMarks, BlackMoveOntoSquareAvoidingMateInOne)
{
    THookScope hooks;
    SearchHooks.m_pfnHasWhiteMateInOne = &OracleMateInOne;
    for (const char side : {'b', 'w'}) {
        const std::string fen = std::string("1r4k1/5ppp/8/8/8/8/8/K3R3 ") + side + " - - 0 1";
        TTestRoot root(fen, side == 'b' ? TPlies{4, 5} : TPlies{5, 5});
        const TChessboard before = *root;
        EXPECT_TRUE(HasBlackMoveOntoSquareAvoidingMateInOne(*root, Sq("f8"))) << side;
        EXPECT_FALSE(HasBlackMoveOntoSquareAvoidingMateInOne(*root, Sq("e8"))) << side;
        EXPECT_FALSE(HasBlackMoveOntoSquareAvoidingMateInOne(*root, Sq("d4"))) << side;
        EXPECT_EQ(0, std::memcmp(&before, &*root, sizeof before));
    }
    TTestRoot checked("1r4k1/5ppp/8/8/8/8/8/K3r3 w - - 0 1", TPlies{5, 5});
    EXPECT_FALSE(HasBlackMoveOntoSquareAvoidingMateInOne(*checked, Sq("f8"))); // White in check: no pass
}

// The listed figure squares b7 (a Black pawn) and c7 (empty) of the root: one pawn; without a context none.
TEST(PredicateMarks, BlackPawnsOnListedSquares)
{
    TTestRoot root("k7/1p6/8/8/8/8/8/K7 b - - 0 1");
    TSearchState& state = root->m_pSearchContext->m_state;
    state.m_byTrackedPieceCount = 2;
    state.m_byTrackedPieceRootSquares[0] = Sq("b7");
    state.m_byTrackedPieceRootSquares[1] = Sq("c7");
    EXPECT_EQ(1, CountBlackPawnsOnListedSquares(*root));
    EXPECT_EQ(0, CountBlackPawnsOnListedSquares(PositionFromFen("k7/1p6/8/8/8/8/8/K7 b - - 0 1")));
}

// A White pawn promotes in time when it runs unopposed and White has the moves: the Black king outside the pawn's
// square, or inside it but unable to reach the file; a lone bishop that reaches the pawn's path first stops it.
TEST(PredicateMarks, WhitePawnPromotesInTime)
{
    struct TCase {
        const char* m_fen;
        int m_plies;
        bool m_expected;
        const char* m_what;
    };
    const TCase cases[] = {
        {"8/8/8/8/6P1/k7/8/K7 w - - 0 1", 41, true, "the king a3 is outside the square of g4"},
        {"8/8/8/8/6P1/k7/8/K7 w - - 0 1", 7, true, "four moves left, four needed"},
        {"8/8/8/8/6P1/k7/8/K7 w - - 0 1", 5, false, "three moves left"},
        {"8/8/5k2/8/6P1/8/8/K7 w - - 0 1", 41, false, "the king f6 stands beside the file"},
        {"8/8/8/8/8/k7/6P1/K7 w - - 0 1", 41, false, "inside the square of g2, the king walks to the g-file"},
        {"8/8/8/8/6P1/kb6/8/K7 w - - 0 1", 41, false, "the bishop b3 reaches g8 first"},
        {"8/8/8/8/6P1/k7/1p6/b6K w - - 0 1", 41, true, "the bishop a1 is shut in by its own pawn b2"},
        {"8/6p1/8/8/6P1/k7/8/K7 w - - 0 1", 41, false, "a Black pawn in front"},
        {"8/7p/8/8/6P1/k7/8/K7 w - - 0 1", 41, false, "a Black pawn beside the path"},
    };
    for (const TCase& c : cases) {
        const TChessboard p = PositionFromFen(c.m_fen, TPlies{c.m_plies, c.m_plies});
        const TChessboard before = p;
        EXPECT_EQ(c.m_expected, CanWhitePawnPromoteInTime(p)) << c.m_what;
        EXPECT_EQ(0, std::memcmp(&before, &p, sizeof p)) << c.m_what;
    }
}

// The king's region: with the king lifted, every square it walks to over squares White does not attack.
TEST(PredicateMarks, BlackKingReachableSquares)
{
    TSquareList64 region;
    ListBlackKingReachableSquares(PositionFromFen("k7/8/1R6/2K5/8/8/8/8 w - - 0 1"), region);
    // The rook b6, guarded by the king, covers the b-file and the 6th rank: a8 and a7 are left.
    EXPECT_EQ(2, region.m_byCount);
    EXPECT_TRUE(region.Contains(Sq("a8")));
    EXPECT_TRUE(region.Contains(Sq("a7")));
    ListBlackKingReachableSquares(PositionFromFen("k7/8/8/8/8/8/8/R6K b - - 0 1"), region);
    EXPECT_FALSE(region.Contains(Sq("a8"))); // in check: its own square is left out
    EXPECT_TRUE(region.Contains(Sq("a1")));  // the rook, which nothing guards
    EXPECT_EQ(7 * 7 - 2 + 1, region.m_byCount); // off the a-file and the 1st rank, but g2 and h2; and a1
}

// The unstoppable White pawn: on the 7th rank a free promotion square; lower, the race against the Black king
// within White's moves left; a Black pawn in its way needs White officers to help.
TEST(PredicateMarks, UnstoppableWhitePawn)
{
    struct TCase {
        const char* m_fen;
        const char* m_pawn;
        int m_plies;
        bool m_expected;
        const char* m_what;
    };
    const TCase cases[] = {
        {"7k/P7/8/8/8/8/r7/7K w - - 0 1", "a7", 41, true, "a8 is free and Black does not attack it"},
        {"1r5k/P7/8/8/8/8/8/7K w - - 0 1", "a7", 41, true, "the pawn takes the rook b8, which nothing guards"},
        {"1r6/P1k5/8/8/8/8/8/7K w - - 0 1", "a7", 41, false, "the rook b8 covers a8 and the king guards it"},
        {"8/8/8/8/6P1/k7/8/K7 w - - 0 1", "g4", 41, true, "the king a3 stands below the pawn"},
        {"8/8/8/8/6P1/k7/8/K7 w - - 0 1", "g4", 5, false, "three moves left for four steps"},
        {"8/8/7p/8/6P1/k7/8/K7 w - - 0 1", "g4", 41, false, "the pawn h6 opposes it and White has no officer"},
        {"8/8/7p/8/6P1/k7/8/KQ4R1 w - - 0 1", "g4", 41, true, "opposed, but queen and rook help"},
    };
    for (const TCase& c : cases) {
        const TChessboard p = PositionFromFen(c.m_fen, TPlies{c.m_plies, c.m_plies});
        EXPECT_EQ(c.m_expected, IsWhitePawnUnstoppable(p, Sq(c.m_pawn))) << c.m_what;
    }
}

// A capture on a square White guards and Black does not, with at most one Black officer, is safe when some White
// pawn is unstoppable: the race of the pawn g4 counts, not only a pawn on the 7th rank.
TEST(PredicateMarks, SafeCaptureWithRunningPawn)
{
    EXPECT_TRUE(IsSafeCaptureWithPromotingPawn(PositionFromFen("8/8/8/7n/6P1/k7/8/K7 w - - 0 1"), Sq("h5")));
    EXPECT_FALSE(IsSafeCaptureWithPromotingPawn(PositionFromFen("8/8/7p/7n/6P1/k7/8/K7 w - - 0 1"), Sq("h5")));
}

// The flag of HasUnstoppableWhitePawn: untouched without White pawns, 0 for a pawn out of the Black king's reach
// (above it), 1 when every unstoppable pawn stays within reach.
TEST(PredicateMarks, UnstoppablePawnWithinKingsReach)
{
    uint8_t flag = 7;
    EXPECT_FALSE(HasUnstoppableWhitePawn(PositionFromFen("8/8/8/8/8/k7/8/K7 w - - 0 1"), &flag));
    EXPECT_EQ(7, flag);
    EXPECT_TRUE(HasUnstoppableWhitePawn(PositionFromFen("8/8/8/8/6P1/k7/8/K7 w - - 0 1"), &flag));
    EXPECT_EQ(0, flag);
    EXPECT_TRUE(HasUnstoppableWhitePawn(PositionFromFen("8/8/8/8/5kP1/8/8/K7 w - - 0 1"), &flag));
    EXPECT_EQ(1, flag);
    EXPECT_TRUE(HasUnstoppableWhitePawn(PositionFromFen("8/8/8/8/5kP1/8/8/K7 w - - 0 1"), nullptr));
}

// The Black rook a8 goes to a5: a knight (worth less) wins it; the lone queen wins it unless a Black pawn guards a5;
// taking a queen there is never en prise.
TEST(PredicateMarks, LastMovedBlackPieceEnPrise)
{
    struct TCase {
        const char* m_fen;
        bool m_expected;
        const char* m_what;
    };
    const TCase cases[] = {
        {"r6k/8/8/8/8/1N6/8/7K b - - 0 1", true, "the knight b3 takes"},
        {"r6k/8/8/8/8/8/8/4Q2K b - - 0 1", true, "the queen e1 takes, nothing retakes"},
        {"r6k/8/1p6/8/8/8/8/4Q2K b - - 0 1", false, "the pawn b6 guards a5 against the queen"},
        {"r6k/8/8/Q7/8/1N6/8/7K b - - 0 1", false, "the rook took the queen"},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.m_fen);
        TChessboard child = *root;
        child.m_pParent = &*root;
        TMove move = MakeMove(Sq("a8"), Sq("a5"));
        ASSERT_NE(0, child.MakeBlackMove(&move, false)) << c.m_what;
        EXPECT_EQ(c.m_expected, IsLastMovedBlackPieceEnPrise(child)) << c.m_what;
    }
}

} // namespace

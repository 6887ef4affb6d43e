// The problem analysis' tests of the Black king's confinement and of White's checks and threats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "search/predicate_hooks.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

std::vector<std::string> ListedChecks(TChessboard& p)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = ListWhiteUncapturableChecks(p, moves);
    return SortedNames(std::vector<TMove>(moves, moves + n));
}

// Black has a legal reply that removes the White piece standing on `square` (en passant included).
bool BlackCanRemove(const TChessboard& p, uint8_t square)
{
    TChessboard child;
    for (const TMove& m : LegalMoves(p))
        if (PlayForTest(p, m, child) && child.m_board[square] != p.m_board[square])
            return true;
    return false;
}

} // namespace

TEST(ProblemAnalysisTests, SecondRingCountsWithTheKingOnItsSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        int squares;
    };
    const TCase cases[] = {
        {"corner king, five ring squares on the board", "k7/8/8/8/8/8/8/7K w - - 0 1", 5},
        {"a Black pawn and a White rook's rank take four", "k7/2p5/7R/8/8/8/8/7K w - - 0 1", 1},
        // The rook's rank runs through the king: the square behind the king stays free.
        {"the king shields the square behind it", "8/8/8/R3k3/8/8/8/7K w - - 0 1", 15},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.squares, CountBlackKingSecondRingSquares(p));
    }
    // Lifting the king (the flight form) loses the shielded square.
    const TChessboard shielded = PositionFromFen("8/8/8/R3k3/8/8/8/7K w - - 0 1");
    EXPECT_EQ(14, CountBlackKingSecondRingFlights(shielded));
}

TEST(ProblemAnalysisTests, WhitePiecesNearTheBlackKingCountTheKingAndNoPawn)
{
    // King a8: the box is files a-e, ranks 4-8. The king e4 and knight d5 count; the pawn c6 and rook h1 do not.
    EXPECT_EQ(1, CountWhitePiecesWithinFourOfBlackKing(PositionFromFen("k7/8/2P5/8/4K3/8/8/7R w - - 0 1")));
    EXPECT_EQ(2, CountWhitePiecesWithinFourOfBlackKing(PositionFromFen("k7/8/2P5/3N4/4K3/8/8/7R w - - 0 1")));
    EXPECT_EQ(0, CountWhitePiecesWithinFourOfBlackKing(PositionFromFen("k7/8/8/8/8/5K2/8/7R w - - 0 1")));
}

TEST(ProblemAnalysisTests, HeavyPieceCutsTheBlackKingOff)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool cut;
    };
    const TCase cases[] = {
        {"rook on the neighbouring open file", "7k/8/8/8/8/8/8/K5R1 b - - 0 1", true},
        {"queen on the neighbouring open file", "7k/8/8/8/8/8/8/K5Q1 b - - 0 1", true},
        {"that file blocked before the king's rank", "7k/8/8/6p1/8/8/8/K5R1 b - - 0 1", false},
        {"a Black rook takes the cutting rook", "K6k/8/8/8/8/8/8/r5R1 b - - 0 1", false},
        {"rook two files away", "7k/8/8/8/8/8/8/K4R2 b - - 0 1", false},
        {"rook on the neighbouring rank, open to the file beyond", "8/8/8/8/3k4/R7/8/K7 b - - 0 1", true},
        {"a piece on the file past the king's far side does not matter", "3b4/8/8/4k3/8/8/8/K2R4 b - - 0 1", true},
        {"an unprotected rook beside the king, Black to move", "kR6/8/8/8/8/8/8/7K b - - 0 1", false},
        {"the same rook protected by the king", "kR6/2K5/8/8/8/8/8/8 b - - 0 1", true},
        {"no heavy piece", "7k/8/8/8/8/8/8/K5B1 b - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.cut, IsBlackKingCutOffByWhiteHeavyPiece(p));
    }
}

// With White to move a heavy piece beside the king on its rank counts even when Black could take it. The record
// is built by hand: a reader refuses Black in check with White to move.
TEST(ProblemAnalysisTests, HeavyPieceBesideTheKingCountsWithWhiteToMove)
{
    TChessboard p = PositionFromFen("kR6/8/8/8/8/8/8/7K b - - 0 1");
    ASSERT_FALSE(IsBlackKingCutOffByWhiteHeavyPiece(p));
    p.m_wPliesLeft = static_cast<uint16_t>(p.m_wPliesLeft + 1);
    ASSERT_TRUE(p.IsWhiteToMove());
    EXPECT_TRUE(IsBlackKingCutOffByWhiteHeavyPiece(p));
}

TEST(ProblemAnalysisTests, QuietThreatOfMateInOne)
{
    InstallPredicateHooks();
    struct TCase {
        const char* name;
        const char* fen;
        bool threat;
    };
    const TCase cases[] = {
        {"a rook move keeps Rh8 mate in hand", "k7/8/1K6/8/8/8/8/7R w - - 0 1", true},
        {"bare kings", "k7/8/8/8/8/8/8/K7 w - - 0 1", false},
        {"a lone knight never mates", "k7/8/1K6/8/8/8/8/6N1 w - - 0 1", false},
        {"in check, the only evasions threaten nothing", "k7/8/8/8/8/8/r7/K7 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen, TPlies{9});
        const TChessboard before = *root;
        EXPECT_EQ(c.threat, HasWhiteMoveThreateningMateInOne(*root));
        EXPECT_UNCHANGED(*root, before);
    }
}

TEST(ProblemAnalysisTests, UncapturableChecksListed)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<std::string> checks;
    };
    const TCase cases[] = {
        {"two rook checks", "4k3/8/8/8/8/8/8/K6R w - - 0 1", {"h1e1", "h1h8"}},
        {"the knight takes on h8", "4k3/8/6n1/8/8/8/8/K6R w - - 0 1", {"h1e1"}},
        {"a double step taken en passant", "8/8/8/3k4/5p2/6N1/4P3/K7 w - - 0 1", {}},
        {"the same double step without the Black pawn", "8/8/8/3k4/8/6N1/4P3/K7 w - - 0 1", {"e2e4"}},
        {"Black to move: after its pass", "4k3/8/8/8/8/8/8/K6R b - - 0 1", {"h1e1", "h1h8"}},
        {"Black to move and in check", "4k3/8/8/8/8/8/8/K3R3 b - - 0 1", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.checks, ListedChecks(p));
        EXPECT_UNCHANGED(p, before);
    }
}

// On random positions the list agrees with the single test, and a direct check by a piece other than the king is
// listed exactly when no legal Black reply removes the checking piece.
TEST(ProblemAnalysisTests, UncapturableChecksAgainstTheMoveMaker)
{
    int listed = 0, direct = 0;
    for (TChessboard& p : RandomPositions(400, 1903)) {
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        const TChessboard before = p;
        const uint8_t n = ListWhiteUncapturableChecks(p, moves);
        EXPECT_UNCHANGED(p, before);
        EXPECT_EQ(n != 0, HasWhiteUncapturableCheck(p));
        listed += n;
        if (!p.IsWhiteToMove() || p.m_chWhiteKingChecker >= 0)
            continue;
        const std::vector<std::string> names = SortedNames(std::vector<TMove>(moves, moves + n));
        TChessboard child;
        for (const TMove& m : LegalMoves(p)) {
            if (p.m_board[m.from] == WK || !PlayForTest(p, m, child)
                || !child.IsSquareAttackedByWhite(child.m_byBlackKingFile, child.m_byBlackKingRank))
                continue;
            TChessboard made = p;
            made.m_pParent = &p;
            TMove played = m;
            ASSERT_NE(0, made.MakeWhiteMove(&played));
            if (made.m_chBlackKingChecker != m.to)
                continue;
            ++direct;
            const bool isListed = std::find(names.begin(), names.end(), MoveName(m)) != names.end();
            EXPECT_EQ(!BlackCanRemove(child, m.to), isListed) << MoveName(m);
        }
    }
    EXPECT_GT(listed, 20);
    EXPECT_GT(direct, 50);
}

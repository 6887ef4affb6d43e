// The problem analysis' tests of the Black king's confinement and of White's checks and threats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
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

namespace {

std::vector<std::string> PinningMoves(const TChessboard& p, const char* square, bool scan)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t sq = Sq(square);
    const uint8_t n = scan ? ListWhitePinningMovesScan(p, moves, FileOf(sq), RankOf(sq))
                           : ListWhitePinningMoves(p, moves, FileOf(sq), RankOf(sq));
    return SortedNames(std::vector<TMove>(moves, moves + n));
}

} // namespace

TEST(ProblemAnalysisTests, PinningMoves)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* piece;
        std::vector<std::string> moves;
    };
    const TCase cases[] = {
        {"a bishop onto the diagonal", "7k/6n1/8/8/8/8/3B4/4K3 w - - 0 1", "g7", {"d2c3"}},
        {"a Black bishop on the diagonal could take the pinner", "7k/6b1/8/8/8/8/3B4/4K3 w - - 0 1", "g7", {}},
        {"a rook onto the rank", "6nk/8/8/8/8/8/8/R3K3 w - - 0 1", "g8", {"a1a8"}},
        {"a Black rook on the rank could take the pinner", "6rk/8/8/8/8/8/8/R3K3 w - - 0 1", "g8", {}},
        {"a Black piece beyond ends the walk after its capture", "3b2nk/8/8/8/8/8/8/R2RK3 w - - 0 1", "g8",
         {"d1d8"}},
        {"a piece in front of the rear rook steps off the file", "4k3/4p3/3PN3/8/8/8/8/K3R3 w - - 0 1", "e7",
         {"e6c5", "e6c7", "e6d4", "e6d8", "e6f4", "e6f8", "e6g5", "e6g7"}},
        {"a blocked pawn with nothing to capture", "4k3/4p3/4N3/8/8/8/8/K3R3 w - - 0 1", "e7", {}},
        {"a pawn free to push", "4k3/4p3/3P4/4N3/8/8/8/K3R3 w - - 0 1", "e7", {}},
        {"a pawn promoting to a bishop on the diagonal", "8/1nP5/k7/8/8/8/8/4K2B w - - 0 1", "b7", {"c7c8b"}},
        {"castling long puts the rook on the d-file", "3k4/8/8/3n4/8/8/8/R3K3 w Q - 0 1", "d5",
         {"a1d1", "e1c1"}},
        {"not when Black covers d1", "3k4/8/8/3n4/8/1b6/8/R3K3 w Q - 0 1", "d5", {"a1d1"}},
        {"a piece on no line with the king", "7k/8/5n2/8/8/8/8/R3K3 w - - 0 1", "f6", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        ASSERT_TRUE(p.m_bPieceSquaresValid);
        EXPECT_EQ(c.moves, PinningMoves(p, c.piece, false));
        EXPECT_EQ(c.moves, PinningMoves(p, c.piece, true));
    }
}

// On random positions both forms list the same moves, and every listed move other than castling leaves a White
// line piece of the right kind as the first piece beyond the Black piece.
TEST(ProblemAnalysisTests, PinningMovesPin)
{
    int listed = 0;
    for (const TChessboard& p : RandomPositions(1000, 2031)) {
        const int kx = p.m_byBlackKingFile, ky = p.m_byBlackKingRank;
        for (uint8_t sq = 0; sq < 64; ++sq) {
            if ((p.m_board[sq] & BLACK) == 0 || p.m_board[sq] == BK)
                continue;
            const int x = FileOf(sq), y = RankOf(sq);
            TMove moves[TChessboard::MAX_GENERATED_MOVES];
            const uint8_t n = ListWhitePinningMovesScan(p, moves, x, y);
            const std::vector<TMove> list(moves, moves + n);
            if (p.m_bPieceSquaresValid) {
                TMove tracked[TChessboard::MAX_GENERATED_MOVES];
                const uint8_t count = ListWhitePinningMoves(p, tracked, x, y);
                EXPECT_EQ(SortedNames(list), SortedNames(std::vector<TMove>(tracked, tracked + count)));
            }
            const bool diagonal = x != kx && std::abs(x - kx) == std::abs(y - ky);
            for (const TMove& m : list) {
                if (p.m_board[m.from] == WK)
                    continue;
                ++listed;
                TChessboard child;
                PlayForTest(p, m, child, false);
                const int first = board_lines::FirstPieceOnRay(child.m_board, x, y, board_lines::Sign(x - kx),
                                                               board_lines::Sign(y - ky));
                ASSERT_GE(first, 0) << MoveName(m);
                const uint8_t code = child.m_board[first];
                EXPECT_TRUE(code == WQ || code == (diagonal ? WB : WR)) << MoveName(m) << " for " << int(sq);
            }
        }
    }
    EXPECT_GT(listed, 100);
}

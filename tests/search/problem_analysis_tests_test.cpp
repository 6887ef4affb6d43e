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
#include "core/rules/special_heuristics.h"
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

TEST(ProblemAnalysisTests, SeventhRankAndPromotablePawns)
{
    struct TCase {
        const char* name;
        const char* fen;
        int seventh, promotable;
    };
    const TCase cases[] = {
        {"a7 with a8 empty", "8/P7/8/8/k7/8/8/K7 w - - 0 1", 1, 1},
        {"a7 blocked, a Black piece on b8", "Nn6/P7/8/8/k7/8/8/K7 w - - 0 1", 1, 1},
        {"a7 blocked, b8 empty", "N7/P7/8/8/k7/8/8/K7 w - - 0 1", 1, 0},
        {"h7 blocked, a Black piece on g8", "6nN/7P/8/8/k7/8/8/K7 w - - 0 1", 1, 1},
        {"h7 blocked by a Black piece, nothing to take", "7n/7P/8/8/k7/8/8/K7 w - - 0 1", 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.seventh, CountWhitePawnsOnSeventhRank(p));
        EXPECT_EQ(c.promotable, CountPromotableWhitePawns(p));
    }
}

TEST(ProblemAnalysisTests, KingBoxCounts)
{
    // King on the 5th rank: ranks 2 to 6 of files c-g (c2 and g6 count, e7 does not).
    EXPECT_EQ(2, CountWhitePawnsBelowBlackKing(PositionFromFen("8/4P3/6P1/4k3/8/8/2P5/K7 w - - 0 1")));
    // King on the 6th rank: ranks 4 to 7 (c4 and e7 count, c2 does not).
    EXPECT_EQ(2, CountWhitePawnsBelowBlackKing(PositionFromFen("8/4P3/4k3/8/2P5/8/2P5/K7 w - - 0 1")));
    // A rook on the king's rank is not seen through the king; one on the rank below sees three neighbours.
    EXPECT_EQ(1, CountBlackKingNeighboursOnWhiteRookLines(PositionFromFen("8/8/8/R3k3/8/8/8/K7 w - - 0 1")));
    EXPECT_EQ(3, CountBlackKingNeighboursOnWhiteRookLines(PositionFromFen("8/8/8/4k3/7R/8/8/K7 w - - 0 1")));
    // Two rooks on the White king's neighbourhood, one behind the other (x-ray); a pinned rook is left out.
    EXPECT_EQ(2, CountBlackRooksNearWhiteKing(PositionFromFen("k7/8/8/8/8/8/r7/r6K w - - 0 1")));
    EXPECT_EQ(0, CountBlackRooksNearWhiteKing(PositionFromFen("k7/8/8/8/8/8/8/K6R w - - 0 1")));
    const TChessboard pawns = PositionFromFen("8/8/2p5/3pk3/5p2/8/8/K7 w - - 0 1");
    EXPECT_EQ(2, CountBlackPawnsNextToBlackKing(pawns)); // d5 and f4, not c6
    EXPECT_EQ(3, pawns.CountBlackPawnsNearBlackKing());
}

TEST(ProblemAnalysisTests, GuardsOfTheBlackKingZone)
{
    // Ra7 covers d7; the knight c6 is pinned to the king a4 by the bishop d7; the pawn f6 covers e7; Ng6 covers
    // e7 and f8.
    const TChessboard p = PositionFromFen("4k3/R2b4/2N2PN1/8/K7/8/8/8 w - - 0 1");
    TSquareList all, lines;
    ListWhitePiecesGuardingBlackKingZone(p, all);
    ListWhiteLinePiecesGuardingBlackKingZone(p, lines);
    EXPECT_EQ(2, all.m_byCount);
    EXPECT_TRUE(all.Contains(Sq("a7")) && all.Contains(Sq("g6")));
    EXPECT_EQ(1, lines.m_byCount);
    EXPECT_TRUE(lines.Contains(Sq("a7")));
    EXPECT_FALSE(CanBlackCaptureAnyListedPiece(p, all));
    TSquareList knight;
    knight.Clear();
    knight.AddUnique(Sq("c6"));
    EXPECT_TRUE(CanBlackCaptureAnyListedPiece(p, knight));
    // The king takes an unprotected neighbour.
    TSquareList pawn;
    pawn.Clear();
    pawn.AddUnique(Sq("f7"));
    EXPECT_TRUE(CanBlackCaptureAnyListedPiece(PositionFromFen("4k3/5P2/8/8/K7/8/8/8 w - - 0 1"), pawn));
    EXPECT_FALSE(CanBlackCaptureAnyListedPiece(PositionFromFen("4k3/5P2/8/6N1/K7/8/8/8 w - - 0 1"), pawn));
}

TEST(ProblemAnalysisTests, CapturableSoleGuardOfAFlight)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* guard; // nullptr: none
    };
    const TCase cases[] = {
        {"the rook guarding g7 and h7 falls to the rook a2", "7k/R7/8/8/8/8/r7/4K3 w - - 0 1", "a7"},
        {"nothing takes it", "7k/R7/8/8/8/8/8/4K3 w - - 0 1", nullptr},
        {"every flight guarded twice", "7k/RR6/8/8/8/8/r7/4K3 w - - 0 1", nullptr},
        {"an unprotected guard beside the king", "7k/6R1/8/8/8/8/8/4K3 w - - 0 1", "g7"},
        {"protected, and only the king attacks it", "7k/6R1/5K2/8/8/8/8/8 w - - 0 1", nullptr},
        {"protected, the king and a bishop attack it", "7k/6R1/5K1b/8/8/8/8/8 w - - 0 1", "g7"},
        {"a queen with a safe move is not taken", "7k/Q7/8/8/8/8/r7/4K3 w - - 0 1", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        TSquareList out;
        out.Clear();
        out.AddUnique(Sq("a1"));
        FindCapturableSoleGuardOfBlackKingFlight(p, out);
        if (c.guard == nullptr) {
            EXPECT_EQ(0, out.m_byCount);
        } else {
            ASSERT_EQ(1, out.m_byCount);
            EXPECT_EQ(Sq(c.guard), out.m_bySquares[0]);
        }
    }
}

TEST(ProblemAnalysisTests, DroppingUnblockFigures)
{
    TTestRoot root("k7/1r6/8/3n4/8/8/8/4K3 w - - 0 1");
    TChessboard& p = *root;
    DropUnblockFiguresOnSquares(p, Sq("b7")); // the bit is off: nothing to drop
    ASSERT_EQ(0, p.m_pSearchContext->m_state.m_byTrackedPieceCount);
    ASSERT_NE(255, p.AddMovedPieceSquare(Sq("b7")));
    ASSERT_NE(255, p.AddMovedPieceSquare(Sq("d5")));
    ASSERT_EQ(2, p.m_pSearchContext->m_state.m_byTrackedPieceCount);
    ASSERT_NE(0u, p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);

    DropUnblockFiguresOnSquares(p); // no squares and no sea-snake: nothing happens
    EXPECT_EQ(2, p.m_pSearchContext->m_state.m_byTrackedPieceCount);
    DropUnblockFiguresOnSquares(p, Sq("b7"), Sq("h1"));
    ASSERT_EQ(1, p.m_pSearchContext->m_state.m_byTrackedPieceCount);
    EXPECT_EQ(Sq("d5"), p.m_byMovedBlackPieces[0]);
    EXPECT_NE(0u, p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    DropUnblockFiguresOnSquares(p, Sq("d5"));
    EXPECT_EQ(0, p.m_pSearchContext->m_state.m_byTrackedPieceCount);
    EXPECT_EQ(0u, p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
}

TEST(ProblemAnalysisTests, KingPrisonAndHeavyPieceApproach)
{
    struct TCase {
        const char* name;
        const char* fen;
        int value;
    };
    const TCase prison[] = {
        {"boxed in by pawns", "8/8/2p1p3/2PkP3/3P4/3K4/8/8 w - - 0 1", 1},
        {"a Black pawn on the king's file opens the box", "8/3p4/2p1p3/2PkP3/3P4/3K4/8/8 w - - 0 1", 0},
        {"boxed in beside the edge file", "8/8/p1p5/PkP5/1P6/1K6/8/8 w - - 0 1", 1},
        {"a safe bishop backed by a Black pawn", "8/8/8/2Bkp3/1K6/8/8/8 w - - 0 1", 1},
        {"a knight takes the bishop", "8/8/8/2Bkp3/nK6/8/8/8 w - - 0 1", 0},
        {"no Black pawn behind the king", "8/8/8/2Bk4/1K6/8/8/8 w - - 0 1", 0},
    };
    for (const TCase& c : prison) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, IsBlackKingImprisonedByPawnsOrBishop(PositionFromFen(c.fen)));
    }
    const TCase approach[] = {
        {"a rook two files away, far in rank", "8/8/8/4k3/8/8/8/K1R5 w - - 0 1", 0},
        {"a rook two files away on the rank below", "8/8/8/4k3/2R5/8/8/K7 w - - 0 1", 1},
        {"an open rank up to the file before the king", "8/8/8/4k3/R7/8/8/K7 w - - 0 1", 1},
        {"the first square beyond the rook blocked", "8/8/8/4k3/RP6/8/8/K7 w - - 0 1", 0},
        {"an open neighbouring file", "8/8/8/4k3/8/8/8/K2R4 w - - 0 1", 1},
        {"a queen's open diagonal to a square next to the king", "7k/8/8/8/8/8/8/1Q2K3 w - - 0 1", 1},
        {"that diagonal blocked", "7k/8/8/8/4P3/8/8/1Q2K3 w - - 0 1", 0},
        {"no rook and no queen", "7k/8/8/8/8/8/8/1B2K3 w - - 0 1", 0},
    };
    for (const TCase& c : approach) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, CanWhiteHeavyPieceApproachBlackKing(PositionFromFen(c.fen)));
    }
}

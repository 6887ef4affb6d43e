// The reach and capture predicates, continued: the figure unblocking rating, White piece mobility and safe moves,
// shut-in Black officers, captures and moves onto a square, the Black king's zone counts and the root ordering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"

namespace {

using board_lines::KingDistance;

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

std::string Name(uint8_t square) { return std::string{char('a' + FileOf(square)), char('1' + RankOf(square))}; }

// ---- Figure unblocking rating -------------------------------------------------------------------------------

// One figure listed at `figure` (still standing there), the Black move from -> to rated.
int RateWithFigure(const char* fen, const char* figure, const char* from, const char* to, int count = 1,
                   uint8_t present = 0)
{
    TTestRoot root(fen);
    TSearchState& state = root->m_pSearchContext->m_state;
    state.m_byTrackedPieceCount = static_cast<uint8_t>(count);
    state.m_byTrackedPieceRootSquares[0] = Sq(figure);
    root->m_byMovedBlackPieces[0] = present != 0 ? present : Sq(figure);
    const TChessboard before = *root;
    const int rating = RateFigureUnblocking(*root, Sq(from), Sq(to));
    EXPECT_UNCHANGED(*root, before);
    return rating;
}

TEST(FigureUnblocking, RatesTheSquareBeyondAndSkipsFreeOrMovingFigures)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* figure;
        const char* from;
        const char* to;
        int count;
        uint8_t present;
        int expected;
    };
    const TCase cases[] = {
        {"no figures", "7b/6p1/8/8/8/8/8/K6k w - - 0 1", "h8", "g7", "g6", 0, 0, 0},
        {"pawn steps off the bishop's diagonal, f6 free", "7b/6p1/8/8/8/8/8/K6k w - - 0 1", "h8", "g7", "g6", 1, 0, 2},
        {"the square beyond holds a Black piece", "7b/6p1/5n2/8/8/8/8/K6k w - - 0 1", "h8", "g7", "g6", 1, 0, 1},
        {"the square beyond holds a White piece", "7b/6p1/5N2/8/8/8/8/K6k w - - 0 1", "h8", "g7", "g6", 1, 0, 2},
        {"the square beyond is off the board", "6b1/5p1p/8/8/8/8/8/K6k w - - 0 1", "g8", "h7", "h6", 1, 0, 1},
        {"the figure itself moves", "7b/6p1/8/8/8/8/8/K6k w - - 0 1", "h8", "h8", "g7", 1, 0, 0},
        {"free entry of the moved-figure list", "7b/6p1/8/8/8/8/8/K6k w - - 0 1", "h8", "g7", "g6", 1, 0xFF, 0},
        {"a figure with two free lines", "8/8/8/3p4/3b4/8/8/K6k w - - 0 1", "d4", "d5", "d6", 1, 0, 0},
        {"a rook's rank neighbour steps off, a Black piece beyond", "rnb5/p7/8/8/8/8/8/K6k w - - 0 1", "a8", "b8", "c6", 1, 0,
         1},
        {"a rook ignores a diagonal neighbour", "6nr/6pp/8/8/8/8/8/K6k w - - 0 1", "h8", "g7", "g6", 1, 0, 0},
        {"a knight's jump square vacated", "n7/2p5/1p6/8/8/8/8/K6k w - - 0 1", "a8", "b6", "b5", 1, 0, 2},
        {"two squares away on the line, midway square empty", "7b/8/5p2/8/8/8/8/K6k w - - 0 1", "h8", "f6", "f5", 1, 0,
         2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, RateWithFigure(c.fen, c.figure, c.from, c.to, c.count, c.present));
    }
}

// A figure that has left its square is freed by a move away from it along its line.
TEST(FigureUnblocking, MovedFigureFreedByMoveAway)
{
    // Bishop listed at h8, now on g7; the f6 pawn blocks its diagonal and steps away (f5 is farther from g7).
    EXPECT_EQ(2, RateWithFigure("8/6b1/5p2/8/8/8/8/K6k w - - 0 1", "h8", "f6", "f5", 1, Sq("g7")));
    // A move from more than two squares away from the figure square is not looked at.
    EXPECT_EQ(0, RateWithFigure("8/6b1/8/8/3p4/8/8/K6k w - - 0 1", "h8", "d4", "d3", 1, Sq("g7")));
}

// ---- White piece mobility and safe moves ---------------------------------------------------------------------

// Oracle: with White to move and not in check, a piece has an unpinned move exactly when it has a legal move
// (no castling or en passant in the random positions).
TEST(WhitePieceMoves, UnpinnedMoveAgreesWithLegalMovesOnRandomPositions)
{
    int compared = 0;
    for (TChessboard& p : RandomPositions(1500, 1807)) {
        if (!p.IsWhiteToMove() || p.IsSquareAttackedByBlack(p.m_byWhiteKingFile, p.m_byWhiteKingRank))
            continue;
        const std::vector<TMove> legal = LegalMoves(p);
        for (uint8_t s = 0; s < 64; ++s) {
            if ((p.m_board[s] & WHITE) == 0)
                continue;
            bool expected = false;
            for (const TMove& m : legal)
                expected = expected || (m.from == s && (p.m_board[s] != WK || std::abs(FileOf(m.to) - FileOf(s)) < 2));
            const TChessboard before = p;
            EXPECT_EQ(expected, HasWhitePieceUnpinnedMove(p, s)) << Name(s);
            HasWhitePieceSafeMoveByExchange(p, s);
            EXPECT_UNCHANGED(p, before);
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}

TEST(WhitePieceMoves, SafeMoveByExchangeTable)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool unpinned;
        bool safe;
    };
    const TCase cases[] = {
        {"rook pinned on the file: its first squares are lost", "4r2k/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4", true, false},
        {"pinned knight", "4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", false, false},
        {"bishop's first square guarded by a pawn", "7k/8/8/8/8/4p3/1P6/2B4K w - - 0 1", "c1", true, false},
        {"bishop's first square free", "7k/8/8/8/4p3/8/1P6/2B4K w - - 0 1", "c1", true, true},
        {"push attacked by the king alone, defended", "8/3k4/8/4P3/8/8/8/K3R3 w - - 0 1", "e5", true, true},
        {"push attacked by the king alone, undefended", "8/3k4/8/4P3/8/8/8/K7 w - - 0 1", "e5", true, false},
        {"rook takes a knight", "7k/8/8/8/8/8/P7/Rn5K w - - 0 1", "a1", true, true},
        {"queen without a free square", "k7/8/8/8/8/8/PP6/QN5K w - - 0 1", "a1", false, false},
        {"king is never asked", "7k/8/8/8/8/8/8/7K w - - 0 1", "h1", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.unpinned, HasWhitePieceUnpinnedMove(p, Sq(c.square)));
        EXPECT_EQ(c.safe, HasWhitePieceSafeMoveByExchange(p, Sq(c.square)));
        EXPECT_UNCHANGED(p, before);
    }
}

// ---- Shut-in Black officers ----------------------------------------------------------------------------------

// Black to move and not in check: a Black piece has a legal first step exactly when it has a legal move.
TEST(TrappedBlackPieces, LegalStepAgreesWithLegalMovesOnRandomPositions)
{
    int compared = 0;
    for (TChessboard& p : RandomPositions(1500, 1131)) {
        if (p.IsWhiteToMove() || p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank))
            continue;
        const std::vector<TMove> legal = LegalMoves(p);
        for (uint8_t s = 0; s < 64; ++s) {
            if ((p.m_board[s] & BLACK) == 0)
                continue;
            bool expected = false;
            for (const TMove& m : legal)
                expected = expected || (m.from == s && (p.m_board[s] != BK || std::abs(FileOf(m.to) - FileOf(s)) < 2));
            const TChessboard before = p;
            EXPECT_EQ(expected, HasBlackPieceLegalStep(p, s)) << Name(s);
            CanBlackPieceBeFreedByNeighbour(p, s);
            IsBlackPieceBoxedIn(p, s, false, true);
            IsBlackPieceBoxedIn(p, s, true, true);
            EXPECT_UNCHANGED(p, before);
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}

// A rook in the corner behind its knight and pawn, the h-file closed by a defended White pawn.
constexpr const char* CORNERED_ROOK = "k5nr/6p1/7P/6P1/8/8/8/K7 w - - 0 1";

TEST(TrappedBlackPieces, RookWalk)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool blocked;
    };
    const TCase cases[] = {
        {"h-file closed by a defended pawn", CORNERED_ROOK, true},
        {"the pawn on h6 undefended", "k5nr/6p1/7P/8/8/8/8/K7 w - - 0 1", false},
        {"a White knight to take on h6", "k5nr/6p1/7N/6P1/8/8/8/K7 w - - 0 1", false},
        {"the knight's square open onto a safe rank", "k6r/6p1/7P/6P1/8/8/8/K7 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        TSquareList attackers{};
        int8_t escapes = 0;
        EXPECT_EQ(c.blocked, IsBlackRookBlocked(p, 7, 7, escapes, attackers));
        if (c.blocked) {
            EXPECT_EQ(2, escapes); // h7 is safe
            EXPECT_TRUE(attackers.Contains(Sq("g5")));
        } else {
            EXPECT_EQ(0, attackers.m_byCount); // a free answer leaves the list as it was
        }
    }
}

TEST(TrappedBlackPieces, NeighbourTestsAndFlags)
{
    const TChessboard cornered = PositionFromFen(CORNERED_ROOK);
    EXPECT_FALSE(IsBlackPieceBoxedIn(cornered, Sq("h8"), false, false)); // h7 is a free neighbour
    EXPECT_TRUE(IsBlackPieceBoxedIn(cornered, Sq("h8"), false, true));   // ... but the walk holds

    // The Black king as the only other neighbour: free unless the king blocks.
    const TChessboard withKing = PositionFromFen("6kr/7p/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_FALSE(IsBlackPieceBoxedIn(withKing, Sq("h8"), false, false));
    EXPECT_TRUE(IsBlackPieceBoxedIn(withKing, Sq("h8"), true, false));
    EXPECT_TRUE(IsBlackPieceBoxedIn(withKing, Sq("h8"), true, true));

    // A bishop beside a White pawn: free to take it when nothing defends it, unless the pawn flag says so anyway.
    const TChessboard loosePawn = PositionFromFen("7b/6P1/8/8/8/8/8/K6k w - - 0 1");
    const TChessboard guardedPawn = PositionFromFen("7b/6P1/5P2/8/8/8/8/K6k w - - 0 1");
    EXPECT_FALSE(IsBlackPieceBoxedIn(loosePawn, Sq("h8"), true, false));
    EXPECT_TRUE(IsBlackPieceBoxedIn(guardedPawn, Sq("h8"), true, false));
    TSquareList attackers{};
    int8_t escapes = 0;
    EXPECT_FALSE(IsBlackBishopBoxedIn(guardedPawn, 7, 7, escapes, attackers, true, true, false, 1));

    // A knight whose jumps all land on Black pieces.
    EXPECT_TRUE(IsBlackPieceBoxedIn(PositionFromFen("n7/2p5/1p6/8/8/8/8/K6k w - - 0 1"), Sq("a8"), true, false));
}

TEST(TrappedBlackPieces, QueenWalkAndBishopWalk)
{
    // The h-file: h7 and h5 covered by the knight, h6 by a pawn, h4 a pawn defended by another.
    const char* shutQueen = "k5nq/6p1/5N2/6P1/7P/6P1/8/K7 w - - 0 1";
    // Without the g5 pawn the queen's second square h6 is safe: not blocked.
    const char* openQueen = "k5nq/6p1/5N2/8/7P/6P1/8/K7 w - - 0 1";
    for (const auto& [fen, blocked] : {std::pair{shutQueen, true}, std::pair{openQueen, false}}) {
        SCOPED_TRACE(fen);
        TChessboard p = PositionFromFen(fen);
        const TChessboard before = p;
        TSquareList visited{}, attackers{};
        EXPECT_EQ(blocked, IsBlackQueenBlocked(p, 7, 7, visited, attackers));
        EXPECT_TRUE(visited.Contains(Sq("h8")));
        EXPECT_UNCHANGED(p, before);
    }

    // A bishop behind its own pawn; a White pawn on its diagonal that it may take frees it.
    TSquareList attackers{};
    int8_t escapes = 0;
    EXPECT_TRUE(IsBlackBishopBlocked(PositionFromFen("b3k3/1p6/8/8/8/8/8/4K3 w - - 0 1"), 0, 7, escapes, attackers, 1));
    EXPECT_FALSE(IsBlackBishopBlocked(PositionFromFen("b3k3/1P6/8/8/8/8/8/4K3 w - - 0 1"), 0, 7, escapes, attackers, 1));
}

TEST(TrappedBlackPieces, FreedByNeighbour)
{
    EXPECT_TRUE(CanBlackPieceBeFreedByNeighbour(PositionFromFen("k6r/7p/8/8/8/8/8/K7 w - - 0 1"), Sq("h8")));
    EXPECT_FALSE(CanBlackPieceBeFreedByNeighbour(PositionFromFen("k6r/7p/7P/8/8/8/8/K7 w - - 0 1"), Sq("h8")));
    // The neighbour must have room two squares out in the officer's direction: a knight in the corner beside the
    // rook does not count, one on the rook's far side does.
    EXPECT_FALSE(CanBlackPieceBeFreedByNeighbour(PositionFromFen("nr5k/8/8/8/8/8/8/K7 w - - 0 1"), Sq("b8")));
    EXPECT_TRUE(CanBlackPieceBeFreedByNeighbour(PositionFromFen("rn5k/8/8/8/8/8/8/K7 w - - 0 1"), Sq("a8")));
}

// ---- Captures onto a square ----------------------------------------------------------------------------------

// White-to-move children of a Black double step with a White pawn beside the pawn that stepped: random pieces
// around a forced pair of pawns.
std::vector<std::pair<TChessboard, TChessboard>> EnPassantPositions(int count, unsigned seed)
{
    std::vector<std::pair<TChessboard, TChessboard>> out;
    std::mt19937 random(seed);
    for (TChessboard& p : RandomPositions(count, seed)) {
        if (p.IsWhiteToMove())
            continue;
        const int file = static_cast<int>(random() % 8), side = random() % 2 == 0 ? -1 : 1;
        if (!IsOnBoard(file + side, 4) || p.m_board[Square(file, 6)] != EMPTY || p.m_board[Square(file, 5)] != EMPTY
            || p.m_board[Square(file, 4)] != EMPTY || p.m_board[Square(file + side, 4)] != EMPTY)
            continue;
        TChessboard parent = p;
        parent.m_board[Square(file, 6)] = BP;
        parent.m_board[Square(file + side, 4)] = WP;
        if (!parent.RecountPosition(false) || parent.IsSquareAttackedByBlack(parent.m_byWhiteKingFile, parent.m_byWhiteKingRank))
            continue;
        TChessboard child;
        if (!PlayForTest(parent, MakeMove(Square(file, 6), Square(file, 4)), child))
            continue;
        out.emplace_back(parent, child);
    }
    return out;
}

// Oracle: after the en-passant capture, a White piece other than the capturing pawn attacks the Black king.
TEST(SquareCaptures, EnPassantDiscoveredCheckAgreesWithPlaying)
{
    int compared = 0, checks = 0;
    auto positions = EnPassantPositions(6000, 12104);
    for (auto& [parent, child] : positions) {
        child.m_pParent = &parent;
        for (const TMove& m : LegalMoves(child)) {
            if (child.m_board[m.from] != WP || FileOf(m.from) == FileOf(m.to) || child.m_board[m.to] != EMPTY)
                continue;
            TChessboard after;
            ASSERT_TRUE(PlayForTest(child, m, after));
            uint8_t entries[40];
            const int n = after.CollectWhiteAttackersWithKingPinMarked(after.m_byBlackKingFile, after.m_byBlackKingRank,
                                                                       entries);
            bool expected = false;
            for (int i = 0; i < n; ++i)
                expected = expected || (entries[i] & 63) != m.to;
            EXPECT_EQ(expected, IsDiscoveredCheckByWhitePawnMove(child, m)) << MoveName(m);
            ++compared;
            checks += expected;
        }
    }
    EXPECT_GT(compared, 100);
    EXPECT_GT(checks, 3);
}

TEST(SquareCaptures, LastMovedPieceEnPrise)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        bool expected;
    };
    const TCase cases[] = {
        {"pawn that took a queen", "4k3/8/3q4/2P1p3/8/8/8/4K3 w - - 0 1", "c5d6", false},
        {"knight attacked by a pawn", "4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", "c3d5", true},
        {"attacked by the king alone, next to its own king", "8/8/8/8/8/2k5/8/1RK5 w - - 0 1", "b1b2", false},
        {"attacked by the king alone, guarded", "8/8/8/8/k7/8/1R6/1R4K1 w - - 0 1", "b2b3", false},
        {"attacked by the king alone, unguarded", "8/8/8/8/k7/8/1R6/6K1 w - - 0 1", "b2b3", true},
        {"attacked by a rook, next to its king", "1r2k3/8/8/8/8/8/8/R1K5 w - - 0 1", "a1b1", false},
        {"attacked by a rook, unguarded", "1r2k3/8/8/8/8/1r6/8/R5K1 w - - 0 1", "a1a3", true},
        {"attacked by a rook, guarded", "1r2k3/8/8/8/8/1r6/8/RN4K1 w - - 0 1", "a1a3", false},
        {"attacked by two rooks, guarded", "r3k3/8/8/8/8/1r6/8/RN4K1 w - - 0 1", "a1a3", false},
        {"a cheaper attacker", "1r2k3/8/8/2b5/8/1r6/8/RN4K1 w - - 0 1", "a1a3", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard parent = PositionFromFen(c.fen);
        TChessboard child = PlayText(parent, c.move);
        child.m_pParent = const_cast<TChessboard*>(&parent);
        const TChessboard before = child;
        EXPECT_EQ(c.expected, IsLastMovedWhitePieceEnPrise(child));
        EXPECT_UNCHANGED(child, before);
    }
}

TEST(SquareCaptures, PiecesWonThroughVacatedSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        std::vector<std::pair<std::string, std::string>> expected; // (target, line piece)
    };
    const TCase cases[] = {
        {"rook beyond a bishop's line, even defended", "k7/6p1/5r2/8/8/8/8/B3K3 w - - 0 1", "d4", {{"f6", "a1"}}},
        {"defended knight", "k7/6p1/5n2/8/8/8/8/B3K3 w - - 0 1", "d4", {}},
        {"undefended knight", "k7/8/5n2/8/8/8/8/B3K3 w - - 0 1", "d4", {{"f6", "a1"}}},
        {"undefended knight next to its king", "8/6k1/5n2/8/8/8/8/B3K3 w - - 0 1", "d4", {}},
        {"a pawn is never a target", "k7/8/5p2/8/8/8/8/B3K3 w - - 0 1", "d4", {}},
        {"knight on the file above a rook", "k7/8/8/8/8/2n5/8/2R1K3 w - - 0 1", "c2", {{"c3", "c1"}}},
        {"occupied square", "k7/8/5n2/8/3P4/8/8/B3K3 w - - 0 1", "d4", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        uint8_t targets[8], lines[8];
        const int n = ListBlackPiecesWonThroughVacatedSquare(p, Sq(c.square), targets, lines);
        std::vector<std::pair<std::string, std::string>> got;
        for (int i = 0; i < n; ++i)
            got.emplace_back(Name(targets[i]), Name(lines[i]));
        EXPECT_EQ(c.expected, got);
    }
}

std::string CaptureNames(const uint8_t* squares, int count, bool sorted = false)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Name(squares[i]));
    if (sorted)
        std::sort(names.begin(), names.end());
    std::string s;
    for (size_t i = 0; i < names.size(); ++i)
        s += (i ? " " : "") + names[i];
    return s;
}

TEST(SquareCaptures, SafeWhiteCapturesOfSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* target;
        const char* expected;
    };
    const TCase cases[] = {
        {"undefended knight: every attacker", "k7/8/8/3n4/4P3/8/8/3RK3 w - - 0 1", "d5", "d1 e4"},
        {"defended knight: none", "k7/8/4p3/3n4/4P3/8/8/3RK3 w - - 0 1", "d5", ""},
        {"next to the Black king: dropped", "8/8/8/8/8/k7/1n6/1R2K3 w - - 0 1", "b2", ""},
        {"in check from elsewhere: the king alone", "k7/8/8/8/8/8/3n4/3RK2r w - - 0 1", "d2", "e1"},
        {"in check, target protected", "k7/8/8/8/8/2b5/3n4/3RK2r w - - 0 1", "d2", ""},
        {"pawn leaves the king's file, rook behind: accepted only next to the king, uncovered",
         "8/8/8/4k3/3n4/4P3/8/4R1K1 w - - 0 1", "d4", "e3"},
        {"uncovering capture two squares away: dropped", "4k3/8/8/8/3n4/4P3/8/4R1K1 w - - 0 1", "d4", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        uint8_t out[24];
        const int n = ListSafeWhiteCapturesOfSquare(p, FileOf(Sq(c.target)), RankOf(Sq(c.target)), out);
        EXPECT_EQ(c.expected, CaptureNames(out, n, true));
        uint8_t first = 255;
        EXPECT_EQ(n > 0, HasSafeWhiteCaptureOfSquare(p, FileOf(Sq(c.target)), RankOf(Sq(c.target)), &first));
        if (n > 0) {
            EXPECT_EQ(out[0], first);
        }
        EXPECT_UNCHANGED(p, before);
    }
}

// En passant: the capturing pawn lands behind the pawn, and the pawn is off the board while a retake is looked for.
TEST(SquareCaptures, SafeEnPassantCapture)
{
    const TChessboard parent = PositionFromFen("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    TChessboard child = PlayText(parent, "d7d5");
    child.m_pParent = const_cast<TChessboard*>(&parent);
    uint8_t out[24];
    EXPECT_EQ("e5", CaptureNames(out, ListSafeWhiteCapturesOfSquare(child, 3, 4, out)));
    // A Black rook on d8 retakes on d6 once the d5 pawn is gone.
    const TChessboard parent2 = PositionFromFen("3rk3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    TChessboard child2 = PlayText(parent2, "d7d5");
    child2.m_pParent = const_cast<TChessboard*>(&parent2);
    EXPECT_EQ("", CaptureNames(out, ListSafeWhiteCapturesOfSquare(child2, 3, 4, out)));
}

TEST(SquareCaptures, QueenSafeContactCheck)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* queen;
        bool expected;
    };
    const TCase cases[] = {
        {"the bishop shuts the queen's diagonal", "6k1/8/8/8/8/8/1B6/Q3K3 w - - 0 1", "a1", false},
        {"g7 guarded by the b2 bishop", "6k1/8/8/8/8/8/1B6/6QK w - - 0 1", "g1", true},
        {"contact square unguarded; farther checks do not count", "6k1/8/8/8/8/8/8/6QK w - - 0 1", "g1", false},
        {"guard behind the queen on its line", "6k1/8/8/8/8/8/6Q1/6RK w - - 0 1", "g2", true},
        {"a knight takes on the contact square", "6k1/8/4n3/8/8/8/1B6/6QK w - - 0 1", "g1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.expected, HasWhiteSafeContactCheck(p, Sq(c.queen)));
        EXPECT_UNCHANGED(p, before);
    }
}

// ---- Moves and captures onto a square ------------------------------------------------------------------------

std::vector<std::string> MoveSet(const TMove* moves, int count, bool promotionAsKnight = false)
{
    std::vector<TMove> list(moves, moves + count);
    if (promotionAsKnight)
        for (TMove& m : list)
            if (m.PromotionKind() != 0)
                m.kind = KIND_KNIGHT;
    std::vector<std::string> names = SortedNames(list);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Oracle: the pseudo-legal moves of the move generator that end on the square (king moves aside: the king is
// listed whenever it stands next to the square).
TEST(MovesOntoSquare, WhiteAndBlackMovesToSquareAgreeWithTheGenerator)
{
    int compared = 0;
    for (TChessboard& p : RandomPositions(800, 12105)) {
        const bool white = p.IsWhiteToMove();
        if ((white ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker) >= 0)
            continue; // the generator lists the evasions alone
        const std::vector<TMove> all = AllMoves(p);
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = p.m_board[s];
            // White's generators are for squares of Black pieces; Black's for empty squares and White pieces.
            if (white ? (code & BLACK) == 0 || code == BK : (code & BLACK) != 0 || code == WK)
                continue;
            std::vector<TMove> expected;
            for (TMove m : all) {
                if (m.to != s || (p.m_board[m.from] & KIND_MASK) == KIND_KING)
                    continue;
                // Black's push onto the 1st rank is listed once, without a promotion kind.
                if (!white && FileOf(m.from) == FileOf(m.to) && m.PromotionKind() != 0) {
                    if (m.PromotionKind() != KIND_QUEEN)
                        continue;
                    m.kind = 0;
                }
                expected.push_back(m);
            }
            const int kf = white ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
            const int kr = white ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
            if (KingDistance(kf, kr, FileOf(s), RankOf(s)) == 1)
                expected.push_back(MakeMove(Square(kf, kr), s, 0));
            TMove moves[32];
            if (white) {
                const int n = GenerateWhiteMovesToSquare(p, moves, s);
                EXPECT_EQ(SortedNames(expected), MoveSet(moves, n)) << Name(s);
                const int m = GenerateWhiteMovesToSquareByPieceList(p, moves, s);
                EXPECT_EQ(MoveSet(moves, n), MoveSet(moves, m)) << Name(s);
            } else {
                const int n = GenerateBlackMovesToSquare(p, s, moves);
                EXPECT_EQ(SortedNames(expected), MoveSet(moves, n)) << Name(s);
                if (n > 0 && KingDistance(kf, kr, FileOf(s), RankOf(s)) == 1) {
                    EXPECT_EQ(Square(kf, kr), moves[n - 1].from); // the king comes last
                }
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 2000);
}

// Oracle: the legal captures onto the square by pieces other than the king (a promotion counted once, as a
// knight; en passant is not a capture onto the pawn's square); the kind tests against the same set.
TEST(MovesOntoSquare, LegalNonKingCapturesAndKindTestsAgreeWithLegalMoves)
{
    int compared = 0;
    for (TChessboard& p : RandomPositions(1500, 12127)) {
        const bool white = p.IsWhiteToMove();
        const std::vector<TMove> legal = LegalMoves(p);
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = p.m_board[s];
            if ((code & (white ? BLACK : WHITE)) == 0 || (code & KIND_MASK) == KIND_KING)
                continue;
            std::vector<TMove> expected;
            bool byKind[32] = {};
            for (const TMove& m : legal)
                if (m.to == s && (p.m_board[m.from] & KIND_MASK) != KIND_KING) {
                    expected.push_back(m);
                    byKind[p.m_board[m.from] & KIND_MASK] = true;
                }
            TMove moves[32];
            const int n = white ? GenerateLegalWhiteNonKingCapturesOnSquare(p, s, moves)
                                : GenerateLegalBlackNonKingCapturesOnSquare(p, s, moves);
            EXPECT_EQ(MoveSet(expected.data(), static_cast<int>(expected.size()), true), MoveSet(moves, n)) << Name(s);
            if (!white && p.m_chBlackKingChecker < 0) {
                const int f = FileOf(s), r = RankOf(s);
                EXPECT_EQ(byKind[KIND_KNIGHT], CanBlackKnightCaptureOn(p, f, r)) << Name(s);
                EXPECT_EQ(byKind[KIND_BISHOP], CanBlackBishopCaptureOn(p, f, r)) << Name(s);
                EXPECT_EQ(byKind[KIND_ROOK], CanBlackRookCaptureOn(p, f, r)) << Name(s);
                EXPECT_EQ(byKind[KIND_QUEEN], CanBlackQueenCaptureOn(p, f, r)) << Name(s);
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}

TEST(MovesOntoSquare, EdgeCasesOfTheGenerators)
{
    TMove moves[32];
    // A pawn taking onto the 8th rank: four promotions pseudo-legally, the knight alone in the legal list.
    const TChessboard promotion = PositionFromFen("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ("a7b8q a7b8n a7b8r a7b8b", MoveNames(moves, GenerateWhiteMovesToSquare(promotion, moves, Sq("b8"))));
    EXPECT_EQ("a7b8n", MoveNames(moves, GenerateLegalWhiteNonKingCapturesOnSquare(promotion, Sq("b8"), moves)));
    // Black's promotions onto the 1st rank in the order queen, rook, bishop, knight.
    const TChessboard blackPromotion = PositionFromFen("4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1");
    EXPECT_EQ("a2b1q a2b1r a2b1b a2b1n", MoveNames(moves, GenerateBlackMovesToSquare(blackPromotion, Sq("b1"), moves)));
    // En passant: the pawn that has just made its double step is the target, the move ends behind it.
    const TChessboard parent = PositionFromFen("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    TChessboard child = PlayText(parent, "d7d5");
    child.m_pParent = const_cast<TChessboard*>(&parent);
    EXPECT_EQ("e5d6", MoveNames(moves, GenerateWhiteMovesToSquare(child, moves, Sq("d5"))));
    // Double check: only the king, and not in the capture lists.
    const TChessboard doubleCheck = PositionFromFen("4k3/8/8/8/8/5n2/3n4/r3K3 w - - 0 1");
    EXPECT_EQ(0, GenerateLegalWhiteNonKingCapturesOnSquare(doubleCheck, Sq("d2"), moves));
    const TChessboard blackDouble = PositionFromFen("4k3/3N4/8/8/4R3/8/8/4K3 b - - 0 1");
    EXPECT_EQ("e8d7", MoveNames(moves, GenerateBlackMovesToSquare(blackDouble, Sq("d7"), moves)));
    // A protected target: the White king is still listed by the pseudo-legal generators.
    const TChessboard guarded = PositionFromFen("4k3/8/8/8/8/2b5/3n4/4K3 w - - 0 1");
    EXPECT_EQ("e1d2", MoveNames(moves, GenerateWhiteMovesToSquare(guarded, moves, Sq("d2"))));
}

TEST(MovesOntoSquare, WhitePawnMoveSafety)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        const char* to;
        bool safe;
        bool ontoKingLine;
    };
    const TCase cases[] = {
        {"attacked by the king alone, White guards", "8/8/3k4/8/4P3/8/8/4RK2 w - - 0 1", "e4", "e5", true, true},
        {"attacked by the king alone, unguarded", "8/8/3k4/8/4P3/8/8/5K2 w - - 0 1", "e4", "e5", false, false},
        {"attacked by a knight", "8/8/2n5/7k/4P3/8/8/4RK2 w - - 0 1", "e4", "e5", false, false},
        {"promotion square on a clear line to the king", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "e8", true, true},
        {"promotion square, line blocked", "5n1k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "e8", true, false},
        {"pinned pawn leaving the line", "8/8/8/1b6/8/3P4/4K3/7k w - - 0 1", "d3", "d4", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        const int pf = FileOf(Sq(c.pawn)), pr = RankOf(Sq(c.pawn)), tf = FileOf(Sq(c.to)), tr = RankOf(Sq(c.to));
        EXPECT_EQ(c.safe, CanWhitePawnMoveSafely(p, pf, pr, tf, tr));
        EXPECT_EQ(c.ontoKingLine, CanWhitePawnMoveSafelyOntoKingLine(p, pf, pr, tf, tr));
        EXPECT_UNCHANGED(p, before);
    }
}

// ---- The Black king's zone ------------------------------------------------------------------------------------

std::string ListNames(const TSquareList& list)
{
    return CaptureNames(list.m_bySquares, list.m_byCount);
}

TEST(BlackKingZone, ControlListsAndCounts)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* whiteList;  // ListWhitePiecesControllingBlackKingZoneWithKing
        int countWithKing;
        int count;
    };
    const TCase cases[] = {
        {"corner: a knight on two zone squares once, a pawn listed but not counted", "7k/8/5NP1/8/8/8/8/K7 w - - 0 1",
         "f6 g6", 1, 1},
        {"a rook pinned on its rank is not entered", "7k/8/8/8/8/8/8/K5Rr w - - 0 1", "", 0, 0},
        {"the same rook unpinned", "7k/8/8/8/8/8/8/K5R1 w - - 0 1", "g1", 1, 1},
        {"the White king two squares away", "7k/8/5K2/8/8/8/8/8 w - - 0 1", "f6", 1, 0},
        {"the White king three squares away", "7k/8/8/4K3/8/8/8/8 w - - 0 1", "", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        TSquareList list{};
        list.AddUnique(Sq("a8")); // emptied first
        EXPECT_EQ(ListWhitePiecesControllingBlackKingZoneWithKing(p, &list), list.m_byCount);
        EXPECT_EQ(c.whiteList, ListNames(list));
        EXPECT_EQ(list.m_byCount, ListWhitePiecesControllingBlackKingZoneWithKing(p, nullptr));
        EXPECT_EQ(c.countWithKing, CountWhitePiecesControllingBlackKingZoneWithKing(p));
        EXPECT_EQ(c.count, CountWhitePiecesControllingBlackKingZone(p));
        TSquareList pieces{};
        EXPECT_EQ(c.count, ListWhitePiecesControllingBlackKingZone(p, pieces));
    }

    // The Black lists append without emptying and enter a piece once, however often they are asked.
    const TChessboard black = PositionFromFen("7k/6p1/5n2/8/8/8/8/K7 w - - 0 1");
    TSquareList covering{};
    covering.AddUnique(Sq("a1"));
    EXPECT_EQ(2, ListBlackPiecesCoveringBlackKingZone(black, covering));
    EXPECT_EQ(2, ListBlackPiecesCoveringBlackKingZone(black, covering));
    EXPECT_EQ("a1 f6", ListNames(covering));
    const TChessboard pawnCover = PositionFromFen("8/5pk1/8/8/8/8/8/K7 w - - 0 1"); // f7 covers g6
    TSquareList pieces{}, officers{};
    EXPECT_EQ(1, ListBlackPiecesCoveringBlackKingZone(pawnCover, pieces));
    EXPECT_EQ(0, ListBlackOfficersCoveringBlackKingZone(pawnCover, officers));
}

TEST(BlackKingZone, AreaCountsAndPawnScans)
{
    // White: king f6 (distance 2), rook h6 (2), knight e5 (3), bishop a1 (far), pawns g6 (pawn, not counted).
    const TChessboard p = PositionFromFen("7k/8/5KPR/4N3/8/8/8/B7 w - - 0 1");
    EXPECT_EQ(0, CountWhitePiecesAroundBlackKing(p));
    EXPECT_EQ(2, CountWhitePiecesNearBlackKing(p));
    EXPECT_EQ(3, CountWhitePiecesNearBlackKingWide(p));
    EXPECT_EQ(0, CountBlackOfficersNearBlackKing(p));
    EXPECT_EQ(2, CountBlackOfficersNearBlackKing(PositionFromFen("5bnk/6pp/8/8/4q3/8/8/K7 w - - 0 1")));

    // The Black king on the 1st rank: only the 2nd rank is looked at.
    EXPECT_EQ(1, CountWhitePawnsNearBlackKing(PositionFromFen("8/8/8/8/8/3P4/4P3/4k2K w - - 0 1")));
    // Two ranks below to one above, two files either side (g5 is three files away).
    EXPECT_EQ(4, CountWhitePawnsNearBlackKing(PositionFromFen("8/8/2P5/3k2P1/1P3P2/3P4/8/K7 w - - 0 1")));

    EXPECT_EQ(2, CountBlackPawnsOnSecondRank(PositionFromFen("4k3/8/8/8/8/8/pp6/4K3 w - - 0 1")));
    EXPECT_EQ(Sq("h3"), FindLastWhitePawnSquare(PositionFromFen("4k3/8/8/8/8/1P5P/P7/4K3 w - - 0 1")));
    EXPECT_EQ(255, FindLastWhitePawnSquare(PositionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1")));
}

// ---- Any Black piece reaching a square -------------------------------------------------------------------------

// With nothing Black on the square the two tests agree, and the record is left as it was; a Black knight that
// can jump to a square attacking the target always counts (unless pinned).
TEST(BlackReachOfSquare, RandomPositions)
{
    int compared = 0, knights = 0;
    for (TChessboard& p : RandomPositions(600, 12110)) {
        if (p.IsWhiteToMove() || p.m_chBlackKingChecker >= 0)
            continue;
        for (uint8_t s = 0; s < 64; ++s) {
            if ((p.m_board[s] & BLACK) != 0)
                continue;
            const TChessboard before = p;
            const bool any = CanAnyBlackPieceReachSquare(p, FileOf(s), RankOf(s));
            EXPECT_EQ(any, CanOtherBlackPieceReachSquare(p, FileOf(s), RankOf(s))) << Name(s);
            EXPECT_UNCHANGED(p, before);
            for (const TMove& m : LegalMoves(p))
                if (p.m_board[m.from] == BN && std::abs(FileOf(m.to) - FileOf(s)) * std::abs(RankOf(m.to) - RankOf(s)) == 2) {
                    EXPECT_TRUE(any) << Name(s);
                    ++knights;
                }
            ++compared;
        }
    }
    EXPECT_GT(compared, 5000);
    EXPECT_GT(knights, 100);
}

TEST(BlackReachOfSquare, OccupantAndPinnedPawns)
{
    // The piece on the square itself counts for CanAny when it can move, never for CanOther.
    TChessboard rook = PositionFromFen("7k/8/8/8/8/8/8/r3K3 b - - 0 1");
    EXPECT_TRUE(CanAnyBlackPieceReachSquare(rook, 0, 0));
    EXPECT_FALSE(CanOtherBlackPieceReachSquare(rook, 0, 0));
    // A pawn pinned on the diagonal by a bishop right in front of it is not skipped: taking the bishop it comes
    // to attack b5. Pinned from farther away it is skipped.
    TChessboard pinned = PositionFromFen("4k3/3p4/2B5/8/8/8/8/4K3 b - - 0 1");
    EXPECT_TRUE(CanOtherBlackPieceReachSquare(pinned, 1, 4));
    TChessboard farPinEmpty = PositionFromFen("4k3/3p4/8/8/B7/8/8/4K3 b - - 0 1");
    EXPECT_FALSE(CanOtherBlackPieceReachSquare(farPinEmpty, 1, 4));
}

// ---- Root ordering and the quicker refutation probe ------------------------------------------------------------

int ScoreOf(const TChessboard& position, const char* move)
{
    TChessboard p = position;
    std::vector<TMove> moves = AllMoves(p);
    OrderRootWhiteMoves(p, static_cast<uint8_t>(moves.size()), moves.data());
    for (const TMove& m : moves)
        if (MoveName(m) == move)
            return m.extra;
    ADD_FAILURE() << "no move " << move;
    return 0;
}

TEST(RootOrdering, ScoresOfTheLookAhead)
{
    // A queen promotion with check that Black cannot take, and one the Black king takes.
    EXPECT_EQ(-12, ScoreOf(PositionFromFen("k7/2P5/8/8/8/8/8/4K3 w - - 0 1"), "c7c8q"));
    EXPECT_EQ(-8, ScoreOf(PositionFromFen("8/2Pk4/8/8/8/8/8/4K3 w - - 0 1"), "c7c8q"));
    // A knight check onto a square a pawn guards.
    EXPECT_EQ(-6, ScoreOf(PositionFromFen("4k3/4p3/8/1N6/8/8/8/4K3 w - - 0 1"), "b5d6"));
    // A Black pawn that can promote with gain raises every score by 4.
    EXPECT_EQ(4, ScoreOf(PositionFromFen("4k3/8/8/8/8/8/p7/4K2R w - - 0 1"), "h1h2"));
}

TEST(RootOrdering, EmptyAndRefusedLists)
{
    TChessboard p = PositionFromFen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    TMove untouched[1] = {MakeMove(1, 2, 0)};
    untouched[0].extra = 55;
    EXPECT_EQ(0, OrderRootWhiteMoves(p, 0, untouched));
    EXPECT_EQ(55, untouched[0].extra);
    // Moves along the first rank leave the king in the rook's check: all refused.
    TMove refused[2] = {MakeMove(Sq("e1"), Sq("d1")), MakeMove(Sq("e1"), Sq("f1"))};
    EXPECT_EQ(0, OrderRootWhiteMoves(p, 2, refused));
    EXPECT_EQ(127, refused[0].extra);
    EXPECT_EQ(127, refused[1].extra);
}

// The accepted moves come first, sorted by score, all of them legal; the record is kept.
TEST(RootOrdering, RandomPositionsAgreeWithLegalMoves)
{
    int compared = 0;
    for (TChessboard& position : RandomPositions(300, 11101)) {
        if (!position.IsWhiteToMove())
            continue;
        TTestRoot root(position);
        std::vector<TMove> moves = AllMoves(*root);
        const TChessboard before = *root;
        const int legal = OrderRootWhiteMoves(*root, static_cast<uint8_t>(moves.size()), moves.data());
        EXPECT_UNCHANGED(*root, before);
        std::vector<std::string> accepted, legalNames = SortedNames(LegalMoves(*root));
        for (int i = 0; i < legal; ++i)
            accepted.push_back(MoveName(moves[i]));
        std::sort(accepted.begin(), accepted.end());
        // The move maker may also refuse legal moves a heuristic forbids; it never accepts an illegal one.
        EXPECT_TRUE(std::includes(legalNames.begin(), legalNames.end(), accepted.begin(), accepted.end()));
        for (size_t i = 0; i < moves.size(); ++i) {
            EXPECT_EQ(static_cast<int>(i) >= legal, moves[i].extra == 127);
            if (i > 0) {
                EXPECT_LE(moves[i - 1].extra, moves[i].extra);
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

TEST(QuickerRefutation, ProbeDepth)
{
    struct TCase {
        const char* name;
        const char* fen;
        int left;
        int root;
        int depth;
    };
    const TCase cases[] = {
        {"nine plies left", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 9, 41, 0},
        {"a root of eleven plies", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 11, 11, 0},
        {"first reply of a root of 41 plies", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 39, 41, 8},
        {"two pawns one step from promotion, few men", "4k3/P6P/8/8/8/8/8/4K3 w - - 0 1", 39, 41, 6},
        {"root of 15 plies", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 13, 15, 4},
        {"deeper than the floor allows", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 13, 21, 2},
        {"at the floor", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 15, 21, 4},
        {"near the root of a long problem", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 35, 41, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen, TPlies{c.left, c.root});
        EXPECT_EQ(c.depth, GetQuickerRefutationDepth(*root));
        EXPECT_EQ(0, ProbeQuickerRefutation(*root));
        EXPECT_EQ(0, root->m_pSearchContext->m_state.m_byQuickerRefutationNesting); // balanced
    }
    // A probe inside a running one is refused.
    TTestRoot nested("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", TPlies{39, 41});
    nested->m_pSearchContext->m_state.m_byQuickerRefutationNesting = 1;
    EXPECT_EQ(0, GetQuickerRefutationDepth(*nested));
}

TEST(RootOrdering, CaptureTestOnAWhitePiece)
{
    // En passant of a pawn that has just made its double step, unless the capture exposes the Black king.
    const TChessboard parent = PositionFromFen("4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1");
    TChessboard child = PlayText(parent, "e2e4");
    child.m_pParent = const_cast<TChessboard*>(&parent);
    EXPECT_TRUE(CanBlackCaptureOnSquare(child, 4, 3));
    const TChessboard pinnedParent = PositionFromFen("8/8/8/8/k4p1R/8/4P3/4K3 w - - 0 1");
    TChessboard pinnedChild = PlayText(pinnedParent, "e2e4");
    pinnedChild.m_pParent = const_cast<TChessboard*>(&pinnedParent);
    EXPECT_FALSE(CanBlackCaptureOnSquare(pinnedChild, 4, 3));
    // The king takes an unguarded piece next to it, not a guarded one.
    EXPECT_TRUE(CanBlackCaptureOnSquare(PositionFromFen("4k3/4N3/8/8/8/8/8/4K3 b - - 0 1"), 4, 6));
    EXPECT_FALSE(CanBlackCaptureOnSquare(PositionFromFen("4k3/4N2R/8/8/8/8/8/4K3 b - - 0 1"), 4, 6));
    // A guarded knight the queen takes; in check from b5 only the king would count.
    EXPECT_TRUE(CanBlackCaptureOnSquare(PositionFromFen("3qk3/4N2R/8/8/8/8/8/K7 b - - 0 1"), 4, 6));
    EXPECT_FALSE(CanBlackCaptureOnSquare(PositionFromFen("3qk3/4N2R/8/1B6/8/8/8/K7 b - - 0 1"), 4, 6));
    EXPECT_TRUE(CanBlackCaptureOnSquare(PositionFromFen("3qk3/4N3/8/1B6/8/8/8/K7 b - - 0 1"), 4, 6));
}

// The queen's step next to its king onto a square after which White mates at once does not count as a way out.
TEST(TrappedBlackPieces, QueenStepThatAllowsMateDoesNotCount)
{
    // h7 is safe and leads on to f5; everything further down the h-file is covered.
    const TChessboard p = PositionFromFen("6kq/6p1/8/6P1/5N1P/6P1/8/K7 w - - 0 1");
    TSquareList visited{}, attackers{};
    EXPECT_FALSE(IsBlackQueenBlocked(p, 7, 7, visited, attackers));
    const TSearchHooks saved = SearchHooks;
    SearchHooks.m_pfnHasWhiteMateInOne = [](TChessboard&) { return true; };
    visited.Clear();
    attackers.Clear();
    const bool blocked = IsBlackQueenBlocked(p, 7, 7, visited, attackers);
    SearchHooks = saved;
    EXPECT_TRUE(blocked);
}

} // namespace

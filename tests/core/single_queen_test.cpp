// The predicates of the single-queen mating pattern: target squares, the entry test on Black's pawns, the fixed
// squares, the scoring of White's moves and the filter of Black's replies, the frozen-piece tests and the switch.
// Every predicate is checked to leave the position record as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "core/texts/play_move_texts.h"
#include "generation_fixtures.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

// Every Black piece but the king frozen, every White piece but the queen under a guarded Black pawn.
constexpr const char* FROZEN = "Q6n/5p2/5Np1/4k1B1/8/8/p1p5/KbB5 w - - 0 1";

std::vector<uint8_t> Targets(uint32_t packed)
{
    std::vector<uint8_t> list;
    for (int k = 0; k < 4 && SingleQueenTargetAt(packed, k) != 255; ++k)
        list.push_back(SingleQueenTargetAt(packed, k));
    return list;
}

TEST(SingleQueenTargets, CornerAndEdgeSquaresAndPacking)
{
    EXPECT_LT(CompareSquaresByEdgeDistance(Sq("d4"), Sq("b2")), 0);
    EXPECT_GT(CompareSquaresByEdgeDistance(Sq("a1"), Sq("b1")), 0) << "corners sort last";
    EXPECT_LT(CompareSquaresByEdgeDistance(Sq("b1"), Sq("h8")), 0);
    EXPECT_EQ(CompareSquaresByEdgeDistance(Sq("b1"), Sq("h5")), 0);

    // The Black king's corner behind its own pawn: h8 (queen square f8) and the edge square g8 (queen on e8).
    TTestRoot corner("6k1/7p/7B/8/8/8/8/QK6 w - - 0 1");
    const TChessboard before = *corner;
    EXPECT_TRUE(IsSingleQueenMateTarget(*corner, 7, 7));
    EXPECT_FALSE(IsSingleQueenMateTarget(*corner, 7, 6)) << "a square holding a Black pawn";
    const uint32_t packed = FindSingleQueenMateTargets(*corner);
    EXPECT_UNCHANGED(*corner, before);
    // The packing puts the last kept square (a corner sorts last) into byte 0.
    ASSERT_FALSE(Targets(packed).empty());
    EXPECT_EQ(Targets(packed).front(), Sq("h8"));
    for (uint8_t t : Targets(packed))
        EXPECT_TRUE(IsSingleQueenMateTarget(*corner, FileOf(t), RankOf(t)));

    // A Black piece bearing on the only queen square spoils the corner: the knight on d7 guards f8.
    TTestRoot guarded("6k1/3n3p/7B/8/8/8/8/QK6 w - - 0 1");
    EXPECT_FALSE(IsSingleQueenMateTarget(*guarded, 7, 7));
    // An open board has no target, and with none the targets are 255 and none lies away from the White king.
    TTestRoot open("8/8/8/3k4/8/8/8/QK6 w - - 0 1");
    EXPECT_EQ(FindSingleQueenMateTargets(*open), 255u);
    EXPECT_FALSE(HasSingleQueenMateTargetAwayFromWhiteKing(*open, 255));
    EXPECT_TRUE(HasSingleQueenMateTargetAwayFromWhiteKing(*corner, packed));
    TTestRoot near("6k1/7p/5K1B/8/8/8/8/Q7 w - - 0 1");
    EXPECT_FALSE(HasSingleQueenMateTargetAwayFromWhiteKing(*near, (255u << 8 | Sq("h8"))));
}

TEST(SingleQueenTargets, AttackedOnlyByTheQueenCountsAsOpen)
{
    // g8 is attacked by the queen alone: still open, so h8 keeps its rank pattern. With a White rook on the
    // g-file g8 is closed, h8's neighbours are all closed and no pattern matches.
    TTestRoot queen("7k/7p/7B/8/8/8/8/K5Q1 w - - 0 1");
    EXPECT_TRUE(IsSingleQueenMateTarget(*queen, 7, 7));
    TTestRoot rook("7k/7p/7B/8/8/8/8/K5RQ w - - 0 1");
    EXPECT_FALSE(IsSingleQueenMateTarget(*rook, 7, 7));
}

TEST(SingleQueenEntry, BlackPawnsBlockedAndSafe)
{
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", true},      // no Black pawn
        {"4k3/8/2p5/2N5/8/8/8/Q3K3 w - - 0 1", true},  // blocked by a knight
        {"4k3/8/2p5/8/8/8/8/Q3K3 w - - 0 1", false},   // free to step
        {"4k3/8/2p5/1PN5/8/8/8/Q3K3 w - - 0 1", false}, // blocked, but a White pawn attacks it
        {"4k3/8/8/8/8/8/2p5/Q1NK4 w - - 0 1", true},   // on its 2nd rank nothing can attack from below
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(AreBlackPawnsBlockedAndPawnSafe(*root), c.expected) << c.fen;
    }
}

TEST(SingleQueenEntry, FixedSquaresAndCapturablePawns)
{
    // The pawns a2 and c2 stand on first-rank pieces and the bishop guards them: fixed, not capturable. The
    // pawns g6 and f7 stand above empty squares of their files: not fixed, though the White pieces under them are.
    TTestRoot frozen(FROZEN);
    TSquareList64 fixed{}, capturable{};
    const TChessboard before = *frozen;
    CollectSingleQueenMateFixedSquares(*frozen, fixed, capturable);
    EXPECT_UNCHANGED(*frozen, before);
    for (const char* s : {"a1", "b1", "c1", "a2", "c2", "g5", "f6", "h8"})
        EXPECT_TRUE(fixed.Contains(Sq(s))) << s;
    EXPECT_FALSE(fixed.Contains(Sq("g6")));
    EXPECT_FALSE(fixed.Contains(Sq("f7")));
    EXPECT_FALSE(fixed.Contains(Sq("a8"))) << "the queen";
    EXPECT_FALSE(fixed.Contains(Sq("e5"))) << "the Black king";
    EXPECT_EQ(capturable.m_byCount, 0);

    // An unguarded pawn above a fixed piece is capturable; a pawn above an empty square is not fixed at all.
    TTestRoot loose("k7/8/8/4p3/4N3/8/1p6/K6Q w - - 0 1");
    CollectSingleQueenMateFixedSquares(*loose, fixed, capturable);
    EXPECT_TRUE(fixed.Contains(Sq("e4")));
    EXPECT_FALSE(fixed.Contains(Sq("e5"))) << "e2 and e3 below it are not fixed";
    EXPECT_TRUE(fixed.Contains(Sq("b2")));
    EXPECT_TRUE(capturable.Contains(Sq("b2")));
}

std::vector<std::string> Order(const TMove* moves, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(MoveName(moves[i]));
    return names;
}

TEST(SingleQueenScoring, PawnModeAndCornerMode)
{
    // Mode A (no queen): pawn double steps, then single steps, then the other pieces; without pawns the list
    // keeps its order.
    TTestRoot pawns("4k3/8/8/8/8/8/P7/1N2K3 w - - 0 1");
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    int n = pawns->GenerateAllMoves(moves);
    EXPECT_FALSE(ScoreSingleQueenMateWhiteMoves(*pawns, static_cast<uint8_t>(n), moves, 255));
    ASSERT_GE(n, 3);
    EXPECT_EQ(MoveName(moves[0]), "a2a4");
    EXPECT_EQ(MoveName(moves[1]), "a2a3");
    EXPECT_EQ(moves[2].extra, 32);
    TTestRoot bare("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1");
    n = bare->GenerateAllMoves(moves);
    const std::vector<std::string> generated = Order(moves, n);
    EXPECT_FALSE(ScoreSingleQueenMateWhiteMoves(*bare, static_cast<uint8_t>(n), moves, 255));
    EXPECT_EQ(Order(moves, n), generated);

    // Mode B (pattern side 1): a queen move that leaves the king no free neighbour first (-128), the queen
    // hanging next to the king after the moves that keep it safe (126), illegal moves last (127).
    TTestRoot corner("6k1/7p/7B/8/8/4n3/8/QK6 w - - 0 1");
    corner->m_pSearchContext->m_state.m_bySingleQueenSide = 1;
    TMove queen[TChessboard::MAX_GENERATED_MOVES];
    n = corner->GenerateWhitePieceMoves(Sq("a1"), queen);
    queen[n++] = MakeMove(Sq("b1"), Sq("c2")); // into the knight's attack: refused by the move maker
    const TChessboard before = *corner;
    EXPECT_FALSE(ScoreSingleQueenMateWhiteMoves(*corner, static_cast<uint8_t>(n), queen, 255));
    EXPECT_UNCHANGED(*corner, before);
    EXPECT_EQ(MoveName(queen[0]), "a1g7");
    EXPECT_EQ(queen[0].extra, -128);
    EXPECT_EQ(MoveName(queen[n - 1]), "b1c2");
    EXPECT_EQ(queen[n - 1].extra, 127);
    EXPECT_EQ(MoveName(queen[n - 2]), "a1h8") << "next to the king, unguarded";
    EXPECT_EQ(queen[n - 2].extra, 126);
    for (int i = 1; i < n; ++i)
        EXPECT_LE(queen[i - 1].extra, queen[i].extra);
}

TEST(SingleQueenReplies, OnlyTheKingMovesAndFarthestFirst)
{
    // A Black knight that can move refuses the node when the targets are fixed (side 0); with side 1 a pawn may
    // move, and the replies are sorted farthest from the target first, refused replies last.
    TTestRoot knight("6k1/7p/7B/n7/8/8/8/QK6 b - - 0 1");
    knight->m_pSearchContext->m_state.m_bySingleQueenSide = 0;
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    int n = knight->GenerateAllMoves(replies);
    EXPECT_EQ(FilterSingleQueenMateReplies(*knight, static_cast<uint8_t>(n), replies, Sq("h8")), -1);

    TTestRoot pawn("6k1/8/8/8/7p/8/8/QK6 b - - 0 1");
    TSearchState& state = pawn->m_pSearchContext->m_state;
    state.m_bySingleQueenSide = 0;
    n = pawn->GenerateAllMoves(replies);
    EXPECT_EQ(FilterSingleQueenMateReplies(*pawn, static_cast<uint8_t>(n), replies, Sq("h8")), -1);
    state.m_bySingleQueenSide = 1;
    n = pawn->GenerateAllMoves(replies);
    replies[n++] = MakeMove(Sq("g8"), Sq("g7")); // into the queen's diagonal: refused by the move maker
    const TChessboard before = *pawn;
    const int16_t legal = FilterSingleQueenMateReplies(*pawn, static_cast<uint8_t>(n), replies, Sq("h8"));
    EXPECT_UNCHANGED(*pawn, before);
    ASSERT_GT(legal, 0);
    ASSERT_LT(legal, n);
    EXPECT_EQ(MoveName(replies[0]), "h4h3") << "farthest from h8";
    EXPECT_EQ(MoveName(replies[legal - 1]), "g8h7") << "nearest (h8 is the queen's)";
    for (int i = legal; i < n; ++i)
        EXPECT_EQ(static_cast<uint8_t>(replies[i].extra), 255) << MoveName(replies[i]);

    // Neither a single queen nor a pawn: refused.
    TTestRoot rook("6k1/8/8/8/8/8/8/RK6 b - - 0 1");
    n = rook->GenerateAllMoves(replies);
    EXPECT_EQ(FilterSingleQueenMateReplies(*rook, static_cast<uint8_t>(n), replies, Sq("h8")), -1);
}

TEST(SingleQueenReplies, RepetitionRefusesTheNode)
{
    TTestRoot root("6k1/7p/7B/8/8/8/8/QK6 w - - 0 1");
    root->m_pSearchContext->m_state.m_bySingleQueenSide = 0;
    TChessboard* line = &*root;
    for (const char* m : {"a1a2", "g8h8", "a2a1"}) {
        TChessboard* next = ChildSlot(*line);
        *next = *line;
        next->m_pParent = line;
        TMove move = MakeMove(Sq(std::string(m, 2).c_str()), Sq(std::string(m + 2, 2).c_str()));
        ASSERT_NE(line->IsWhiteToMove() ? next->MakeWhiteMove(&move) : next->MakeBlackMove(&move, false), 0) << m;
        line = next;
    }
    // Kh8-g8 brings back the root's board with White to move; one ply earlier the same king step repeats nothing.
    TMove replies[] = {MakeMove(Sq("h8"), Sq("g8"))};
    EXPECT_EQ(FilterSingleQueenMateReplies(*line, 1, replies, Sq("h8")), -1);
    TMove first[] = {MakeMove(Sq("g8"), Sq("h8"))};
    EXPECT_EQ(FilterSingleQueenMateReplies(*line->m_pParent->m_pParent, 1, first, Sq("h8")), 1);
}

TEST(FrozenBlackPieces, BlockedTests)
{
    const struct {
        const char* fen;
        bool simple, strict;
    } cases[] = {
        // An empty square in front and a Black piece two squares in front: strict only.
        {"k7/8/8/4p3/8/4p3/4K3/8 w - - 0 1", false, true},
        // A White knight directly in front: simple only (nothing stops the pawn further down).
        {"k7/8/8/4p3/4N3/8/8/K7 w - - 0 1", true, false},
        // A pawn that can take the White king counts as free in the simple test.
        {"k7/8/8/8/8/4p3/3KP3/8 w - - 0 1", false, false},
        // A bishop in the corner behind its pawn, which stands on a White knight.
        {"k7/8/8/8/8/8/1p6/bN5K w - - 0 1", true, false},
        // The Black king is no blocker: the bishop on b7 is not hemmed in.
        {"8/p1p5/1b6/pk6/8/8/8/K7 w - - 0 1", false, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(AreAllBlackPiecesBlocked(*root), c.simple) << c.fen;
        EXPECT_EQ(AreAllBlackPiecesBlockedStrict(*root), c.strict) << c.fen;
        EXPECT_UNCHANGED(*root, before);
    }
}

TEST(FrozenBlackPieces, PatternTestsAndTheSwitch)
{
    TTestRoot frozen(FROZEN);
    const TChessboard before = *frozen;
    EXPECT_TRUE(AreWhitePiecesBlockadedByGuardedPawns(*frozen));
    EXPECT_TRUE(AreBlackPiecesFrozenWithoutWhiteQueen(*frozen, false));
    // Strictly the pawn c2 is not frozen: the White bishop in front of it is no stop.
    EXPECT_FALSE(AreBlackPiecesFrozenWithoutWhiteQueen(*frozen, true));
    EXPECT_TRUE(IsSingleQueenMatePosition(*frozen, false));
    EXPECT_UNCHANGED(*frozen, before);

    // Too few plies, a second White queen, or a White piece that is not held: no pattern.
    TTestRoot shallow(FROZEN, {7, 7});
    EXPECT_FALSE(AreBlackPiecesFrozenWithoutWhiteQueen(*shallow, false));
    EXPECT_FALSE(IsSingleQueenMatePosition(*shallow, false));
    TTestRoot twoQueens("Q6n/5p2/5Np1/4k1B1/8/8/p1p5/KbB4Q w - - 0 1");
    EXPECT_FALSE(AreBlackPiecesFrozenWithoutWhiteQueen(*twoQueens, false));
    EXPECT_FALSE(IsSingleQueenMatePosition(*twoQueens, false));
    TTestRoot loose("Q6n/5p2/5Np1/4k1B1/8/8/p1p5/KbB3N1 w - - 0 1");
    EXPECT_FALSE(AreWhitePiecesBlockadedByGuardedPawns(*loose));
    EXPECT_FALSE(IsSingleQueenMatePosition(*loose, false));

    // The switch: targets found, so side 0 and the bit; without the pattern side 255 and no bit.
    frozen->m_dwSpecialHeuristics = 0;
    EXPECT_TRUE(ApplySingleQueenMateHeuristic(*frozen));
    EXPECT_TRUE(frozen->m_dwSpecialHeuristics & SH_SINGLEQUEENMATE);
    const TSearchState& state = frozen->m_pSearchContext->m_state;
    EXPECT_EQ(state.m_bySingleQueenSide, 0);
    EXPECT_EQ(state.m_dwSingleQueenTargets, FindSingleQueenMateTargets(*frozen));
    EXPECT_NE(state.m_dwSingleQueenTargets, 255u);
    EXPECT_FALSE(ApplySingleQueenMateHeuristic(*loose));
    EXPECT_FALSE(loose->m_dwSpecialHeuristics & SH_SINGLEQUEENMATE);
    EXPECT_EQ(loose->m_pSearchContext->m_state.m_bySingleQueenSide, 255);
}

TEST(FrozenBlackPieces, AboutToPromote)
{
    // No queen yet, White to move: a 7th-rank pawn whose promotion square Black cannot take opens the pattern;
    // with the promotion square guarded by Black it does not.
    TTestRoot promote("7n/3P1p2/5Np1/4k1B1/8/8/p1p5/KbB5 w - - 0 1");
    EXPECT_TRUE(IsSingleQueenMatePosition(*promote, false));
    TTestRoot guarded("3r3n/3P1p2/5Np1/4k1B1/8/8/p1p5/KbB5 w - - 0 1");
    EXPECT_FALSE(IsSingleQueenMatePosition(*guarded, false));
}

TEST(FrozenBlackPieces, OtherBlackPieceReachesSquare)
{
    // The rook on the target never counts, though it reaches a1 round a corner; a pinned knight does not move.
    TTestRoot alone("k7/8/8/8/3r4/8/8/K7 w - - 0 1");
    const TChessboard before = *alone;
    EXPECT_FALSE(CanOtherBlackPieceReachSquare(*alone, 3, 3)) << "only the rook standing there";
    EXPECT_UNCHANGED(*alone, before);
    EXPECT_TRUE(CanOtherBlackPieceReachSquare(*alone, 0, 0));
    TTestRoot free("k7/1n6/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(CanOtherBlackPieceReachSquare(*free, 4, 3)) << "from c5";
    TTestRoot pinned("k7/1n6/8/8/8/8/8/K6Q w - - 0 1");
    EXPECT_FALSE(CanOtherBlackPieceReachSquare(*pinned, 4, 3));
    EXPECT_TRUE(CanOtherBlackPieceReachSquare(*pinned, 2, 6)) << "the king, through b8";
}

TEST(SmallPositionTests, PassedPawnWithAPieceLifted)
{
    const struct {
        const char* fen;
        const char *pawn, *lifted;
        bool expected;
    } cases[] = {
        {"4k3/8/4p3/8/4P3/8/8/4K3 w - - 0 1", "e4", "a1", false}, // a Black pawn ahead on the file
        {"4k3/8/4p3/8/4P3/8/8/4K3 w - - 0 1", "e4", "e6", true},  // its only blocker lifted
        {"4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1", "e4", "a1", false}, // a White pawn ahead blocks as much
        {"4k3/8/3p4/8/4P3/8/8/4K3 w - - 0 1", "e4", "a1", false}, // a Black pawn beside the way
        {"4k3/8/1p6/8/P7/8/8/4K3 w - - 0 1", "a4", "a1", false},  // the a-file looks at the b-file
        {"4k3/8/8/8/P7/8/8/4K3 w - - 0 1", "a4", "e1", true},     // lifting the White king changes nothing
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(IsWhitePawnPassedWithoutPiece(*root, Sq(c.pawn), Sq(c.lifted)), c.expected) << c.fen << " " << c.lifted;
        EXPECT_UNCHANGED(*root, before);
    }
}

TEST(SmallPositionTests, SafeChecksCountedAfterBlacksPass)
{
    // Ra8, Rd1, Rh8 and the long castling (its rook on d1) check safely; with Black to move the count is taken
    // after Black's pass.
    TTestRoot white("3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    const TChessboard before = *white;
    EXPECT_EQ(CountWhiteSafeChecks(*white), 4);
    EXPECT_UNCHANGED(*white, before);
    TTestRoot black("3k4/8/8/8/8/8/8/R3K2R b KQ - 0 1");
    EXPECT_EQ(CountWhiteSafeChecks(*black), 4);
    // A Black guard of d1 removes the rook's check there (the castling lands its king on c1, still safe).
    TTestRoot guarded("3k4/8/8/8/8/8/8/R2rK2R w KQ - 0 1");
    EXPECT_EQ(HasWhiteSafeCheck(*guarded), CountWhiteSafeChecks(*guarded) != 0);
}

TEST(SmallPositionTests, MobileWhiteOfficers)
{
    // The knight on a1 has no square Black leaves unattacked (b3 and c2 are the rooks'); the rook on h1 has.
    TTestRoot mobile("krr5/8/8/8/8/8/7K/N6R w - - 0 1");
    TSquareList officers{};
    EXPECT_EQ(ListMobileWhiteOfficers(*mobile, officers), 1);
    EXPECT_TRUE(officers.Contains(Sq("h1")));
}

TEST(SmallPositionTests, SquaresAheadOnAWhitePawnsWay)
{
    // The pawn on c4: c5 and c7 above it (the square in front of the pawn counts), b5 and d5 by a capture; beyond a White piece on d5 the way goes on to
    // c6 and e6 diagonally; a White piece in front stops the straight way.
    TTestRoot root("4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(IsSquareAheadOnWhitePawnPath(*root, 2, 3, Sq("c5")));
    EXPECT_TRUE(IsSquareAheadOnWhitePawnPath(*root, 2, 3, Sq("c7")));
    EXPECT_TRUE(IsSquareAheadOnWhitePawnPath(*root, 2, 3, Sq("b5")));
    EXPECT_TRUE(IsSquareAheadOnWhitePawnPath(*root, 2, 3, Sq("e6")));
    EXPECT_FALSE(IsSquareAheadOnWhitePawnPath(*root, 2, 3, Sq("c4"))) << "the pawn's own square";
    EXPECT_FALSE(IsSquareAheadOnWhitePawnPath(*root, 2, 3, Sq("f5")));
    EXPECT_FALSE(IsSquareAheadOnWhitePawnPath(*root, 2, 3, Sq("a6")));
}

TEST(ForcedPromotion, SeventhAndSixthRankPawns)
{
    const struct {
        const char* fen;
        bool forced, ignoringChecks;
    } cases[] = {
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", true, true},           // a free push
        {"4k3/K1P2r2/8/8/8/8/8/8 w - - 0 1", false, false},       // the pawn is pinned along the 7th rank
        {"1rb1k3/P1Pn4/8/8/8/8/8/4K3 w - - 0 1", true, true},     // a retake answered by the second pawn
        {"1rb1k3/P1Pn4/8/8/8/1q6/8/4K3 w - - 0 1", false, false}, // two Black pieces retake
        {"1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1", true, true},         // in check: taking the checker promotes
        {"4k3/8/P7/8/8/8/8/4K3 w - - 0 1", true, true},           // the 6th-rank step cannot be stopped
        {"4k3/8/P7/8/8/8/7r/4K3 w - - 0 1", false, true},         // ... but Black has a check after it
        {"k7/P7/1K6/8/8/8/8/8 b - - 0 1", false, false},          // Black to move and stalemated
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(CanWhiteForcePromotion(*root), c.forced) << c.fen;
        EXPECT_EQ(CanWhiteForcePromotionIgnoringChecks(*root), c.ignoringChecks) << c.fen;
        EXPECT_UNCHANGED(*root, before);
    }
    // In check by a piece not on the 8th rank the answer is HasPromotableWhitePawn's.
    TTestRoot check("4k3/P7/8/8/8/8/8/r3K3 w - - 0 1");
    EXPECT_EQ(CanWhiteForcePromotion(*check), HasPromotableWhitePawn(*check));
    // With one ply left the 6th-rank step is never tried.
    TTestRoot last("4k3/8/P7/8/8/8/8/4K3 w - - 0 1", {1, 1});
    EXPECT_FALSE(CanWhiteForcePromotion(*last));
}

TEST(KingZoneTests, EdgeSideAndOwnPieces)
{
    const struct {
        const char* king;
        uint8_t side;
    } sides[] = {{"b2", 255}, {"h8", 255}, {"a5", 1}, {"e1", 0}, {"e8", 2}, {"h4", 3},
                 {"b5", 1}, {"e7", 2}, {"g3", 3}, {"d2", 0}, {"d4", 255}, {"g7", 255}};
    for (const auto& c : sides) {
        // The Black king alone with the White king on a1 (h1 when a1 is too close).
        const uint8_t k = Sq(c.king), w = board_lines::KingDistance(FileOf(k), RankOf(k), 0, 0) > 1 ? 0 : 7;
        std::string fen;
        for (int r = 7; r >= 0; --r) {
            int empty = 0;
            for (int f = 0; f < 8; ++f) {
                const uint8_t s = Square(f, r);
                const char piece = s == k ? 'k' : s == w ? 'K' : 0;
                if (piece == 0) {
                    ++empty;
                    continue;
                }
                if (empty != 0)
                    fen += static_cast<char>('0' + empty);
                empty = 0;
                fen += piece;
            }
            if (empty != 0)
                fen += static_cast<char>('0' + empty);
            if (r != 0)
                fen += '/';
        }
        TTestRoot root(fen + " w - - 0 1");
        EXPECT_EQ(GetBlackKingEdgeSide(*root), c.side) << c.king;
    }
    TTestRoot corner("kn6/pp6/8/8/8/8/8/7K w - - 0 1");
    EXPECT_TRUE(IsBlackKingSurroundedByOwnPieces(*corner));
    EXPECT_FALSE(HasFewBlackPiecesAroundBlackKing(*corner));
    TTestRoot edge("1k6/ppp5/8/8/8/8/8/7K w - - 0 1");
    EXPECT_FALSE(IsBlackKingSurroundedByOwnPieces(*edge)) << "a8 and c8 are empty";
    EXPECT_FALSE(HasFewBlackPiecesAroundBlackKing(*edge));
    TTestRoot alone("k7/8/8/8/8/8/8/7K w - - 0 1");
    EXPECT_TRUE(HasFewBlackPiecesAroundBlackKing(*alone));
}

TEST(KingZoneTests, ScoreAndApproachDistance)
{
    // The rook on b1: +2 each for b7 and b8 next to the king, +1 for b6 two squares away, and its safe check Ra1.
    TTestRoot rook("k7/8/8/8/8/8/8/1R5K w - - 0 1");
    const TChessboard before = *rook;
    EXPECT_EQ(ScoreBlackKingZone(*rook), 6);
    EXPECT_UNCHANGED(*rook, before);
    TTestRoot bare("k7/8/8/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ(ScoreBlackKingZone(*bare), 0);

    // Open board: the king distance minus 2; close kings or a wall of Black rooks give 255.
    const TChessboard open = *bare;
    EXPECT_EQ(GetWhiteKingApproachDistance(*bare), 5);
    EXPECT_UNCHANGED(*bare, open);
    TTestRoot close("k7/8/2K5/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(GetWhiteKingApproachDistance(*close), 0);
    TTestRoot wall("k7/8/8/8/r7/r7/8/K7 w - - 0 1");
    EXPECT_EQ(GetWhiteKingApproachDistance(*wall), 255);
    EXPECT_EQ(CompareKingDistances(255, 255), 0);
    EXPECT_EQ(CompareKingDistances(255, 3), 6);
    EXPECT_EQ(CompareKingDistances(3, 255), 250);
    EXPECT_EQ(CompareKingDistances(5, 3), 2);
    EXPECT_EQ(CompareKingDistances(3, 5), -2);
}

TEST(KingZoneTests, CornerPatternAndQueenContact)
{
    EXPECT_TRUE(IsQueenPawnCornerMatePattern(TTestRoot("8/5QPk/8/6K1/8/8/8/8 w - - 0 1").m_position));
    EXPECT_TRUE(IsQueenPawnCornerMatePattern(TTestRoot("8/kPQ5/8/1K6/8/8/8/8 w - - 0 1").m_position));
    // A Black bishop bearing on the pawn spoils it.
    EXPECT_FALSE(IsQueenPawnCornerMatePattern(TTestRoot("8/5QPk/8/6K1/8/8/1b6/8 w - - 0 1").m_position));

    // The queen lands on b7 next to the king, supported by the king on b6; a knight on d8 covering b7 rejects it.
    TTestRoot contact("k7/8/1K6/8/8/8/8/7Q w - - 0 1");
    const TChessboard before = *contact;
    EXPECT_TRUE(CanWhiteQueenMakeSupportedContact(*contact, Sq("h1")));
    EXPECT_UNCHANGED(*contact, before);
    TTestRoot knight("k2n4/8/1K6/8/8/8/8/7Q w - - 0 1");
    EXPECT_FALSE(CanWhiteQueenMakeSupportedContact(*knight, Sq("h1")));

    // Officers taking on a square; the knight alone holding an edge square.
    TTestRoot take("k7/8/8/3p4/8/8/3R4/K7 w - - 0 1");
    EXPECT_TRUE(CanWhiteOfficerTakeOn(*take, 3, 4));
    EXPECT_FALSE(CanWhiteOfficerTakeOn(*take, 4, 4));
    TTestRoot edge("k7/8/8/8/8/8/2n5/K7 w - - 0 1");
    EXPECT_TRUE(IsEdgeSquareHeldOnlyByBlackKnight(*edge, Sq("a3")));
    EXPECT_TRUE(IsEdgeSquareHeldOnlyByBlackKnight(*edge, Sq("e1")));
    EXPECT_FALSE(IsEdgeSquareHeldOnlyByBlackKnight(*edge, Sq("h1"))) << "no knight there";
    EXPECT_FALSE(IsEdgeSquareHeldOnlyByBlackKnight(*edge, Sq("d4"))) << "not an edge square";
}

TEST(PromotionGuards, WhitePromotionSquares)
{
    EXPECT_EQ(FindGuardOfWhitePromotionSquare(TTestRoot("k7/3P4/8/8/8/8/8/K7 w - - 0 1").m_position), 0)
        << "a free promotion square";
    EXPECT_EQ(FindGuardOfWhitePromotionSquare(TTestRoot("k6r/3P4/8/8/8/8/8/K7 w - - 0 1").m_position), Sq("h8"));
    EXPECT_EQ(FindGuardOfWhitePromotionSquare(TTestRoot("k5rr/3P4/8/8/8/8/8/K7 w - - 0 1").m_position), 255)
        << "the single guard is defended";

    TTestRoot knights("k7/3P4/8/2n5/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(CanBlackPieceTakeWhitePawnOnSeventh(*knights, Sq("c5")));
    TTestRoot pinned("k7/1n1P4/8/8/8/8/8/K6Q w - - 0 1");
    EXPECT_FALSE(CanBlackPieceTakeWhitePawnOnSeventh(*pinned, Sq("b7"))) << "pinned on the long diagonal";
    TTestRoot guarded("8/3Pk3/2K5/8/8/8/8/8 w - - 0 1");
    EXPECT_FALSE(CanBlackPieceTakeWhitePawnOnSeventh(*guarded, Sq("e7"))) << "the White king guards d7";
    // The rook on h1 can come to h8 and cover d8.
    TTestRoot cover("k7/3P4/8/8/8/8/8/K6r w - - 0 1");
    const TChessboard before = *cover;
    EXPECT_TRUE(CanBlackPieceCoverPromotionSquare(*cover, Sq("h1")));
    EXPECT_UNCHANGED(*cover, before);
}

TEST(PromotionGuards, BlackPawns)
{
    // The sole guard of b1 is the rook on h1: leaving the rank gives the square up unless it checks.
    TTestRoot guard("6k1/8/8/8/8/8/1p2K3/7R w - - 0 1");
    const TChessboard before = *guard;
    EXPECT_FALSE(DoesWhiteMoveKeepPromotionGuard(*guard, Sq("h1"), Sq("h5")));
    EXPECT_UNCHANGED(*guard, before);
    EXPECT_TRUE(DoesWhiteMoveKeepPromotionGuard(*guard, Sq("h1"), Sq("h8"))) << "a check";
    EXPECT_TRUE(DoesWhiteMoveKeepPromotionGuard(*guard, Sq("h1"), Sq("c1")));
    EXPECT_TRUE(DoesWhiteMoveKeepPromotionGuard(*guard, Sq("e2"), Sq("e3"))) << "not the guard";

    EXPECT_EQ(FindUnstoppableBlackPawn(TTestRoot("7K/8/8/8/8/p7/8/7k w - - 0 1").m_position), Sq("a3"));
    EXPECT_EQ(FindUnstoppableBlackPawn(TTestRoot("7K/8/8/8/8/p7/8/k7 w - - 0 1").m_position), 255)
        << "its king supports the way";
    EXPECT_EQ(FindUnstoppableBlackPawn(TTestRoot("7K/8/8/8/8/p7/1P6/7k w - - 0 1").m_position), 255);
    EXPECT_EQ(FindUnstoppableBlackPawn(TTestRoot("8/8/8/8/1K6/p7/8/7k w - - 0 1").m_position), 255) << "caught";

    EXPECT_TRUE(HasMobileDefendedBlackPawn(TTestRoot("k7/8/3b4/4p3/8/8/8/K7 w - - 0 1").m_position));
    EXPECT_FALSE(HasMobileDefendedBlackPawn(TTestRoot("k7/8/3b4/4p3/4P3/8/8/K7 w - - 0 1").m_position));
    EXPECT_FALSE(HasMobileDefendedBlackPawn(TTestRoot("k7/8/8/4p3/8/8/8/K7 w - - 0 1").m_position));

    TSquareList list{};
    TTestRoot blocked("k7/8/8/4p3/4P3/8/8/K7 w - - 0 1");
    ListBlockedBlackPawns(*blocked, list);
    EXPECT_EQ(list.m_byCount, 1);
    EXPECT_TRUE(list.Contains(Sq("e5")));
    TTestRoot defended("k7/8/3p4/4p3/4P3/8/8/K7 w - - 0 1");
    ListBlockedBlackPawns(*defended, list);
    EXPECT_EQ(list.m_byCount, 0) << "the list is cleared and the defended pawn left out";
}

TEST(PromotionStopping, GiveCheckAgreesWithMakingTheMove)
{
    // Every legal White move of seeded random positions, against the check seen after playing it; a queen
    // uncovering a line piece behind it is the one case the test leaves out by design.
    int moves = 0;
    for (TChessboard& p : RandomPositions(1500, 18)) {
        if (!p.IsWhiteToMove() || p.IsSquareAttackedByBlack(p.m_byWhiteKingFile, p.m_byWhiteKingRank))
            continue;
        const TChessboard before = p;
        for (const TMove& m : LegalMoves(p)) {
            TChessboard child;
            ASSERT_TRUE(PlayForTest(p, m, child));
            const uint8_t king = child.BlackKingSquare();
            bool check = child.IsSquareAttackedByWhiteScan(FileOf(king), RankOf(king));
            if (p.m_board[m.from] == WQ && !child.DoesPieceAttackSquare(king, m.to))
                check = false;
            EXPECT_EQ(DoesWhiteMoveGiveCheck(p, m), check) << MoveName(m);
            ++moves;
        }
        EXPECT_UNCHANGED(p, before);
    }
    EXPECT_GT(moves, 5000);
}

TEST(PromotionStopping, StopsPinsAndTheAnswer)
{
    const struct {
        const char* fen;
        int8_t expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/p7/N3K3 w - - 0 1", 1},  // the push square is taken and there is no capture
        {"4k3/8/8/8/8/8/p7/4K3 w - - 0 1", 0},   // nothing reaches a1
        {"4k3/8/8/8/8/8/p7/1R2K3 w - - 0 1", 1}, // the rook blocks or guards a1
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(CanWhiteStopBlackPromotion(*root, 0, 1), c.expected) << c.fen;
        EXPECT_UNCHANGED(*root, before);
    }
    // The rook's stops of a2-a1: the block on a1 and every rank-1 square from which it still guards a1 (grade 0),
    // then the tempo check Rb8+ (grade 2) last.
    TTestRoot rook("4k3/8/8/8/8/8/p7/1R2K3 w - - 0 1");
    TMove stops[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = ListWhiteMovesStoppingBlackMove(*rook, 0, 1, 0, 0, stops);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back(MoveName(stops[i]));
        EXPECT_EQ(stops[i].extra, names.back() == "b1b8" ? 2 : 0) << names.back();
    }
    ASSERT_GT(n, 0);
    EXPECT_EQ(names.back(), "b1b8");
    EXPECT_NE(std::find(names.begin(), names.end(), "b1a1"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "b1c1"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "b1b5"), names.end());

    // The rook coming to e1 pins the knight on e7 against c6, not against e6 on the line.
    TTestRoot pin("4k3/4n3/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_TRUE(DoesWhiteMovePinBlackPiece(*pin, MakeMove(Sq("a1"), Sq("e1")), Sq("e7"), Sq("c6")));
    EXPECT_FALSE(DoesWhiteMovePinBlackPiece(*pin, MakeMove(Sq("a1"), Sq("e1")), Sq("e7"), Sq("e6")));
    EXPECT_FALSE(DoesWhiteMovePinBlackPiece(*pin, MakeMove(Sq("a1"), Sq("d1")), Sq("e7"), Sq("c6")));
    // With 13 plies left a pin is never shaken off (the end of the mutual recursion).
    TTestRoot shallow("4k3/4n3/8/8/8/8/8/R5K1 w - - 0 1", {13, 13});
    EXPECT_FALSE(CanBlackShakeOffPin(*shallow, MakeMove(Sq("a1"), Sq("e1")), Sq("e7"), Sq("d7")));
}

TEST(AnalysisTests, SealedBishopRegion)
{
    // Board-level walls: the bishop on c1 behind the pawns b2 and d2, each stopped by a White pawn below it.
    auto board = [](std::initializer_list<std::pair<const char*, uint8_t>> pieces) {
        std::vector<uint8_t> b(64, EMPTY);
        for (const auto& [square, code] : pieces)
            b[Sq(square)] = code;
        return b;
    };
    uint8_t path[64];
    TSquareList pawns{};
    TSquareList64 visited{};
    auto sealed = board({{"c1", BB}, {"b2", BP}, {"b1", WP}, {"d2", BP}, {"d1", WP}});
    EXPECT_TRUE(IsDiagonalRegionSealedByBlockedPawns(sealed.data(), 2, 0, path, 0, pawns, visited));
    EXPECT_EQ(pawns.m_byCount, 2);
    EXPECT_TRUE(pawns.Contains(Sq("b2")) && pawns.Contains(Sq("d2")));
    EXPECT_TRUE(IsDiagonalRegionSealedByBlockedPawns(sealed.data(), 2, 0, path, 0, pawns, visited));
    EXPECT_EQ(pawns.m_byCount, 2) << "listed once";

    // A White piece that can take the wall pawn, an unblocked pawn, or an empty square with a neighbour opens it.
    auto knight = board({{"c1", BB}, {"b2", BP}, {"b1", WP}, {"d2", BP}, {"d1", WP}, {"a1", WN}});
    TSquareList other{};
    EXPECT_FALSE(IsDiagonalRegionSealedByBlockedPawns(knight.data(), 2, 0, path, 0, other, visited));
    auto free = board({{"c1", BB}, {"b2", BP}, {"d2", BP}, {"d1", WP}});
    EXPECT_FALSE(IsDiagonalRegionSealedByBlockedPawns(free.data(), 2, 0, path, 0, other, visited));
    auto open = board({{"a1", BB}, {"c3", BP}, {"c2", WP}});
    EXPECT_FALSE(IsDiagonalRegionSealedByBlockedPawns(open.data(), 0, 0, path, 0, other, visited))
        << "b2 is empty beside the White pawn on c2";
}

TEST(AnalysisTests, DoubleFindForcedMateCycleOnTheEdge)
{
    TTestRoot root("4k3/8/4K3/8/8/8/8/RR6 w - - 0 1");
    TSearchState& state = root->m_pSearchContext->m_state;
    state.m_byFFMRelaxationCount = 2;
    uint8_t second = 0;
    ChooseFFMCycleTwice(*root, 30, second);
    EXPECT_EQ(state.bRunFFMCycleTwice, 0) << "without the edge heuristic";
    root->m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    ChooseFFMCycleTwice(*root, 30, second);
    EXPECT_EQ(state.bRunFFMCycleTwice, 1);
    EXPECT_EQ(second, 2);
}

TEST(FigureList, ActivationAndOrigins)
{
    // The final pass changes nothing.
    TTestRoot final("6nk/8/8/8/8/8/8/K7 w - - 0 1");
    final->m_bySolveKind = 2;
    const TChessboard before = *final;
    const uint8_t knight[] = {Sq("g8")};
    SetDontLetFigureUnblockSquares(*final, 1, knight);
    EXPECT_UNCHANGED(*final, before);
    EXPECT_EQ(FindUnblockFigureIndex(*final, Sq("g8")), 255) << "no figure listed";

    // A knight that went g8-f6-e4 since the root is traced back to g8.
    TTestRoot root("6nk/8/8/8/8/8/8/K7 w - - 0 1");
    TChessboard* later = PlayMoveList(*root, "Ka1-a2 Ng8-f6 Ka2-a1 Nf6-e4");
    ASSERT_NE(later, nullptr);
    TSquareList more{};
    more.AddUnique(Sq("e4"));
    more.AddUnique(Sq("e4"));
    ActivateDontLetFigureUnblock(*later, &more);
    const TSearchState& state = later->m_pSearchContext->m_state;
    EXPECT_TRUE(later->m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    ASSERT_EQ(state.m_byTrackedPieceCount, 1);
    EXPECT_EQ(FindUnblockFigureIndex(*later, Sq("e4")), 0);
    EXPECT_EQ(state.m_byTrackedPieceRootSquares[0], Sq("g8"));
    EXPECT_EQ(state.bUnblockFigureFromRoot, 0);

    // Eight figures take no additional square.
    TTestRoot full("k7/pppppppp/8/8/8/8/8/K6r w - - 0 1");
    const uint8_t pawns[] = {48, 49, 50, 51, 52, 53, 54, 55};
    SetDontLetFigureUnblockSquares(*full, 8, pawns);
    TSquareList rook{};
    rook.AddUnique(Sq("h1"));
    ActivateDontLetFigureUnblock(*full, &rook);
    EXPECT_EQ(full->m_pSearchContext->m_state.m_byTrackedPieceCount, 8);
    EXPECT_EQ(FindUnblockFigureIndex(*full, Sq("h1")), 255);
    EXPECT_EQ(full->m_pSearchContext->m_state.bUnblockFigureHasPawn, 1);
}

TEST(FigureList, OnlyFreeOfficerIsARookNextToTheKing)
{
    TTestRoot near("8/8/8/3k4/2r5/8/8/K1b5 w - - 0 1");
    const uint8_t bishop[] = {Sq("c1")};
    SetDontLetFigureUnblockSquares(*near, 1, bishop);
    EXPECT_TRUE(IsOnlyFreeBlackOfficerRookNextToKing(*near));
    TTestRoot away("8/8/8/3k4/1r6/8/8/K1b5 w - - 0 1");
    SetDontLetFigureUnblockSquares(*away, 1, bishop);
    EXPECT_FALSE(IsOnlyFreeBlackOfficerRookNextToKing(*away));
}

} // namespace

// The small exact searches: forced safe queen promotions, Black's replies that all allow a mate in one, the
// material search with a position test and White's immediate capture gain.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/test_position.h"
#include "heuristics/chess_oracles.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/fen.h"
#include "core/generation_fixtures.h"
#include "heuristics/material_gain_searches.h"
#include "heuristics/small_searches.h"
#include "heuristics/tracked_mate_searches.h"
#include "search/king_back_check.h"
#include "heuristics/useful_black_moves.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

// White to move: a mate in one or a queen promotion after which no legal Black move takes the new queen.
bool OracleMateOrSafePromotion(const TChessboard& p)
{
    TChessboard child;
    for (const TMove& m : LegalMoves(p)) {
        if (!PlayForTest(p, m, child))
            continue;
        if (IsMated(child))
            return true;
        if (m.PromotionKind() != KIND_QUEEN)
            continue;
        bool taken = false;
        for (const TMove& r : LegalMoves(child))
            taken = taken || r.to == m.to;
        if (!taken)
            return true;
    }
    return false;
}

bool AlwaysHolds(TChessboard&) { return true; }
bool NeverHolds(TChessboard&) { return false; }

} // namespace

TEST(SmallSearches, SafeQueenPromotionAtOnceAgreesWithTheMoveMaker)
{
    // Most random positions hold no pawn on the 7th rank; the table below covers the promotions themselves.
    int promotions = 0;
    for (const TChessboard& position : RandomPositions(250, 1907)) {
        if (!position.IsWhiteToMove())
            continue;
        TTestRoot root(position);
        const TChessboard before = *root;
        const bool expected = OracleMateOrSafePromotion(position);
        EXPECT_EQ(expected, CanWhiteForceSafeQueenPromotion4(*root)) << Placement(position);
        EXPECT_UNCHANGED(*root, before);
        promotions += expected ? 1 : 0;
    }
    EXPECT_GT(promotions, 0);
}

TEST(SmallSearches, SafeQueenPromotionRules)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool atOnce;     // CanWhiteForceSafeQueenPromotion4
        bool twoMoves;   // CanWhiteForceSafeQueenPromotion3
    };
    const TCase cases[] = {
        {"the Black king takes the new queen", "8/5Pk1/8/8/8/8/8/K7 w - - 0 1", false, false},
        {"the White king covers it", "8/4KPk1/8/8/8/8/8/8 w - - 0 1", true, true},
        {"a Black bishop takes it", "6k1/P7/8/8/4b3/8/8/K7 w - - 0 1", false, false},
        {"a Black rook takes it", "8/1P5k/8/8/8/8/1r6/7K w - - 0 1", false, false},
        // The promotion uncovers the rook's check: the Black rook may not leave the check to take the queen.
        {"a discovered check keeps the rook off", "8/RP5k/8/8/8/8/1r6/7K w - - 0 1", true, true},
        {"a pawn on the 6th rank needs two moves", "k7/8/6P1/8/8/8/8/K7 w - - 0 1", false, true},
        {"a mate in one counts", "6k1/8/6K1/8/8/8/8/R7 w - - 0 1", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(c.atOnce, CanWhiteForceSafeQueenPromotion4(*root));
        EXPECT_EQ(c.twoMoves, CanWhiteForceSafeQueenPromotion3(*root));
        EXPECT_EQ(c.twoMoves, CanWhiteForceSafeQueenPromotion(*root));
        EXPECT_UNCHANGED(*root, before);
    }
    // With one ply left only the position's own move counts.
    TTestRoot last("k7/8/6P1/8/8/8/8/K7 w - - 0 1", {1, 1});
    EXPECT_FALSE(CanWhiteForceSafeQueenPromotion(*last));
    // Without a search context nothing is searched.
    TChessboard bare = PositionFromFen("8/4KPk1/8/8/8/8/8/8 w - - 0 1");
    EXPECT_FALSE(CanWhiteForceSafeQueenPromotion4(bare));
}

TEST(SmallSearches, BlackLevelOfThePromotionSearch)
{
    // Mated: true with no reply to test; stalemated: false.
    TTestRoot mated("R5k1/5ppp/8/8/8/8/8/K7 b - - 0 1", BLACK_TO_MOVE);
    EXPECT_TRUE(DoAllBlackRepliesAllowQueenPromotion2(*mated));
    TTestRoot stalemated("k7/2Q5/8/8/8/8/8/K7 b - - 0 1", BLACK_TO_MOVE);
    EXPECT_FALSE(DoAllBlackRepliesAllowQueenPromotion4(*stalemated));
    // Every king move leaves g8=Q safe; with the king able to reach the promotion square in time it is not.
    TTestRoot far("k7/6P1/8/8/8/8/8/K7 b - - 0 1", BLACK_TO_MOVE);
    EXPECT_TRUE(DoAllBlackRepliesAllowQueenPromotion4(*far));
    TTestRoot near("5k2/6P1/8/8/8/8/8/K7 b - - 0 1", BLACK_TO_MOVE);
    EXPECT_FALSE(DoAllBlackRepliesAllowQueenPromotion4(*near));
}

TEST(SmallSearches, EveryBlackReplyAllowsMateInOneAgreesWithTheMoveMaker)
{
    int trueCount = 0;
    for (const TChessboard& position : RandomPositions(300, 1911)) {
        if (position.IsWhiteToMove())
            continue;
        TTestRoot root(position);
        const TChessboard before = *root;
        const std::vector<TChessboard> replies = LegalChildren(position);
        bool expected = replies.empty() ? IsInCheck(position) : true;
        for (const TChessboard& reply : replies)
            expected = expected && OracleMateInOne(reply);
        EXPECT_EQ(expected, DoAllBlackRepliesAllowMateInOne(*root)) << Placement(position);
        EXPECT_UNCHANGED(*root, before);
        trueCount += expected ? 1 : 0;
    }
    EXPECT_GT(trueCount, 0);
    TTestRoot mated("R5k1/5ppp/8/8/8/8/8/K7 b - - 0 1", BLACK_TO_MOVE);
    EXPECT_TRUE(DoAllBlackRepliesAllowMateInOne(*mated));
    TTestRoot stalemated("k7/2Q5/8/8/8/8/8/K7 b - - 0 1", BLACK_TO_MOVE);
    EXPECT_FALSE(DoAllBlackRepliesAllowMateInOne(*stalemated));
}

TEST(SmallSearches, MaterialSearchWithAPositionTest)
{
    {
        // a8=Q is worth 7 (9 - 2); the position test decides.
        TTestRoot root("8/P6k/8/8/8/8/8/7K w - - 0 1", {1, 1});
        const TChessboard before = *root;
        EXPECT_TRUE(CanWhiteForceMaterialGainByTest(*root, 1, 0, AlwaysHolds));
        EXPECT_FALSE(CanWhiteForceMaterialGainByTest(*root, 1, 0, NeverHolds));
        EXPECT_UNCHANGED(*root, before);
    }
    {
        // Nxd5 wins 3, but Black's pawn then takes the queen on d1: 3 - 9 is no gain.
        TTestRoot root("7k/8/8/3n4/8/4N3/4p3/3Q3K w - - 0 1", {1, 1});
        EXPECT_FALSE(CanWhiteForceMaterialGainByTest(*root, 1, 0, AlwaysHolds));
        TTestRoot safe("7k/8/8/3n4/8/4N3/8/3Q3K w - - 0 1", {1, 1});
        EXPECT_TRUE(CanWhiteForceMaterialGainByTest(*safe, 1, 0, AlwaysHolds));
    }
    {
        // Black's only replies: Kxg7 takes a pawn on the 7th rank (cost 2) or a king step. From a balance of 3
        // the capture leaves 1, and White has nothing more to take; from 4 the quiet White move keeps 2. (The rook
        // keeps White's mating material.)
        TTestRoot root("7k/6P1/8/8/8/8/R7/K7 b - - 0 1", BLACK_TO_MOVE);
        EXPECT_FALSE(CanWhiteForceMaterialGainByTest(*root, 2, 3, AlwaysHolds));
        EXPECT_TRUE(CanWhiteForceMaterialGainByTest(*root, 2, 4, AlwaysHolds));
    }
    {
        // Black's only move promotes to a queen (or another piece): a queen costs 8.
        TTestRoot root("k7/8/8/8/8/3R4/6p1/K7 b - - 0 1", BLACK_TO_MOVE);
        EXPECT_FALSE(CanWhiteForceMaterialGainByTest(*root, 2, 9, AlwaysHolds));
        EXPECT_TRUE(CanWhiteForceMaterialGainByTest(*root, 2, 10, AlwaysHolds));
    }
}

TEST(SmallSearches, WhiteImmediateCaptureGain)
{
    struct TCase {
        const char* name;
        const char* fen;
        int gain;
    };
    const TCase cases[] = {
        {"in check: the checking rook is taken", "4k3/8/8/8/R3r3/8/3n4/4K3 w - - 0 1", 5},
        {"in check: only the undefended knight beside the king", "4k3/8/8/8/4r3/8/3n4/4K3 w - - 0 1", 3},
        {"in check: a defended neighbour is not taken", "4k3/8/8/8/4r3/2b5/3n4/4K3 w - - 0 1", 0},
        {"no check: the queen falls to the bishop", "4k3/8/8/3q4/8/1B6/8/4K3 w - - 0 1", 9},
        {"no check: a pinned bishop takes along its pin line", "4k3/8/8/3q4/8/1B6/K7/8 w - - 0 1", 9},
        {"no check: a pinned knight takes nothing", "3rk3/8/8/8/4q3/8/3N4/3K4 w - - 0 1", 0},
        {"no check: pawns are not counted", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.gain, GetWhiteImmediateCaptureGain(PositionFromFen(c.fen)));
    }
    // The checking pawn, defended, falls only en passant right after its double step.
    const TChessboard parent = PositionFromFen("4k3/3p4/2p5/4P3/4K3/8/8/8 b - - 0 1");
    EXPECT_EQ(1, GetWhiteImmediateCaptureGain(PlayText(parent, "d7d5")));
    EXPECT_EQ(0, GetWhiteImmediateCaptureGain(PositionFromFen("4k3/8/2p5/3pP3/4K3/8/8/8 w - - 0 1")));
}

TEST(SmallSearches, HeavyPiecesBearingOnTheBlackKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        int count;
        int approach; // CanWhiteHeavyPieceApproachBlackKing, which looks at the square next to the piece
    };
    const TCase cases[] = {
        {"no rook or queen", "4k3/8/8/8/8/8/8/B3K3 w - - 0 1", 0, 0},
        {"three ranks below, the square next to it taken", "4k3/8/4p3/4R3/8/8/8/4K3 w - - 0 1", 1, 0},
        {"four ranks below, the square next to it taken", "4k3/8/8/4p3/4R3/8/8/K7 w - - 0 1", 1, 0},
        {"four ranks below, the square two above it taken", "4k3/8/4p3/8/4R3/8/8/K7 w - - 0 1", 0, 0},
        {"two files away on a far rank", "4k3/8/8/8/8/8/8/K1R5 w - - 0 1", 0, 0},
        {"two files away on the rank next to the king", "4k3/2R5/8/8/8/8/8/K7 w - - 0 1", 1, 1},
        {"four files away, the square next to it taken", "4k3/Rp6/8/8/8/8/8/K7 w - - 0 1", 1, 0},
        {"four files away, the square two beyond it taken", "4k3/R1p5/8/8/8/8/8/K7 w - - 0 1", 0, 0},
        {"a queen next to the king counts twice", "4k3/3Q4/8/8/8/8/8/K7 b - - 0 1", 2, 1},
        {"a queen on the long diagonal", "7k/8/8/8/8/8/8/Q3K3 w - - 0 1", 1, 1},
        {"that diagonal blocked", "7k/8/8/8/8/2p5/8/Q3K3 w - - 0 1", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.count, CountWhiteHeavyPiecesBearingOnBlackKing(p));
        EXPECT_EQ(c.approach, CanWhiteHeavyPieceApproachBlackKing(p));
    }
}

TEST(SmallSearches, CheapestWhiteAttacker)
{
    EXPECT_EQ(0, GetLeastValuableWhiteAttackerPiece(PositionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 3, 1));
    // The king is left out.
    EXPECT_EQ(0, GetLeastValuableWhiteAttackerPiece(PositionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 4, 1));
    EXPECT_EQ(WN, GetLeastValuableWhiteAttackerPiece(PositionFromFen("4k3/8/8/8/8/2N5/8/3RK3 w - - 0 1"), 3, 4));
    EXPECT_EQ(WP, GetLeastValuableWhiteAttackerPiece(PositionFromFen("4k3/8/8/8/8/2P5/8/3QK3 w - - 0 1"), 3, 3));
    // A pinned attacker does not count.
    EXPECT_EQ(WR, GetLeastValuableWhiteAttackerPiece(PositionFromFen("4k3/8/8/8/b6R/8/2N5/3K4 w - - 0 1"), 3, 3));
}

TEST(SmallSearches, LineOutlets)
{
    {
        // Up: a2 is free and a3 holds no Black piece, whatever White controls there; right: c1 holds a bishop.
        TChessboard p = PositionFromFen("4k3/8/8/8/8/7R/8/r1b1K3 b - - 0 1");
        const TChessboard before = p;
        EXPECT_EQ(1, CountRookOutlets(p, Sq("a1"), 0, 0));
        EXPECT_EQ(0, CountRookOutlets(p, Sq("a1"), 0, 1));
        EXPECT_UNCHANGED(p, before);
    }
    struct TCase {
        const char* name;
        const char* fen;
        int outlets;
    };
    // The Black queen on a1 with its rank excluded: up the a-file and the b2 diagonal (blocked by a pawn).
    const TCase queens[] = {
        {"past an attacked square to a free one", "8/8/6k1/8/8/7R/1p2K3/q7 b - - 0 1", 1},
        {"every square attacked up to a defended White rook", "R7/8/1N4k1/8/8/7R/1p2K3/q7 b - - 0 1", 0},
        {"every square attacked up to an undefended White rook", "R7/8/6k1/8/8/7R/1p2K3/q7 b - - 0 1", 1},
        {"a White queen at the end", "Q7/8/6k1/8/8/7R/1p2K3/q7 b - - 0 1", 1},
        {"a White knight on the diagonal that its king holds", "6k1/8/8/8/8/2K5/pN6/q7 b - - 0 1", 0},
        {"a White knight on the diagonal, undefended", "6k1/8/8/8/8/4K3/pN6/q7 b - - 0 1", 1},
        // The bishop itself covers the diagonal beyond it.
        {"an undefended White bishop on the diagonal", "6k1/8/8/8/8/4K3/pB6/q7 b - - 0 1", 0},
    };
    for (const TCase& c : queens) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.outlets, CountQueenOutlets(p, Sq("a1"), 1, 0));
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(SmallSearches, BlackHeavyPieceEscapes)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool queen;
        int directions;
    };
    const TCase cases[] = {
        {"a rook walled in by its own pieces", "4k3/8/8/3p4/2prp3/3p4/8/4K3 b - - 0 1", "d4", false, 0},
        {"a rook takes an undefended knight", "7k/8/8/8/8/8/ppp5/rNb4K b - - 0 1", "a1", false, 1},
        {"a queen does not, with no way on", "7k/8/8/8/8/8/ppp5/qNb4K b - - 0 1", "a1", true, 0},
        {"a queen with a way on from the knight", "7k/8/8/8/8/8/pp6/qNb4K b - - 0 1", "a1", true, 1},
        {"a free square behind one a pawn attacks", "7k/8/8/6Pr/5P1p/8/8/K7 b - - 0 1", "h5", false, 1},
        {"every square behind it attacked", "7k/8/8/5BPr/5P1p/8/8/K7 b - - 0 1", "h5", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.directions, c.queen ? CountBlackQueenEscapeDirections(p, Sq(c.square))
                                        : CountBlackRookEscapeDirections(p, Sq(c.square)));
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(SmallSearches, MateByUncapturableChecks)
{
    {
        // Re8 mates on the back rank: with three moves the check is listed and Black has no reply.
        TTestRoot root("6k1/5ppp/8/8/8/8/8/R3R1K1 w - - 0 1");
        const TChessboard before = *root;
        EXPECT_FALSE(HasWhiteMateByUncapturableChecks(*root, 0));
        for (int n = 1; n <= 3; ++n)
            EXPECT_TRUE(HasWhiteMateByUncapturableChecks(*root, n)) << n;
        EXPECT_UNCHANGED(*root, before);
    }
    {
        // The bishop's only checks land next to the king, which takes it: nothing is listed.
        TTestRoot root("6k1/8/6B1/8/8/8/8/K7 w - - 0 1");
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        EXPECT_EQ(0, ListUncapturableWhiteChecksNoRepetition(*root, moves));
        EXPECT_FALSE(HasWhiteMateByUncapturableChecks(*root, 1));
        // The bishop's check on f7 stands when the White king guards the square; with one move left that is enough.
        TTestRoot bare("6k1/8/8/7B/8/8/8/K7 w - - 0 1");
        EXPECT_EQ(0, ListUncapturableWhiteChecksNoRepetition(*bare, moves));
        TTestRoot guarded("6k1/8/4K3/7B/8/8/8/8 w - - 0 1");
        EXPECT_EQ(1, ListUncapturableWhiteChecksNoRepetition(*guarded, moves));
        EXPECT_TRUE(HasWhiteMateByUncapturableChecks(*guarded, 1));
    }
    {
        // The rook ladder: four checks from the far side of the board mate on the 8th rank.
        TTestRoot root("8/8/8/7k/R7/1R6/8/K7 w - - 0 1");
        EXPECT_TRUE(HasWhiteMateByUncapturableChecks(*root, 4));
        // With Black to move the list is the one after Black's pass.
        TTestRoot passed("8/8/8/7k/R7/1R6/8/K7 b - - 0 1", BLACK_TO_MOVE);
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        TMove direct[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t n = ListUncapturableWhiteChecksNoRepetition(*passed, moves);
        ASSERT_EQ(n, ListUncapturableWhiteChecksNoRepetition(*root, direct));
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(IsSameMove(moves[i], direct[i]));
    }
}

TEST(SmallSearches, UsefulBlackMoves)
{
    using TMember = bool (*)(TChessboard&, uint8_t, bool);
    const TMember members[] = {HasUsefulBlackMove, HasUsefulBlackMoveNotEnPrise, HasUsefulBlackMovePawnAware,
                               HasUsefulBlackMoveNotEnPrisePawnAware, HasUsefulBlackMoveUnlessKingStuck};
    // The rook's only move, Rb8, leaves Re8 mate; the knight's Nd6 guards e8.
    TTestRoot root("r1n4k/p5pp/8/8/8/8/8/K3R3 b - - 0 1", BLACK_TO_MOVE);
    const TChessboard before = *root;
    for (TMember member : members) {
        EXPECT_FALSE(member(*root, Sq("a8"), false));
        EXPECT_TRUE(member(*root, Sq("c8"), false));
    }
    EXPECT_UNCHANGED(*root, before);
    // The knight and the king (Kg8 leaves f7) have useful moves; the pawns have nothing to take.
    EXPECT_EQ(2, CountBlackPiecesWithUsefulMove(*root));
    TTestRoot whiteToMove("r1n4k/p5pp/8/8/8/8/8/K3R3 w - - 0 1");
    EXPECT_EQ(2, CountBlackPiecesWithUsefulMove(*whiteToMove));

    // With the capture flag a pawn's push is never tried, its en-passant capture is.
    const TChessboard parent = PositionFromFen("4k3/8/8/8/3p4/8/4P3/K7 w - - 0 1");
    TTestRoot afterDoubleStep(PlayText(parent, "e2e4"));
    EXPECT_TRUE(HasUsefulBlackMove(*afterDoubleStep, Sq("d4"), true));
    TTestRoot noDoubleStep("4k3/8/8/8/3pP3/8/8/K7 b - - 0 1", BLACK_TO_MOVE);
    EXPECT_FALSE(HasUsefulBlackMove(*noDoubleStep, Sq("d4"), true));
    EXPECT_TRUE(HasUsefulBlackMove(*noDoubleStep, Sq("d4"), false));
}

TEST(SmallSearches, WhiteThreatLists)
{
    {
        // Nothing threatens mate against a free king: the list is the checks, and every check is in it.
        TTestRoot root("6k1/8/8/8/8/8/8/R5K1 w - - 0 1");
        const TChessboard before = *root;
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t n = ListWhiteThreatMoves(*root, moves);
        std::vector<TMove> checks;
        TChessboard child;
        for (const TMove& m : LegalMoves(*root))
            if (PlayForTest(*root, m, child) && IsInCheck(child))
                checks.push_back(m);
        EXPECT_EQ(SortedNames(checks), SortedNames(std::vector<TMove>(moves, moves + n)));
        EXPECT_EQ(n, CountCheckOrThreatMoves(*root, n, moves));
        EXPECT_UNCHANGED(*root, before);
        // King and rook both have safe moves, also after Black's pass.
        EXPECT_EQ(2, CountWhitePiecesWithSafeMove(*root, nullptr));
        TTestRoot black("6k1/8/8/8/8/8/8/R5K1 b - - 0 1", BLACK_TO_MOVE);
        TSquareList64 list;
        list.m_byCount = 0;
        EXPECT_EQ(2, CountWhitePiecesWithSafeMove(*black, &list));
        EXPECT_EQ(2, list.m_byCount);
    }
    {
        // Behind the pawns every quiet move keeps a back-rank mate in hand, but Rf1 (Rf8 is taken by the king).
        TTestRoot root("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t n = ListWhiteThreatMoves(*root, moves);
        EXPECT_EQ(LegalMoves(*root).size() - 1, n);
        for (int i = 0; i < n; ++i)
            EXPECT_NE("a1f1", MoveName(moves[i]));
    }
    {
        // Rxa2 threatens Ra8 mate; listed once, whatever the score byte of the entry already there.
        TTestRoot root("6k1/5ppp/8/8/8/8/b7/R5K1 w - - 0 1");
        TMove moves[4];
        EXPECT_EQ(1, AddWhiteThreateningCapturesOn(*root, Sq("a2"), 0, moves));
        EXPECT_EQ(Sq("a1"), moves[0].from);
        moves[0].extra = 5;
        EXPECT_EQ(1, AddWhiteThreateningCapturesOn(*root, Sq("a2"), 1, moves));
    }
    TSquareList64 inner;
    inner.m_byCount = 0;
    CollectInnerSquaresHoldingPiece(PositionFromFen("6k1/6PP/8/8/8/8/PP6/6K1 w - - 0 1").m_board, inner, WP);
    ASSERT_EQ(2, inner.m_byCount);
    EXPECT_EQ(Sq("b2"), inner.m_bySquares[0]);
    EXPECT_EQ(Sq("g7"), inner.m_bySquares[1]);
}

TEST(SmallSearches, CheckForcingTheKingBack)
{
    const auto after = [](const char* fen, const char* kingStep) { return PlayText(PositionFromFen(fen), kingStep); };
    const TMove untouched = MakeMove(Sq("h8"), Sq("h8"));
    {
        // After Kb8-a8 both Rh8 (mate) and Ra1 (only Kb8 back) qualify; the slots below are left as they were.
        const TChessboard parent = PositionFromFen("1k6/8/1K6/8/8/8/8/7R b - - 0 1");
        TTestRoot root(PlayText(parent, "b8a8"));
        TChessboard* first = ChildSlot(*root);
        *first = parent;
        TChessboard probe = *root;
        --probe.m_wPliesLeft;
        TChessboard* second = ChildSlot(probe);
        *second = *root;
        const TChessboard before = *root, firstBefore = *first, secondBefore = *second;
        TMove moves[1] = {untouched};
        ASSERT_EQ(1, FindCheckForcingKingBack(*root, moves));
        EXPECT_TRUE(MoveName(moves[0]) == "h1h8" || MoveName(moves[0]) == "h1a1") << MoveName(moves[0]);
        EXPECT_UNCHANGED(*root, before);
        EXPECT_UNCHANGED(*first, firstBefore);
        EXPECT_UNCHANGED(*second, secondBefore);
    }
    {
        // Re8 lets the king go to a7 or b7, not back to b8.
        TTestRoot root(after("1k6/8/8/8/8/8/8/K3R3 b - - 0 1", "b8a8"));
        TMove moves[1] = {untouched};
        EXPECT_EQ(0, FindCheckForcingKingBack(*root, moves));
        EXPECT_TRUE(IsSameMove(untouched, moves[0]));
    }
    {
        // No check at all.
        TTestRoot root(after("1k6/8/8/8/8/8/8/K7 b - - 0 1", "b8a8"));
        TMove moves[1] = {untouched};
        EXPECT_EQ(0, FindCheckForcingKingBack(*root, moves));
        EXPECT_TRUE(IsSameMove(untouched, moves[0]));
    }
}

TEST(SmallSearches, BoxingDoubleCheck)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool boxing;
    };
    const TCase cases[] = {
        // Ng6 unmasks the rook: g8 is the one flight, and from g8 only f7 is free.
        {"a knight unmasks a rook on the king's file", "7k/6p1/8/8/7N/8/8/K6R w - - 0 1", true},
        // Without the g7 pawn the king steps to g7, with four free neighbours there.
        {"an escape with three flights", "7k/8/8/8/7N/8/8/K6R w - - 0 1", false},
        {"the White king in double check", "r6k/8/8/7N/8/1n6/8/K6R w - - 0 1", false},
        {"the White king is never a blocker", "7k/8/8/7K/8/8/8/7R w - - 0 1", false},
        {"a bishop on the king's colour unmasks the rank", "R2B3k/8/8/8/8/8/8/K7 w - - 0 1", true},
        {"a bishop on the other colour", "R3B2k/8/8/8/8/8/8/K7 w - - 0 1", false},
        {"no White line piece", "7k/6p1/8/8/7N/8/8/K7 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(c.boxing, HasBoxingDoubleCheck(*root));
        EXPECT_UNCHANGED(*root, before);
    }
    // A queen behind the knight on the king's file is used only without the tracked squares.
    TTestRoot queen("7k/6p1/8/8/7N/8/8/K6Q w - - 0 1");
    ASSERT_NE(0, queen->m_bPieceSquaresValid);
    EXPECT_FALSE(HasBoxingDoubleCheck(*queen));
    queen->m_bPieceSquaresValid = 0;
    EXPECT_TRUE(HasBoxingDoubleCheck(*queen));
}

TEST(SmallSearches, MateInTwoSearchesAgreeWithTheSearch)
{
    int mates = 0;
    for (TChessboard position : RandomPositions(300, 2131)) {
        if (!position.IsWhiteToMove())
            continue;
        position.m_wPliesLeft = 3;
        position.m_wPliesAtRoot = 3;
        TTestRoot root(position);
        TTestRoot oracle(position);
        const TChessboard before = *root;
        const bool found = FindWhiteMateInTwoStoringResult(*root);
        const bool two = HasWhiteMateInTwo(*oracle);
        EXPECT_EQ(two, found) << Placement(position);
        // The tracked search with a budget of 3 is a mate in two, with a budget of 1 a mate in one.
        EXPECT_EQ(two, SearchWhiteMateTracked(*root, 3, -1, -1)) << Placement(position);
        EXPECT_EQ(two, SearchWhiteMateTrackedQ(*root, 3, -1, -1)) << Placement(position);
        EXPECT_EQ(OracleMateInOne(position), SearchWhiteMateTracked(*root, 1, -1, -1)) << Placement(position);
        if (found) {
            ++mates;
            const TMove stored = root->m_pSearchContext->m_state.m_mateMove;
            bool legal = false;
            for (const TMove& m : LegalMoves(position))
                legal = legal || IsSameMove(m, stored);
            EXPECT_TRUE(legal) << Placement(position);
        }
        EXPECT_UNCHANGED(*root, before);
    }
    EXPECT_GT(mates, 0);
    // A mate in one mates in two with no reply to test.
    TTestRoot mate("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {3, 3});
    EXPECT_TRUE(FindWhiteMateInTwoStoringResult(*mate));
    EXPECT_EQ("a1a8", MoveName(mate->m_pSearchContext->m_state.m_mateMove));
}

TEST(SmallSearches, TrackedPieceAndStopSquare)
{
    // After Kc8 Black's only move is b5-b4: with the pawn followed and b4 the stop square nothing more is asked.
    TTestRoot root("k7/p1K5/P7/1p6/8/8/8/8 w - - 0 1", {5, 5});
    const int8_t b5 = static_cast<int8_t>(Sq("b5")), b4 = static_cast<int8_t>(Sq("b4"));
    EXPECT_TRUE(SearchWhiteMateTracked(*root, 3, b5, b4));
    EXPECT_FALSE(SearchWhiteMateTracked(*root, 3, b5, -1));
    EXPECT_FALSE(SearchWhiteMateTracked(*root, 3, -1, b4));
}

TEST(SmallSearches, CheckLeavingOneReplyAndQuickLosses)
{
    // A mating check counts whatever move is named.
    TTestRoot mate("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {5, 5});
    EXPECT_TRUE(HasCheckLeavingOneReply(*mate, Sq("a1"), Sq("a2")));
    TTestRoot quiet("6k1/8/8/8/8/8/8/6K1 w - - 0 1", {5, 5});
    EXPECT_FALSE(HasCheckLeavingOneReply(*quiet, Sq("g8"), Sq("g7")));
    // After Ra8+ the replies: Kh7 stands (no quick mate), Kg... the illegal ones go; the order is kept.
    TTestRoot check("6k1/8/8/8/8/8/8/R5K1 b - - 0 1", {4, 5});
    check->m_board[Sq("a1")] = EMPTY;
    check->m_board[Sq("a8")] = WR;
    check->RecountPosition(false);
    TMove replies[3] = {MakeMove(Sq("g8"), Sq("f8")), MakeMove(Sq("g8"), Sq("g7")), MakeMove(Sq("g8"), Sq("h7"))};
    ASSERT_EQ(2, RemoveRepliesLosingQuickly(*check, replies, 3));
    EXPECT_EQ("g8g7", MoveName(replies[0]));
    EXPECT_EQ("g8h7", MoveName(replies[1]));
}

TEST(SmallSearches, PassProbeKeepsTheLine)
{
    // Black in check in the earlier position: 0, the stack untouched.
    TTestRoot checked("6k1/8/8/8/8/8/8/R5K1 b - - 0 1", {4, 5});
    checked->m_board[Sq("a1")] = EMPTY;
    checked->m_board[Sq("a8")] = WR;
    checked->RecountPosition(false);
    TChessboard* slot = ChildSlot(*checked);
    *slot = *checked;
    const TChessboard slotBefore = *slot;
    EXPECT_EQ(0, ProbeWhiteMateAfterBlackPass(*checked, *checked));
    EXPECT_UNCHANGED(*slot, slotBefore);
    // Had Black passed, Ra8 would mate; the line h7-h6, Kg1-f1 is played again into its slots.
    TTestRoot earlier("6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1", {6, 7});
    TChessboard& first = CopyToChildSlot(*earlier);
    TMove black = MakeMove(Sq("h7"), Sq("h6"));
    ASSERT_NE(0, first.MakeBlackMove(&black, false));
    TChessboard& second = CopyToChildSlot(first);
    TMove white = MakeMove(Sq("g1"), Sq("f1"));
    ASSERT_NE(0, second.MakeWhiteMove(&white));
    const TChessboard firstBefore = first, secondBefore = second;
    EXPECT_EQ(1, ProbeWhiteMateAfterBlackPass(second, *earlier));
    EXPECT_UNCHANGED(first, firstBefore);
    EXPECT_UNCHANGED(second, secondBefore);
}

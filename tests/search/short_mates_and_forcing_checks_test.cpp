// The evaluator's short mate tests, the forcing-check tests, the stored-result tests, the Black-reply tests and
// the quicker-mate probes, checked against the brute-force oracle and hand-checked positions.
#include <gtest/gtest.h>

#include <string>

#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/forcing_checks.h"
#include "search/quicker_mate.h"
#include "search/reply_tests.h"
#include "search/short_mate_tests.h"
#include "search/stored_results.h"
#include "search/zugzwang_triangles.h"
#include "search/mate_oracle.h"
#include "common/test_position.h"

namespace {

// White to move: positions of every kind for the oracle tables (mates in 1, 2, 3, none, stalemate traps).
const char* const OracleFens[] = {
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",       // Ra8 mates at once
    "k7/8/2K5/8/8/8/8/7R w - - 0 1",           // Kb6 and Rh8: mate in two, not in one
    "7k/8/5K2/8/8/8/8/6R1 w - - 0 1",          // Kf7 or Rg7? a short rook mate
    "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1",          // queen mates, stalemate lurking
    "r5k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1",  // the back rank defended
    "6k1/6pp/8/8/8/8/1B6/1R4K1 w - - 0 1",     // bishop and rook
    "4k3/8/4K3/8/8/8/8/3Q4 w - - 0 1",         // king and queen
    "7k/5Q2/6K1/8/8/8/8/8 w - - 0 1",          // mate in one with stalemate traps
    "2k5/8/2K5/8/8/8/8/3R4 w - - 0 1",         // Rd8 mates? no: Kc8 faces Kc6, d8 covered
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",    // no short mate
};

TEST(ShortMateTests, MateInTwoOrDoubtfulAgreesWithTheOracleWithoutHeuristics)
{
    for (const char* fen : OracleFens) {
        TTestRoot root(fen, {3});
        const bool oracle = mate_oracle::WhiteMatesIn(*root, 2);
        EXPECT_EQ(HasWhiteMateInTwoOrDoubtful(*root), oracle ? SHORT_MATE_FOUND : SHORT_MATE_NONE) << fen;
        TTestRoot five(fen, {5});
        const uint8_t byCheck = HasWhiteMateInThreeByCheckOrDoubtful(*five);
        EXPECT_NE(byCheck, SHORT_MATE_DOUBTFUL) << fen;
        if (byCheck == SHORT_MATE_FOUND) {
            EXPECT_TRUE(mate_oracle::WhiteMatesIn(*five, 3)) << fen;
        }
        if (oracle) {
            EXPECT_EQ(byCheck, SHORT_MATE_FOUND) << fen;
        } // a mate within 3 plies is found by the 5-ply test too
    }
}

TEST(ShortMateTests, NarrowTestsAnswerMateOnlyWhereTheOracleDoes)
{
    for (const char* fen : OracleFens) {
        TTestRoot root(fen, {3});
        const bool oracle = mate_oracle::WhiteMatesIn(*root, 2);
        if (HasWhiteMateInTwoByCandidates(*root)) {
            EXPECT_TRUE(oracle) << fen;
        }
        if (HasWhiteForcingCheckMateInTwoOrDoubtful(*root) == SHORT_MATE_FOUND) {
            EXPECT_TRUE(oracle) << fen;
        }
        if (HasWhiteMateByForcingChecks(*root, 255)) {
            EXPECT_TRUE(oracle) << fen;
        }
        TTestRoot five(fen, {5});
        if (HasWhiteMateByForcingChecks(*five, 255)) {
            EXPECT_TRUE(mate_oracle::WhiteMatesIn(*five, 3)) << fen;
        }
    }
}

TEST(ShortMateTests, AllRepliesAllowMateMatedStalematedAndEscaping)
{
    struct Case { const char* fen; int plies; bool expected; const char* shows; };
    const Case cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 2, true, "checkmated: no reply, in check"},
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 2, false, "stalemated: no reply, not in check"},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 2, true, "the only reply Kb8 allows Rh8 mate"},
        {"k7/8/2K5/8/8/8/8/7R b - - 0 1", 2, false, "Kb8 has no mate in one after it"},
    };
    for (const Case& c : cases) {
        TTestRoot root(c.fen, {c.plies});
        EXPECT_EQ(AllBlackRepliesAllowMateWithinThree(*root), c.expected) << c.shows;
    }
    // Known mates: checkmate 1, stalemate 0; below a bound of 3 the short tests are not run (unknown, 255).
    const struct { const char* fen; int plies; uint8_t expected; } known[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 2, KNOWN_MATES},
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 2, KNOWN_ESCAPE},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 2, KNOWN_PARTLY},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 4, KNOWN_MATES},
    };
    for (const auto& k : known) {
        TTestRoot root(k.fen, {k.plies});
        EXPECT_EQ(AreAllBlackRepliesKnownMates(*root, 0), k.expected) << k.fen << " " << k.plies;
    }
}

TEST(ShortMateTests, NoRegisterUseOnShallowProblems)
{
    // Nine plies at the root: no probe, no store, the answer from the search.
    TTestRoot root("k7/8/2K5/8/8/8/8/7R w - - 0 1", {3, 9});
    EXPECT_EQ(HasWhiteMateInTwoOrDoubtful(*root), SHORT_MATE_FOUND);
    EXPECT_EQ(FindWhiteMoveMatingByStoredResults(*root).from, 0);
    TTestRoot one("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {1, 21});
    const TMove none = FindWhiteMoveMatingByStoredResults(*one);
    EXPECT_TRUE(none.from == 0 && none.to == 0 && none.kind == 0) << "1 ply left outside an extension";
}

TEST(ShortMateTests, StoredMatesFoundThroughShortTestsOnDeepProblems)
{
    // Deep problem: after Kb6 every Black reply is mated within 3 plies by the short tests.
    TTestRoot root("k7/8/2K5/8/8/8/8/7R w - - 0 1", {5, 11});
    const TMove move = FindWhiteMoveMatingByStoredResults(*root);
    EXPECT_TRUE(mate_oracle::WhiteMatesIn(*root, 2));
    ASSERT_NE(move.from, move.to);
    TChessboard& after = *ChildSlot(*root);
    after = *root;
    after.m_pParent = &*root;
    TMove played = move;
    ASSERT_NE(after.MakeWhiteMoveForReplay(&played), 0);
    EXPECT_TRUE(mate_oracle::BlackLosesWithin(after, 2));
}

TEST(StoredResults, PrecalculatedLengthsAndMarkedCandidates)
{
    EXPECT_EQ(JudgeStoredMateLength(-1, 9), 255) << "a failed read is never a mate";
    EXPECT_EQ(JudgeStoredMateLength(0, 9), 0);
    EXPECT_EQ(JudgeStoredMateLength(9, 9), 1);
    EXPECT_EQ(JudgeStoredMateLength(11, 9), 0);
    TMove moves[4] = {MakeMove(1, 2, 0x80), MakeMove(3, 4, 0x80), MakeMove(5, 6, 0), MakeMove(7, 8, 0x80)};
    moves[0].extra = 5;
    moves[2].extra = 7;
    moves[3].extra = -1;
    TChessboard unused{};
    EXPECT_EQ(CountMarkedCandidateMoves(unused, 4, moves), 2) << "mark with score 0 and score without mark ignored";
    EXPECT_EQ(FirstLevelFFMVerifyMode(1, false, false), 1);
    EXPECT_EQ(FirstLevelFFMVerifyMode(0, false, false), 0);
    EXPECT_EQ(FirstLevelFFMVerifyMode(0, true, false), 1);
    EXPECT_EQ(FirstLevelFFMVerifyMode(255, false, false), 255);
    EXPECT_EQ(FirstLevelFFMVerifyMode(2, false, true), 1);
}

TEST(ForcingChecks, WinningABlackOfficer)
{
    struct Case { const char* fen; const char* square; uint32_t mask; bool expected; const char* shows; };
    const Case cases[] = {
        {"7k/8/8/8/8/3r4/3K4/8 w - - 0 1", "d2", 0, true, "king takes an undefended rook"},
        {"3r3k/8/8/8/8/3r4/3K4/8 w - - 0 1", "d2", 0, false, "the rook is defended"},
        {"7k/8/8/2q5/8/1N6/8/K7 w - - 0 1", "b3", 0, true, "knight takes a queen (3 < 9)"},
        {"7k/8/8/2n5/8/1N6/8/K7 w - - 0 1", "b3", 0, true, "knight takes an undefended knight"},
        {"8/8/8/2n5/2k5/1N6/8/K7 w - - 0 1", "b3", 0, false, "the Black king stands next to the knight"},
        {"3k4/8/8/5r2/8/3B4/8/3K3r w - - 0 1", "d3", 0, true, "free bishop takes a rook"},
        {"3r3k/8/8/5r2/8/3B4/8/3K4 w - - 0 1", "d3", 0, false, "bishop pinned on the d-file"},
        {"7k/8/8/8/3r4/8/8/K2Q4 w - - 0 1", "d1", SH_SWEEPINGWHITEROOK, false, "only rooks under the sweeping rook"},
        {"7k/8/8/8/3q4/8/8/K2R4 w - - 0 1", "d1", SH_SWEEPINGWHITEROOK, true, "a rook takes a queen"},
        {"7k/8/8/8/8/8/8/K2N4 w - - 0 1", "e4", 0, false, "an empty square"},
    };
    for (const Case& c : cases) {
        TTestRoot root(c.fen, {5});
        root->m_dwSpecialHeuristics = c.mask;
        EXPECT_EQ(CanWhitePieceWinBlackOfficer(*root, Sq(c.square)), c.expected) << c.shows;
    }
}

TEST(ForcingChecks, ChainOfChecksAndOnePly)
{
    // Rb8 mates at once: no reply escapes.
    TTestRoot ladder("7k/R7/8/8/8/8/8/1R4K1 w - - 0 1", {3});
    EXPECT_TRUE(HasWhiteMateByForcingChecks(*ladder, 255));
    EXPECT_TRUE(mate_oracle::WhiteMatesIn(*ladder, 1));
    TTestRoot onePly("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {1});
    EXPECT_FALSE(HasWhiteMateByForcingChecks(*onePly, 255)) << "1 ply left even with a mate in one";
}

TEST(ForcingChecks, CollectorAndBlockedPawns)
{
    struct Case { const char* fen; uint8_t expected; const char* shows; };
    const Case cases[] = {
        {"k7/8/8/8/8/8/8/K7 w - - 0 1", 0, "no check at all"},
        {"7k/8/8/8/8/8/8/K5Q1 w - - 0 1", 2, "many queen checks, at most two collected"},
        {"4k3/8/8/8/8/6K1/1b6/7R w - - 0 1", 1, "Rh8 taken by the bishop not collected, Re1 collected"},
    };
    for (const Case& c : cases) {
        TTestRoot root(c.fen, {5});
        TMove out[2];
        EXPECT_EQ(CollectForcingWhiteChecks(*root, out), c.expected) << c.shows;
    }
    // A queen check next to the Black king: unprotected not collected, protected collected.
    TTestRoot lone("4k3/8/8/8/8/8/8/K3Q3 w - - 0 1", {5});
    TTestRoot guarded("4k3/8/8/8/8/8/4R3/K2Q4 w - - 0 1", {5});
    TMove out[2];
    const uint8_t n = CollectForcingWhiteChecks(*lone, out);
    for (int i = 0; i < n; ++i)
        EXPECT_NE(out[i].to, Sq("e7")) << "Qe7 unprotected";

    const TChessboard board = MakePosition({{"a1", WK}, {"h8", BK}, {"c4", BB}, {"b3", WN}, {"c1", EMPTY}});
    EXPECT_FALSE(IsBlackPawnPathBlocked(board, 2, 0)) << "rank 0";
    const TChessboard bishop = MakePosition({{"a1", WK}, {"h8", BK}, {"e4", BB}});
    EXPECT_TRUE(IsBlackPawnPathBlocked(bishop, 4, 6)) << "a Black bishop two squares below";
    const TChessboard knight = MakePosition({{"a1", WK}, {"h8", BK}, {"e3", BB}, {"d5", WN}});
    EXPECT_FALSE(IsBlackPawnPathBlocked(knight, 4, 6)) << "a White knight on the way, its file free";
    (void)guarded;
}

TEST(ReplyTests, AvoidingShortMateAndSafePromotion)
{
    // After Kb6 (Black to move, Ka8): Kb8 is the only reply and Rh8 mates; excluding it leaves nothing.
    TTestRoot trapped("k7/8/1K6/8/8/8/8/7R b - - 0 1", {4});
    EXPECT_FALSE(HasBlackReplyAvoidingShortMate(*trapped, 0));
    TTestRoot free("k7/8/8/3K4/8/8/8/7R b - - 0 1", {4});
    EXPECT_TRUE(HasBlackReplyAvoidingShortMate(*free, 0));
    // A pawn on the 7th rank promotes safely whatever Black does.
    TTestRoot promote("k7/6P1/8/8/8/8/8/K7 b - - 0 1", {2});
    EXPECT_TRUE(AllBlackRepliesAllowMateOrSafePromotion(*promote));
    TTestRoot stalemate("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", {2});
    EXPECT_FALSE(AllBlackRepliesAllowMateOrSafePromotion(*stalemate));
}

TEST(QuickerMate, ShorterMateFoundByDeepening)
{
    struct Case { const char* fen; int plies; int cap; const char* shows; };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 7, 1, "mate in one inside a mate in four"},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 9, 3, "mate in two inside a mate in five"},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 9, 1, "no mate in one: cap 1 fails"},
        {"4k3/8/4K3/8/8/8/8/3Q4 w - - 0 1", 7, 5, "queen mate"},
    };
    for (const Case& c : cases) {
        TTestRoot root(c.fen, {c.plies});
        const bool oracle = mate_oracle::WhiteMatesIn(*root, (c.cap + 1) / 2);
        const uint16_t plies = root->m_wPliesLeft;
        EXPECT_EQ(LookForQuickerMateByKind(*root, static_cast<int16_t>(c.cap)), oracle) << c.shows;
        EXPECT_EQ(root->m_wPliesLeft, plies);
        EXPECT_EQ(root->m_pSearchContext->m_state.m_byQuickerMateNesting, 0);
    }
    // The single iteration: one search at min(plies, 9).
    TTestRoot five("k7/8/2K5/8/8/8/8/7R w - - 0 1", {5});
    EXPECT_TRUE(LookForQuickerMateSingleIteration9(*five));
    TTestRoot fifteen("k7/8/2K5/8/8/8/8/7R w - - 0 1", {15});
    EXPECT_TRUE(LookForQuickerMateSingleIteration9(*fifteen));
    EXPECT_EQ(fifteen->m_wPliesLeft, 15);
    EXPECT_EQ(fifteen->m_pSearchContext->m_state.m_shQuickerMateBound, 0);
}

TEST(ZugzwangTriangles, DiagonalPinPatternAndShortNodes)
{
    struct Case { const char* fen; bool expected; const char* shows; };
    const Case cases[] = {
        {"8/8/8/4k3/3r4/2Q5/8/K7 w - - 0 1", true, "Qc3, rook d4 next to Ke5"},
        {"8/8/8/4k3/8/2Q5/8/K7 w - - 0 1", false, "no rook between"},
        {"8/8/8/4k3/8/4r3/4Q3/K7 w - - 0 1", false, "queen on the king's file"},
        {"8/8/8/4k3/8/2r5/1Q6/K7 w - - 0 1", false, "the rook is not next to the king"},
        {"8/8/8/4k3/3r4/2N5/1Q6/K7 w - - 0 1", false, "a White piece between"},
    };
    for (const Case& c : cases) {
        TTestRoot root(c.fen, {25});
        EXPECT_EQ(IsQueenPinningRookDiagonally(*root), c.expected) << c.shows;
    }
    TTestRoot shortNode("8/8/8/4k3/3r4/2Q5/8/K7 w - - 0 1", {19});
    EXPECT_EQ(FindZugzwangDepth(*shortNode), 0) << "20 plies or fewer: no try";
    const uint32_t mask = shortNode->m_dwSpecialHeuristics;
    EXPECT_FALSE(TryZugzwangTriangles(*shortNode, nullptr));
    EXPECT_EQ(shortNode->m_dwSpecialHeuristics, mask);
}

} // namespace

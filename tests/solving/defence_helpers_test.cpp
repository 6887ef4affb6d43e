#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/fake_precalculated_data.h"
#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "solving/defence_helpers.h"
#include "heuristics/start_position_check.h"
#include "tests/solving/solving_test_util.h"

using namespace solving_test;

namespace {

TMove Move(const char* from, const char* to, uint8_t kind = 0)
{
    return MakeMove(Square(from[0] - 'a', from[1] - '1'), Square(to[0] - 'a', to[1] - '1'), kind);
}

// Black to move: the FEN's position (White to move, mate in `moves`) after White's first move.
struct TBlackToMove {
    TChessProblem m_problem;
    TChessboard* m_pPosition = nullptr;
    TBlackToMove(const char* fen, int moves, TMove first)
    {
        TChessboard& root = *m_problem.m_pRoot;
        LoadFen(root, fen);
        root.m_pProblem = &m_problem;
        m_problem.SetMateInMoves(moves);
        CheckStartPosition(root, m_problem.m_nStipulationPlies, 1, nullptr);
        TChessboard& after = *ChildSlot(root);
        after = root;
        after.m_pParent = &root;
        EXPECT_NE(after.MakeWhiteMove(&first), 0);
        m_pPosition = &after;
    }
    TChessboard& X() { return *m_pPosition; }
};

TDefenceCandidate Candidate(TMove move, uint8_t threat)
{
    return MakeDefenceCandidate(TReplyRecord{move, "text"}, threat);
}

} // namespace

TEST(DefenceCandidates, QueenPromotionPreferredAndCounts)
{
    const TMove knight = Move("b2", "b1", KIND_KNIGHT);
    const TMove queen = Move("b2", "b1", KIND_QUEEN);
    const TMove other = Move("h7", "h6");
    struct TCase {
        const char* what;
        uint8_t firstThreat, queenThreat;
        bool swapped;
    } cases[] = {
        {"neither carries the threat", 0, 0, true},
        {"the under-promotion carries the threat", 1, 0, true},
        {"only the queen promotion carries the threat", 0, 1, false},
    };
    for (const TCase& c : cases) {
        TDefenceCandidateList list{Candidate(knight, c.firstThreat), Candidate(other, 0), Candidate(queen, c.queenThreat)};
        const TReplyRecord first = PreferQueenPromotion(list);
        EXPECT_EQ(first.m_move.PromotionKind(), c.swapped ? KIND_QUEEN : KIND_KNIGHT) << c.what;
        EXPECT_EQ(list[2].m_reply.m_move.PromotionKind(), c.swapped ? KIND_KNIGHT : KIND_QUEEN) << c.what;
        EXPECT_EQ(list[0].m_bThreat, c.swapped ? c.queenThreat : c.firstThreat) << c.what;
    }
    TDefenceCandidateList list{Candidate(other, 1), Candidate(knight, 0), Candidate(queen, 0)};
    EXPECT_EQ(CountThreatParryingCandidates(list), 2u);
    EXPECT_EQ(FindDefenceCandidate(list, Candidate(queen, 0)), 2);
    EXPECT_EQ(FindDefenceCandidate(list, Candidate(other, 0)), -1) << "the threat flag must agree";
    TDefenceCandidateList empty;
    EXPECT_EQ(PreferQueenPromotion(empty).m_text, "");

    TReplyRecordList unique;
    unique.m_bUnique = true;
    EXPECT_TRUE(unique.Add(TReplyRecord{knight, "b2-b1N"}));
    EXPECT_TRUE(unique.Add(TReplyRecord{queen, "b2-b1Q"}));
    EXPECT_FALSE(unique.Add(TReplyRecord{knight, "b2-b1N"}));
    EXPECT_EQ(unique.Size(), 2u);
}

// After 1. Kb6-b5 Black's rook can take White's only piece: a sure defence for every helper.
TEST(DefenceVerdicts, ReplyThatEndsWhitesChances)
{
    TSolvingEnvironment environment;
    TBlackToMove fixture("k7/8/1K6/8/8/8/8/r6R w - - 0 1", 4, Move("b6", "b5"));
    TChessboard& x = fixture.X();
    const TMove capture = Move("a1", "h1");
    TReplyRecordList replies;
    EXPECT_EQ(RegisterVerdictOnBlackReplies(x, replies, false), VERDICT_UNKNOWN);

    EXPECT_EQ(PrecalcVerdictOnBlackReplies(x, replies, true), 0);
    ASSERT_EQ(replies.Size(), 1u);
    EXPECT_TRUE(IsSameMove(replies.m_vItems[0].m_move, capture));
    EXPECT_EQ(replies.m_vItems[0].m_text, "Ra1:h1");

    EXPECT_TRUE(IsSameMove(PickDefenceByElimination(x, false), capture));
    EXPECT_FALSE(IsReplyMateInRegister(x, capture));
    TMove only{};
    EXPECT_FALSE(FindOnlyReplyAvoidingFastMate(x, only)) << "many replies avoid a fast mate";
    TDefenceCandidateList candidates;
    EXPECT_EQ(FindBestLookingDefence(x, 3, nullptr, candidates).from, 0) << "the sure defence ends every level";
    EXPECT_EQ(x.m_pProblem->m_bDefenceSearch.load(), 0) << "the flag is restored";
}

// 1. Rh1-h2 leaves Black two replies, Ka7 and Kb8, with 6 plies left. The data's verdict: the longest mate with
// its reply, a defence first, and no verdict at all once one reply is not in the data (a failed read included).
TEST(DefenceVerdicts, PrecalculatedDataOnEveryReply)
{
    TSolvingEnvironment environment;
    TFakePrecalculatedData data;
    constexpr uint16_t UNKNOWN = 0xFFFF;
    struct TCase {
        uint16_t a7, b8;
        bool allDefences;
        int16_t verdict;
        std::vector<std::string> replies;
        const char* what;
    } cases[] = {
        {5, 3, false, 5, {"Ka8-a7"}, "every reply mated: the longest mate"},
        {3, 5, true, 5, {"Ka8-b8"}, "no reply outlasts the plies: no other defence is listed"},
        {7, 3, false, 7, {"Ka8-a7"}, "a mate beyond the plies left is the best reply"},
        {9, 7, true, 9, {"Ka8-a7", "Ka8-b8"}, "every reply beyond the plies is listed as a defence"},
        {UNKNOWN, 0, false, 0, {"Ka8-b8"}, "a stored no-mate is a defence whatever the other reply"},
        {3, UNKNOWN, false, -1, {}, "a reply not in the data leaves no verdict"},
        {0x8003, 3, false, -1, {}, "a failed read is no mate length"},
    };
    for (const TCase& c : cases) {
        data.Set(Square(0, 6), c.a7);
        data.Set(Square(1, 7), c.b8);
        data.ResetCounts();
        TBlackToMove fixture("k7/8/2K5/8/8/8/8/7R w - - 0 1", 4, Move("h1", "h2"));
        TReplyRecordList replies;
        EXPECT_EQ(PrecalcVerdictOnBlackReplies(fixture.X(), replies, c.allDefences), c.verdict) << c.what;
        ASSERT_EQ(replies.Size(), c.replies.size()) << c.what;
        for (size_t i = 0; i < c.replies.size(); ++i)
            EXPECT_EQ(replies.m_vItems[i].m_text, c.replies[i]) << c.what;
        EXPECT_EQ(data.Taken(), data.GivenBack()) << c.what << ": every use is given back";
    }
}

TEST(DefenceVerdicts, ShortAndReplylessPositions)
{
    TSolvingEnvironment environment;
    {
        // 2 plies left: the register has no verdict at once.
        TBlackToMove fixture("k7/8/1K6/8/8/8/8/7R w - - 0 1", 2, Move("h1", "h2"));
        TReplyRecordList replies;
        EXPECT_EQ(RegisterVerdictOnBlackReplies(fixture.X(), replies, false), VERDICT_UNKNOWN);
        EXPECT_EQ(replies.Size(), 0u);
    }
    {
        // 1. Qb1-b6 stalemates: Black has no legal reply.
        TBlackToMove fixture("k7/2K5/8/8/8/8/8/1Q6 w - - 0 1", 3, Move("b1", "b6"));
        TReplyRecordList replies;
        EXPECT_EQ(PrecalcVerdictOnBlackReplies(fixture.X(), replies, false), -1);
        EXPECT_EQ(replies.Size(), 0u);
        const TMove none = PickDefenceByElimination(fixture.X(), true);
        EXPECT_EQ(none.from, 0);
        EXPECT_EQ(none.to, 0);
    }
}

// Every reply allows a mate in one with more than one ply left after it: with count 1 each is filtered, the only
// level ends and no reply is chosen. The reply that alone avoids the fast mates is found.
TEST(DefenceVerdicts, FastMatesFilterReplies)
{
    TSolvingEnvironment environment;
    {
        // After 1. Rh1-h2 (mate in 3: 4 plies left) every Black king move allows a mate in one.
        TBlackToMove fixture("k7/8/1K6/8/8/8/8/7R w - - 0 1", 3, Move("h1", "h2"));
        TDefenceCandidateList candidates;
        const TMove chosen = FindBestLookingDefence(fixture.X(), 1, nullptr, candidates);
        EXPECT_EQ(chosen.from, 0);
        EXPECT_TRUE(candidates.empty());
    }
    {
        // Black's only moves after 1. Kb6-a6 are h7-h6 and h7-h5; both allow Ne8-c7 mate, the one ply left.
        TBlackToMove fixture("k3N3/P6p/1K6/8/8/8/8/8 w - - 0 1", 2, Move("b6", "a6"));
        TMove only{};
        EXPECT_FALSE(FindOnlyReplyAvoidingFastMate(fixture.X(), only));
        // With the threat given, both candidates carry the threat flag; the first is chosen.
        const TMove threat = Move("e8", "c7");
        TDefenceCandidateList candidates;
        const TMove chosen = FindBestLookingDefence(fixture.X(), 1, &threat, candidates);
        ASSERT_EQ(candidates.size(), 2u);
        EXPECT_EQ(CountThreatParryingCandidates(candidates), 0u);
        EXPECT_TRUE(IsSameMove(chosen, candidates[0].m_reply.m_move));
    }
}

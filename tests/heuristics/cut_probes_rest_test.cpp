// The edge step's check probes against brute force through the real move maker.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "heuristics/cut_probes_rest.h"

namespace {

// The legal Black replies after the check, as distinct (from, to) pairs (promotions counted once).
std::set<std::pair<int, int>> BlackReplies(const TChessboard& afterCheck)
{
    std::set<std::pair<int, int>> replies;
    for (const TMove& m : LegalMoves(afterCheck))
        replies.insert({m.from, m.to});
    return replies;
}

// No legal Black reply removes the checking piece (in double check: the piece that moved).
bool OracleSafe(const TChessboard& afterCheck, const TMove& move)
{
    const uint8_t checker = static_cast<uint8_t>(afterCheck.m_chBlackKingChecker);
    const uint8_t square = checker == DOUBLE_CHECK ? move.to : checker;
    const uint8_t code = afterCheck.m_board[square];
    TChessboard reply;
    for (const TMove& m : LegalMoves(afterCheck))
        if (PlayForTest(afterCheck, m, reply) && reply.m_board[square] != code)
            return false;
    return true;
}

// White's safe checks in the order of the checking-move generator, all of them.
std::vector<TMove> OracleSafeChecks(const TChessboard& p)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int n = p.GenerateWhiteCheckingMoves(moves);
    std::vector<TMove> safe;
    TChessboard child;
    for (int i = 0; i < n; ++i)
        if (PlayForTest(p, moves[i], child) && child.m_chBlackKingChecker != static_cast<int8_t>(NO_CHECK) &&
            OracleSafe(child, moves[i]))
            safe.push_back(moves[i]);
    return safe;
}

TEST(CutProbesRest, SafeChecksAndTheCheckLeavingOneDefenceAgainstBruteForce)
{
    int lists = 0, found = 0, mates = 0;
    for (const TChessboard& random : RandomPositions(3000, 4243)) {
        if (!random.IsWhiteToMove())
            continue;
        TTestRoot root(random);
        const TChessboard before = *root;
        const std::vector<TMove> expected = OracleSafeChecks(random);
        TMove listed[2];
        const int n = ListSafeWhiteChecks(*root, listed);
        ASSERT_EQ(std::min<size_t>(expected.size(), 2), static_cast<size_t>(n)) << random.GetFEN(false);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(MoveName(expected[i]), MoveName(listed[i])) << random.GetFEN(false);
        lists += n > 0;

        TMove move{};
        const bool answer = FindWhiteCheckLeavingOneDefence(*root, &move);
        ASSERT_EQ(0, std::memcmp(&before, &*root, sizeof before)) << random.GetFEN(false);
        if (expected.size() != 1) {
            EXPECT_FALSE(answer) << random.GetFEN(false);
            continue;
        }
        TChessboard after;
        ASSERT_TRUE(PlayForTest(random, expected[0], after));
        const size_t replies = BlackReplies(after).size();
        // Mate after the only safe check: no defence at all, so the probe must find it.
        if (replies == 0) {
            EXPECT_TRUE(answer) << random.GetFEN(false);
        }
        if (answer) {
            EXPECT_EQ(MoveName(expected[0]), MoveName(move));
            EXPECT_LE(replies, 1u) << random.GetFEN(false);
            ++found;
            mates += replies == 0;
        }
    }
    EXPECT_GT(lists, 100);
    EXPECT_GT(found, 10);
    EXPECT_GT(mates, 2);
}

TEST(CutProbesRest, CheckLeavingOneDefenceTable)
{
    const struct {
        const char* what;
        const char* fen;
        bool expected;
        const char* move;
    } cases[] = {
        // Ra8+ is the only check; the king keeps the one flight h7.
        {"one flight", "7k/6p1/8/8/8/8/8/R5K1 w - - 0 1", true, "a1a8"},
        // The same with a Black rook able to interpose on e8: two defences.
        {"a flight and an interposition", "7k/6p1/8/8/8/8/4r3/R5K1 w - - 0 1", false, ""},
        // Two safe checks: no unique one.
        {"two safe checks", "7k/8/8/8/8/8/8/RR4K1 w - - 0 1", false, ""},
        // The only check can be taken.
        {"the checker taken", "7k/8/1n6/8/8/8/8/R5K1 w - - 0 1", false, ""},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {4, 5});
        TMove move{};
        EXPECT_EQ(c.expected, FindWhiteCheckLeavingOneDefence(*root, &move)) << c.what;
        if (c.expected) {
            EXPECT_EQ(std::string(c.move), MoveName(move)) << c.what;
        }
    }
}

// The line: a White rook move, Black's king step h8-g8, then the rook's check on the g-file whose only answer is
// the step back. From b2 the step back brings a new position and the check qualifies; from g2 (the rook returning
// to where it stood four plies earlier) the step back repeats the line's first position and the check is refused.
// The bishop's check Bh7+ fails either way (the king takes it).
TEST(CutProbesRest, CheckForcingRepetitionRefusesTheRepeatingStepBack)
{
    const struct {
        const char* what;
        const char* fen;
        const char* first;
        int expected;
    } cases[] = {
        {"the step back repeats", "7k/p2N4/5K2/8/8/3B4/6R1/8 w - - 0 1", "g2a2", 0},
        {"the step back is new", "7k/p2N4/5K2/8/8/3B4/1R6/8 w - - 0 1", "b2a2", 1},
    };
    for (const auto& c : cases) {
        const TChessboard p0 = PositionFromFen(c.fen, {9, 9});
        const TChessboard p1 = PlayText(p0, c.first);
        const TChessboard p2 = PlayText(p1, "h8g8");
        TTestRoot root(p2);
        const TChessboard before = *root;
        TMove out[1] = {};
        EXPECT_EQ(c.expected, FindWhiteCheckForcingRepetition(*root, out)) << c.what;
        if (c.expected == 1) {
            EXPECT_EQ("a2g2", MoveName(out[0])) << c.what;
        }
        EXPECT_EQ(0, std::memcmp(&before, &*root, sizeof before)) << c.what;
    }
}

// A check that mates leaves no reply to judge and qualifies; a check whose reply goes elsewhere does not.
TEST(CutProbesRest, CheckForcingRepetitionMateAndEscape)
{
    const TChessboard p0 = PositionFromFen("7k/8/6K1/8/8/8/8/R7 w - - 0 1", {9, 9});
    const TChessboard p1 = PlayText(p0, "a1b1");
    const TChessboard p2 = PlayText(p1, "h8g8");
    TTestRoot mate(p2);
    TMove out[1] = {};
    ASSERT_EQ(1, FindWhiteCheckForcingRepetition(*mate, out));
    EXPECT_EQ("b1b8", MoveName(out[0]));
    // Without the White king's guard the king has flights other than h8: no check qualifies.
    const TChessboard q0 = PositionFromFen("7k/8/8/8/8/8/8/R5K1 w - - 0 1", {9, 9});
    const TChessboard q1 = PlayText(q0, "a1b1");
    const TChessboard q2 = PlayText(q1, "h8g8");
    TTestRoot escape(q2);
    EXPECT_EQ(0, FindWhiteCheckForcingRepetition(*escape, out));
}

} // namespace

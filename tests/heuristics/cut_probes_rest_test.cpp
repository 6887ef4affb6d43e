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

} // namespace

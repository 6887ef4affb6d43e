// Mate by successive checks: every mate the probes report is confirmed by a brute-force search through the move
// player of the tests; the single-reply finders on mates, stalemates and table positions.
#include <gtest/gtest.h>

#include <cstring>

#include "../core/generation_fixtures.h"
#include "common/test_position.h"
#include "heuristics/mate_by_checks.h"

namespace {

bool BlackLosesByChecks(const TChessboard& position, int plies);

// White to move: White forces mate within `plies` plies playing checks only (a sound, slow oracle).
bool WhiteMatesByChecks(const TChessboard& position, int plies)
{
    if (plies <= 0)
        return false;
    TChessboard child;
    for (const TMove& move : LegalMoves(position))
        if (PlayForTest(position, move, child) && child.m_chBlackKingChecker >= 0
            && BlackLosesByChecks(child, plies - 1))
            return true;
    return false;
}

bool BlackLosesByChecks(const TChessboard& position, int plies)
{
    const std::vector<TMove> replies = LegalMoves(position);
    if (replies.empty())
        return position.m_chBlackKingChecker >= 0;
    TChessboard child;
    for (const TMove& reply : replies)
        if (!PlayForTest(position, reply, child) || !WhiteMatesByChecks(child, plies - 1))
            return false;
    return true;
}

using TProbe = bool (*)(TChessboard&, int);

TEST(MateByChecks, EveryReportedMateIsReal)
{
    const struct {
        const char* name;
        TProbe probe;
        int depth;
    } probes[] = {
        {"standard", &HasWhiteMateByChecks, 7},
        {"exact", &HasWhiteMateByChecksExact, 7},
        {"sacrifice", &HasWhiteMateByChecksWithSacrifice, 7},
        {"plain", &HasWhiteMateByPlainChecks, 5},
    };
    int found[4] = {};
    int tried = 0;
    for (const TChessboard& position : RandomPositions(4000, 77)) {
        if (!position.IsWhiteToMove() || position.m_chWhiteKingChecker >= 0)
            continue;
        ++tried;
        for (int i = 0; i < 4; ++i) {
            TChessboard start = position;
            start.m_wPliesLeft = start.m_wPliesAtRoot = 7;
            start.m_dwSpecialHeuristics = 0;
            TTestRoot root(start);
            uint8_t before[sizeof(TChessboard)];
            std::memcpy(before, &*root, sizeof before);
            if (!probes[i].probe(*root, 0))
                continue;
            ++found[i];
            EXPECT_TRUE(WhiteMatesByChecks(position, probes[i].depth))
                << probes[i].name << " " << position.GetFEN(false);
            EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << probes[i].name;
        }
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(found[i], 50) << probes[i].name << " of " << tried;
}

TEST(MateByChecks, Table)
{
    const struct {
        const char* what;
        const char* fen;
        int plies;
        bool expected;
    } cases[] = {
        {"a mate in one is no chain of checks with one ply", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, false},
        {"the back-rank check that mates", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, true},
        {"Qg7 mate, the queen covered by the king", "7k/8/6K1/8/8/8/8/6Q1 w - - 0 1", 3, true},
        {"no check at all", "7k/8/8/8/8/8/8/K7 w - - 0 1", 7, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {c.plies, c.plies});
        EXPECT_EQ(c.expected, HasWhiteMateByChecks(*root)) << c.what;
    }
}

TEST(MateByChecks, SingleReplyFinders)
{
    TMove reply{};
    {
        TTestRoot mated("R6k/6pp/8/8/8/8/8/6K1 b - - 0 1", {2, 3});
        EXPECT_EQ(2, FindOnlyEscapingBlackReply(*mated, &reply));
        EXPECT_EQ(2, FindOnlyBlackTrialReplyAvoidingMateInOne(*mated, &reply));
    }
    {
        TTestRoot stalemate("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {2, 3});
        EXPECT_EQ(0, FindOnlyEscapingBlackReply(*stalemate, &reply));
    }
    {
        // Ra8+ leaves the king one way out, Kh7; with two flights the finder gives up at once.
        TTestRoot check("R6k/8/5K2/8/8/8/8/8 b - - 0 1", {2, 3});
        EXPECT_EQ(1, FindOnlyBlackTrialReplyAvoidingMateInOne(*check, &reply));
        EXPECT_EQ(Sq("h7"), reply.to);
        TTestRoot free("8/8/8/4k3/8/8/8/K6R b - - 0 1", {2, 3});
        EXPECT_EQ(0, FindOnlyBlackTrialReplyAvoidingMateInOne(*free, &reply));
    }
}

} // namespace

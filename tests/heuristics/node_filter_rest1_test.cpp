// Winning captures, safe checking captures and Black's escapes after White's evasion.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/test_position.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter_helpers.h"
#include "search/search_support.h"

namespace {

struct TCase {
    const char* what;
    const char* fen;
    bool expected;
};

TEST(WinningCapture, CheapestAttackerAndHangingOfficers)
{
    const TCase cases[] = {
        {"a knight takes a loose rook", "k7/8/8/3r4/8/4N3/8/7K w - - 0 1", true},
        {"the knight would stand en prise to a pawn after taking", "k7/8/4p3/3r4/8/4N3/8/7K w - - 0 1", false},
        {"a rook worth as much as the loose rook next to the Black king, one attacker", "8/8/8/8/8/8/kr6/1R5K w - - 0 1",
         false},
        {"nothing to take", "k7/8/8/8/8/8/8/R6K w - - 0 1", false},
        {"double check: the king takes a loose knight beside it", "4r2k/8/8/8/1b6/8/8/3nK3 w - - 0 1", true},
        {"double check without a king capture", "4r2k/8/8/8/1b6/8/8/4K3 w - - 0 1", false},
        {"in check: a knight takes the checking rook", "k3r3/8/3N4/8/8/8/8/4K3 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.expected, HasWinningCapture(*root)) << c.what;
    }
}

TEST(WinningCapture, SweepingRookAdmitsRookCapturesOnly)
{
    const TCase cases[] = {
        {"a knight's capture is not looked at", "k7/8/8/3r4/8/4N3/8/7K w - - 0 1", false},
        {"a rook takes a loose bishop", "k7/8/8/3b4/8/8/8/3R3K w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen);
        root->m_dwSpecialHeuristics |= SH_SWEEPINGWHITEROOK;
        EXPECT_EQ(c.expected, HasWinningCapture(*root)) << c.what;
    }
}

TEST(SafeCapturingCheck, RecaptureAndTarget)
{
    struct {
        const char* what;
        const char* fen;
        int target;
        bool expected;
    } cases[] = {
        {"the rook takes the knight with check, nothing retakes", "k7/8/8/8/n7/8/8/R6K w - - 0 1", -1, true},
        {"a Black bishop retakes", "k7/8/8/1b6/n7/8/8/R6K w - - 0 1", -1, false},
        {"next to the Black king with a single White attacker", "k7/n7/8/8/8/8/8/R6K w - - 0 1", -1, false},
        {"next to the Black king, a bishop holds the square too", "k7/n7/8/8/8/4B3/8/R6K w - - 0 1", -1, true},
        {"the capture lands on the target", "k7/8/8/8/n7/8/8/R6K w - - 0 1", Sq("a4"), true},
        {"the target stays attacked through every evasion", "k7/8/8/8/n7/8/8/R6K w - - 0 1", Sq("a5"), true},
        {"the target is not attacked after the capture", "k7/8/8/8/n7/8/8/R6K w - - 0 1", Sq("h8"), false},
        {"a capture without check does not count", "1k6/8/8/8/8/8/8/n5RK w - - 0 1", -1, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.expected, HasSafeCapturingCheck(*root, c.target)) << c.what;
    }
}

TEST(EscapeAfterEvasion, RepliesTried)
{
    const TCase cases[] = {
        {"stalemated Black has no reply", "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", false},
        {"a pawn push is never tried, so no reply escapes", "k7/P7/1K6/8/8/8/7p/8 b - - 0 1", false},
        {"a free king escapes a lone bishop", "k7/8/8/8/8/8/8/K5B1 b - - 0 1", true},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen, {10, 11});
        EXPECT_EQ(c.expected, CanBlackEscapeAfterWhiteEvasion(*root, nullptr)) << c.what;
    }
}

} // namespace

namespace {

TEST(ForcingWhiteMate, MatesFoundWithinTheBudget)
{
    // 1.Kb6 Kb8 2.Rh8 mates; there is no mate in one.
    const char* mateInTwo = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
    for (const int budget : {1, 3}) {
        TTestRoot root(mateInTwo, {9, 9});
        EXPECT_EQ(budget == 3, HasForcingWhiteMateDeep(*root, budget, -1, -1)) << budget;
    }
    for (const uint8_t start : {0, 255}) {
        TTestRoot root(mateInTwo, {3, 3});
        EXPECT_TRUE(HasForcingWhiteMate(*root, start, -1, -1)) << "the start byte has no effect";
    }
    TTestRoot oneLeft(mateInTwo, {1, 1});
    EXPECT_FALSE(HasForcingWhiteMate(*oneLeft, 0, -1, -1)) << "one ply left: only a mate in one";
    TTestRoot bishop("k7/8/8/8/8/8/8/K5B1 w - - 0 1", {9, 9});
    EXPECT_FALSE(HasForcingWhiteMate(*bishop, 0, -1, -1)) << "a lone bishop never mates";
}

} // namespace

namespace {

TEST(WhiteThreatMoves, MovesLeavingBlackWithoutReplyAreStored)
{
    // Qc7 stalemates and Qc8 mates: neither leaves a reply to test.
    const char* fen = "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1";
    for (const bool deep : {false, true}) {
        TTestRoot root(fen, {9, 9});
        TMove moves[MOVE_BUFFER_SIZE];
        const uint8_t n = deep ? CollectWhiteThreatMovesDeep(*root, moves) : CollectWhiteThreatMoves(*root, moves);
        for (const char* to : {"c7", "c8"})
            EXPECT_TRUE(std::any_of(moves, moves + n, [&](const TMove& m) { return m.from == Sq("c1") && m.to == Sq(to); }))
                << to << (deep ? " deep" : "");
    }
    TTestRoot bare("k7/8/8/8/8/8/8/K5B1 w - - 0 1", {9, 9});
    TMove moves[MOVE_BUFFER_SIZE];
    EXPECT_EQ(0, CollectWhiteThreatMoves(*bare, moves)) << "a lone bishop threatens nothing";
}

} // namespace

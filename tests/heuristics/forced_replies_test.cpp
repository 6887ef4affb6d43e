// Black's only lasting reply and the short mate probes around it.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/forced_replies.h"

namespace {

// Black's king has the one step Kh7, after which White has no mate in one; after a Black pass White mates by Kf7
// and Rh1.
constexpr const char* ONE_STEP = "7k/8/5K2/8/8/8/8/6R1 b - - 0 1";

TEST(ForcedBlackReply, Table)
{
    const struct {
        const char* what;
        const char* fen;
        TPlies plies;
        bool forced;
        uint8_t deep;
        const char* reply; // the forced reply when there is one
    } cases[] = {
        {"the only step lasts with one ply after it", ONE_STEP, {2, 3}, true, 1, "h8h7"},
        {"the only step allows a mate in one", "7k/5K2/8/8/8/8/8/6R1 b - - 0 1", {4, 5}, false, 2, nullptr},
        {"a rook with many moves: two replies last", "7k/r7/5K2/8/8/8/8/6R1 b - - 0 1", {2, 3}, false, 0, nullptr},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {4, 5}, false, 0, nullptr},
        {"mated", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", {4, 5}, false, 2, nullptr},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, c.plies);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        TMove reply{};
        EXPECT_EQ(c.forced, FindForcedBlackReply(*root, reply)) << c.what;
        if (c.forced) {
            EXPECT_EQ(Sq(std::string(c.reply).substr(0, 2).c_str()), reply.from) << c.what;
            EXPECT_EQ(Sq(std::string(c.reply).substr(2, 2).c_str()), reply.to) << c.what;
        }
        TMove deepReply{};
        EXPECT_EQ(c.deep, FindForcedBlackReplyDeep(*root, deepReply)) << c.what;
        if (c.deep == 1) {
            EXPECT_EQ(Sq(std::string(c.reply).substr(2, 2).c_str()), deepReply.to) << c.what;
        }
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

TEST(WhiteShortMateThreat, AfterBlackPass)
{
    const struct {
        const char* what;
        const char* fen;
        TPlies plies;
        bool expected;
    } cases[] = {
        {"Kf7 and Rh1 after the pass: mate in two", ONE_STEP, {4, 5}, true},
        {"one ply after the pass: no mate in one", ONE_STEP, {2, 3}, false},
        {"Black in check cannot pass", "6Rk/8/5K2/8/8/8/8/8 b - - 0 1", {4, 5}, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, c.plies);
        EXPECT_EQ(c.expected, DoesWhiteThreatenShortMate(*root)) << c.what;
    }
}

TEST(WhiteQuickMateWithoutPiece, Table)
{
    const struct {
        const char* what;
        const char* fen;
        TPlies plies;
        const char* square;
        uint8_t expected;
    } cases[] = {
        {"the rook on h2 alone stops Rh1 mate", "7k/5K2/8/8/8/8/7r/6R1 w - - 0 1", {1, 1}, "h2", 1},
        {"a knight that stops nothing", "7k/5K2/8/8/8/8/n6r/6R1 w - - 0 1", {1, 1}, "a2", 0},
        {"a knight pinned against its king by a rook", "4k3/8/8/4n3/8/8/8/K3R3 w - - 0 1", {3, 3}, "e5", 255},
        {"a bishop shielding its king from a queen", "7k/8/5b2/8/8/8/1Q6/K7 w - - 0 1", {3, 3}, "f6", 255},
        {"a White rook shielding its king from a Black queen", "7k/8/8/8/8/8/8/q1R1K3 w - - 0 1", {3, 3}, "c1", 0},
        {"Black in check", "7k/8/8/8/8/8/8/K6R b - - 0 1", {2, 3}, "h1", 255},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, c.plies);
        root->m_dwSpecialHeuristics = SH_FINDFORCEDMATE;
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        EXPECT_EQ(c.expected, HasWhiteQuickMateWithoutPiece(*root, Sq(c.square))) << c.what;
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

TEST(BlackReplyCutOrRefuted, LastWhitePieceTaken)
{
    // Kxg2 leaves White a bare king: the move maker's 255 answers every question at once.
    TTestRoot root("8/8/8/8/8/8/6Rk/K7 b - - 0 1", {4, 5});
    TMove reply{};
    EXPECT_FALSE(FindForcedBlackReply(*root, reply));
    EXPECT_EQ(0, FindForcedBlackReplyDeep(*root, reply));
    EXPECT_TRUE(HasBlackReplyCutOrRefuted(*root));
}

TEST(BlackReplyCutOrRefuted, KeepsMaskAndParameters)
{
    TTestRoot root(ONE_STEP, {6, 7});
    root->m_dwSpecialHeuristics = SH_FINDFORCEDMATE;
    root->m_dwHeurParams = 0x1234;
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &*root, sizeof before);
    EXPECT_FALSE(HasBlackReplyCutOrRefuted(*root));
    EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before));
}

} // namespace

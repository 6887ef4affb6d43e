// The White king's steps out of a Black bishop's way and White's winning captures.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "core/rules/search_context.h"
#include "heuristics/bishop_trial_moves.h"

namespace {

TEST(WhiteKingStep, Table)
{
    const struct {
        const char* what;
        const char* fen;
        bool off; // MoveWhiteKingOffSquare, else MoveWhiteKingAwayFromSquare
        const char* target;
        bool expected;
        const char* king; // where the king ends; nullptr: the record is unchanged
    } cases[] = {
        {"already two squares away", "7k/8/8/8/8/8/8/K7 w - - 0 1", false, "c1", true, nullptr},
        {"no Black checks: the first square two away, file step -1 first", "7k/8/8/8/4K3/8/8/8 w - - 0 1", false,
         "e5", true, "d3"},
        {"every square allows a queen check: still the first one", "7k/8/8/8/4K3/8/8/q7 w - - 0 1", false, "e5", true,
         "d3"},
        {"d3 allows a knight check, e3 is taken at once", "7k/8/8/8/4K3/8/n7/8 w - - 0 1", false, "e5", true, "e3"},
        {"a rook holds the whole third rank", "7k/8/8/8/4K3/r7/8/8 w - - 0 1", false, "e5", false, nullptr},
        {"off: the king is not on the square", "7k/8/8/8/4K3/8/8/8 w - - 0 1", true, "e5", true, nullptr},
        {"off: any neighbour, the nearest included", "7k/8/8/8/4K3/8/8/8 w - - 0 1", true, "e4", true, "d3"},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, WHITE_TO_MOVE);
        TChessboard before = *root;
        const uint8_t target = Sq(c.target);
        const bool result = c.off ? MoveWhiteKingOffSquare(*root, FileOf(target), RankOf(target))
                                  : MoveWhiteKingAwayFromSquare(*root, FileOf(target), RankOf(target));
        EXPECT_EQ(c.expected, result) << c.what;
        if (c.king == nullptr) {
            EXPECT_EQ(0, std::memcmp(&before, &*root, sizeof before)) << c.what;
            continue;
        }
        EXPECT_EQ(Sq(c.king), root->WhiteKingSquare()) << c.what;
        EXPECT_EQ(WK, root->m_board[Sq(c.king)]) << c.what;
        EXPECT_EQ(EMPTY, root->m_board[before.WhiteKingSquare()]) << c.what;
        EXPECT_EQ(before.m_chBlackKingChecker, root->m_chBlackKingChecker) << c.what;
    }
}

TEST(WhiteCaptureForcingMate, Table)
{
    const struct {
        const char* what;
        const char* fen;
        const char* capture; // the stored capture, nullptr: none found
    } cases[] = {
        {"the capture mates", "n6k/8/6K1/8/8/8/8/R7 w - - 0 1", "a1a8"},
        {"the king takes the capturing queen back", "7k/6p1/8/8/8/8/8/K5Q1 w - - 0 1", nullptr},
        {"the capture stalemates", "7k/5K2/6P1/8/8/8/R7/n7 w - - 0 1", nullptr},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {7, 7});
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        EXPECT_EQ(c.capture != nullptr, FindWhiteCaptureForcingMateInFour(*root)) << c.what;
        if (c.capture != nullptr) {
            const std::string text(c.capture);
            EXPECT_EQ(Sq(text.substr(0, 2).c_str()), root->m_pSearchContext->m_state.m_mateMove.from) << c.what;
            EXPECT_EQ(Sq(text.substr(2, 2).c_str()), root->m_pSearchContext->m_state.m_mateMove.to) << c.what;
        }
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

} // namespace

// Keeping a White promotion: the safe promotion at once (against a brute-force oracle over the real move maker),
// after every Black reply, after a move of White's own and after an exchange on a square.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/fen.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

// White to move, not in check: some legal promotion lands where no legal Black move can take the new piece.
bool SafePromotionOracle(const TChessboard& p)
{
    TChessboard child, reply;
    TMove moves[TChessboard::MAX_GENERATED_MOVES], replies[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.GenerateAllMoves(moves);
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        if (m.from < 48 || m.from > 55 || p.m_board[m.from] != WP || m.PromotionKind() != KIND_QUEEN
            || !PlayForTest(p, m, child))
            continue;
        bool taken = false;
        const int n = child.GenerateAllMoves(replies);
        for (int j = 0; j < n && !taken; ++j)
            taken = replies[j].to == m.to && PlayForTest(child, replies[j], reply);
        if (!taken)
            return true;
    }
    return false;
}

TEST(PromotionThreats, SafePromotionMatchesOracle)
{
    int tested = 0, safe = 0;
    for (TChessboard p : RandomPositions(6000, 1825)) {
        if (!p.IsWhiteToMove() || p.m_chWhiteKingChecker >= 0)
            continue;
        bool seventh = false;
        for (int s = 48; s < 56; ++s)
            seventh = seventh || p.m_board[s] == WP;
        if (!seventh)
            continue;
        const TChessboard before = p;
        const bool expected = SafePromotionOracle(p);
        char placement[100];
        EXPECT_EQ(expected, HasWhiteSafePromotion(p)) << WriteFENPlacement(p.m_board, placement);
        EXPECT_UNCHANGED(p, before);
        ++tested;
        safe += expected ? 1 : 0;
    }
    EXPECT_GT(tested, 100);
    EXPECT_GT(safe, 20);
    EXPECT_LT(safe, tested);
}

TEST(PromotionThreats, TableOfPositions)
{
    struct TCase {
        const char* what;
        const char* fen;
        int test; // 0 safe promotion, 1 after every reply, 2 secure, 3 keep the threat on square
        const char* square;
        int plies;
        bool expected;
    };
    const TCase cases[] = {
        {"free push", "7k/1P6/8/8/8/8/8/K7 w", 0, "", 41, true},
        {"push into the king's reach", "2k5/1P6/8/8/8/8/8/K7 w", 0, "", 41, false},
        {"the guarded push, the capture beside it free", "r6k/1P6/8/8/8/8/8/R6K w", 0, "", 41, true},
        {"no reply reaches the pawn", "7k/1P6/8/8/8/8/8/K7 b", 1, "", 40, true},
        {"the king takes the pawn", "2k5/1P6/8/8/8/8/8/K7 b", 1, "", 40, false},
        {"stalemate is no promotion", "k7/P7/1K6/8/8/8/8/8 b", 1, "", 40, false},
        {"mate counts as promoted", "k6R/P7/1K6/8/8/8/8/8 b", 1, "", 40, true},
        {"promotion at once", "7k/1P6/8/8/8/8/8/K7 w", 2, "", 41, true},
        {"the 6th-rank pawn steps up", "7k/8/1P6/8/8/8/8/K7 w", 2, "", 41, true},
        {"the step is met by the king", "2k5/8/1P6/8/8/8/8/K7 w", 2, "", 41, false},
        {"taking the guard frees the square", "7k/1P1n4/8/8/6B1/8/8/K7 w", 2, "", 41, true},
        {"the exchange leaves the push free", "4r2k/1P6/8/8/8/8/8/K3R3 w", 3, "e8", 41, true},
        {"not with two plies left", "4r2k/1P6/8/8/8/8/8/K3R3 w", 3, "e8", 2, false},
        {"the queen's recapture guards the square", "4r2k/1P6/6q1/8/8/8/8/K3R3 w", 3, "e8", 41, false},
        {"no 7th-rank pawn", "4r2k/8/1P6/8/8/8/8/K3R3 w", 3, "e8", 41, false},
        {"nothing takes on the square", "4r2k/1P6/8/8/8/8/8/K2R4 w", 3, "e8", 41, false},
    };
    for (const TCase& c : cases) {
        TChessboard p = PositionFromFen(c.fen, {c.plies, c.plies + (c.plies % 2 == 0 ? 1 : 0)});
        const TChessboard before = p;
        bool result = false;
        switch (c.test) {
        case 0: result = HasWhiteSafePromotion(p); break;
        case 1: result = CanWhitePromoteAfterEveryReply(p); break;
        case 2: result = CanWhiteSecurePromotion(p); break;
        default: result = CanWhiteKeepPromotionThreat(p, Sq(c.square)); break;
        }
        EXPECT_EQ(c.expected, result) << c.what;
        EXPECT_UNCHANGED(p, before) << c.what;
    }
}

} // namespace

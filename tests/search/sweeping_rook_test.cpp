// The sweeping-rook screening of a White rook move: where Black's pawns are not all below the rook's new rank, or
// where Black wins the rook, the move is skipped in the heuristic pass.
#include <gtest/gtest.h>

#include "core/rules/special_heuristics.h"
#include "search/candidate_screening.h"
#include "search/search_support.h"
#include "solve_bench.h"

namespace {

TEST(SweepingRookScreening, RookMovesPastPawnsOrOntoAttackedSquares)
{
    struct TCase {
        const char* fen; // White to move, Black keeps an officer
        const char* from;
        const char* to;
        bool pass;
        const char* what;
    };
    const TCase cases[] = {
        {"n6k/8/8/p7/8/8/8/1R4K1 w - - 0 1", "b1", "b3", true, "below the first Black pawn"},
        {"n6k/8/8/p7/8/8/8/1R4K1 w - - 0 1", "b1", "b6", false, "beyond the first Black pawn's rank"},
        {"7k/p7/n7/8/8/8/8/1R4K1 w - - 0 1", "b1", "b4", false, "onto a square the knight takes"},
        {"7k/p7/n7/8/8/8/8/1R4K1 w - - 0 1", "b1", "b3", true, "safe and below the pawns"},
        {"7k/p7/n7/8/8/8/8/1R4K1 w - - 0 1", "b1", "b2", true, "one rank up, safe"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSolveBench bench(c.fen, 9);
        TChessboard& node = bench.m_root;
        node.m_bySolveKind = PASS_HEURISTIC;
        node.m_dwSpecialHeuristics = SH_SWEEPINGWHITEROOK;
        TChessboard& child = CopyToChildSlot(node);
        TMove move = MakeMove(Sq(c.from), Sq(c.to));
        ASSERT_NE(child.MakeWhiteMove(&move), 0);
        const TScreening screening = ScreenWhiteCandidate(node, child);
        EXPECT_EQ(c.pass, screening.m_bPass);
        if (!screening.m_bPass) {
            EXPECT_EQ(static_cast<uint32_t>(SH_SWEEPINGWHITEROOK), screening.m_dwCuttingBit);
        }
    }
}

} // namespace

// Search helpers that ask routines built elsewhere: the Black-officer tests of the tempo-check candidates and the
// White pawn next to the Black king in the automatic quicker-mate cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/rules/move_text.h"
#include "core/rules/special_heuristics.h"
#include "search/node_helpers.h"
#include "search/quicker_mate.h"
#include "search/search_support.h"

namespace {

std::vector<std::string> TempoChecks(TChessboard& node)
{
    TMove out[256];
    const uint8_t count = GetTempoCheckingMoves(node, out);
    std::vector<std::string> texts;
    for (uint8_t i = 0; i < count; ++i)
        texts.push_back(MoveTextFrom(node, out[i]));
    return texts;
}

// Black's king has just gone g7-h8. After Be1-c3+ Black's only answer puts the rook on g7, the square the king
// left, where it stands pinned: no Black officer move then escapes White's mate in one, so the check is a tempo
// check. With the sea-snake heuristic the wider test (no escape from a mate within three plies) decides, with
// the same answer here. Knight checks that the king answers by another square are no tempo checks.
TEST(WiredRoutines, TempoCheckAnsweredByAnInterpositionOnTheKingsSquare)
{
    for (const uint32_t mask : {0u, static_cast<uint32_t>(SH_SEASNAKE)}) {
        SCOPED_TRACE(mask);
        TTestRoot root("5N2/4N1k1/8/8/8/8/K7/4B1r1 b - - 0 1", TPlies{10, 11});
        root->m_dwSpecialHeuristics = mask;
        TChessboard& node = CopyToChildSlot(*root);
        TMove kingMove = MakeMove(Sq("g7"), Sq("h8"), 0);
        ASSERT_NE(node.MakeBlackMove(&kingMove, false), 0);
        EXPECT_EQ(TempoChecks(node), std::vector<std::string>{"Be1-c3"});
    }
}

// White's only officer is a queen, the kings stand four squares apart and the mask is kept off the edge rules:
// the cap of 13 plies holds only while a White pawn stands next to the Black king.
TEST(WiredRoutines, QuickerMateCapLongerWithAPawnNextToTheBlackKing)
{
    struct TCase {
        const char* m_fen;
        uint16_t m_wCap;
    };
    const TCase cases[] = {
        {"8/8/8/3kP3/8/8/8/Q6K w - - 0 1", 13},
        {"8/8/8/3k4/8/4P3/8/Q6K w - - 0 1", 11},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.m_fen);
        TTestRoot root(c.m_fen, TPlies{15, 41});
        root->m_dwSpecialHeuristics = SH_SEASNAKE;
        bool giveUp = true;
        EXPECT_EQ(QuickerMateCap(*root, &giveUp), c.m_wCap);
        EXPECT_FALSE(giveUp);
    }
}

} // namespace

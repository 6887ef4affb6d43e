#include "precalc_fixtures.h"

#include <cstring>

#include "precalc/global_register.h"

namespace {

bool SameBoard(const TChessboard& a, const TChessboard& b) { return std::memcmp(a.m_board, b.m_board, 64) == 0; }

} // namespace

void SweepType(const char* text)
{
    const TGlobalRegister reg(text);
    const bool repeated = reg.HasRepeatedPiece();
    TChessboard board(false), again(false);
    uint64_t placements = 0;
    for (uint64_t i = 0; i < reg.GetIndexCount(); ++i) {
        if (!reg.IndexToPosition(i, board))
            continue;
        ++placements;
        const uint64_t j = reg.PositionToIndex(board);
        if (!repeated) {
            ASSERT_EQ(j, i) << text;
            continue;
        }
        ASSERT_TRUE(reg.IndexToPosition(j, again)) << text << " " << i;
        ASSERT_TRUE(SameBoard(board, again)) << text << " " << i;
    }
    EXPECT_GT(placements, reg.GetIndexCount() / 2) << text;
}

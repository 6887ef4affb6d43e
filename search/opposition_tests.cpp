#include "search/opposition_tests.h"

#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/pass_move.h"
#include "core/rules/search_context.h"
#include "search/fixed_depth.h"
#include "search/quicker_mate.h"

bool CanWhiteKingTakeOpposition(TChessboard& position)
{
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    const int bf = position.m_byBlackKingFile, br = position.m_byBlackKingRank;
    if (board_lines::KingDistance(wf, wr, bf, br) > 3)
        return false;
    TMove moves[16];
    const uint8_t n = position.GenerateWhitePieceMoves(position.WhiteKingSquare(), moves);
    for (int i = 0; i < n; ++i) {
        const int df = FileOf(moves[i].to), dr = RankOf(moves[i].to);
        const bool opposition = df != bf ? dr == br && std::abs(df - bf) == 2 : std::abs(dr - br) == 2;
        if (opposition && DoesWhiteMoveForceQuickMate(position, moves[i]))
            return true;
    }
    return false;
}

bool HasWhiteMateInFourAfterBlackPass(TChessboard& position)
{
    // Black in check cannot pass; the question is not asked of such a position.
    if (position.m_chBlackKingChecker >= 0)
        return false;
    TChessboard scratch;
    TChessboard* slot = &scratch;
    if (position.m_pSearchContext != nullptr)
        slot = ChildSlot(position);
    *slot = position;
    slot->m_pParent = &position;
    TurnIntoPass<false>(*slot, position.m_chWhiteKingChecker);
    return HasWhiteMateInFour(*slot);
}

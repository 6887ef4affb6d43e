// The node filter's safe-check test over its own candidate list.
#include "heuristics/safe_checks.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "search/search_support.h"

bool HasSafeCheckingCandidate(TChessboard& position, const TMove* candidates, int count)
{
    if (!position.IsWhiteToMove()) {
        TChessboard& passed = CopyToChildSlot(position);
        return passed.MakeNullMoveAtBlackKing() && HasSafeCheckingCandidate(passed, candidates, count);
    }
    for (int i = 0; i < count; ++i) {
        TMove move = candidates[i];
        if (move.from >= 64 || move.to >= 64 || move.from == move.to || position.m_board[move.from] == EMPTY)
            continue;
        if (position.m_board[move.from] == WK && !DoesKingStepUncoverCheck(position, move))
            continue;
        TChessboard& c = CopyToChildSlot(position);
        if (c.MakeWhiteMove(&move) == 0 || c.m_chBlackKingChecker < 0)
            continue;
        const int checker = c.m_chBlackKingChecker;
        if (checker == move.to || (checker == DOUBLE_CHECK && c.m_board[move.to] != WK)) {
            if (IsWhiteCheckUncapturable(c, move, true))
                return true;
            continue;
        }
        if (IsWhiteCheckUncapturable(c, move, false))
            return true;
    }
    return false;
}

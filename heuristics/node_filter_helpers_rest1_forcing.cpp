// White's forcing mate: a mate in one, a stored mate, a short quicker-mate search, then a small search over White's
// ordered moves whose Black replies are ordered and cut by the evaluator.
#include "heuristics/node_filter_helpers.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "heuristics/cut_test.h"
#include "heuristics/tracked_mate_searches.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/quicker_mate.h"
#include "search/search_support.h"
#include "search/stored_results.h"

namespace {

bool IsStoredMate(TChessboard& p, uint16_t plies)
{
    const uint8_t stored = ProbeStoredResult(p, plies);
    return stored >= 1 && stored <= 127;
}

// The White piece that has just moved to t is safe: with Black in check by another piece, unless it stands next to
// the Black king and White does not hold t with the Black king lifted; otherwise unless Black can take it.
bool IsMoverSafe(const TChessboard& after, uint8_t t)
{
    const int f = FileOf(t), r = RankOf(t);
    const int checker = after.m_chBlackKingChecker;
    if (checker >= 0 && checker != t) {
        if (!predicates::IsBlackKingNextTo(after, f, r))
            return true;
        TChessboard lifted = after;
        lifted.m_board[lifted.BlackKingSquare()] = EMPTY;
        return lifted.IsSquareAttackedByWhiteScan(f, r);
    }
    return !predicates::DoesBlackDefendSquare(after, f, r);
}

// White's ordered moves with Black's ordered replies; the move's budget comes from `budgetOf` (the position after
// the move, the move). Each reply is answered when the tracked piece went home or the deeper search mates.
template <typename Budget>
bool TryForcingMoves(TChessboard& p, int tracked, int home, Budget&& budgetOf)
{
    TMove moves[MOVE_BUFFER_SIZE];
    uint8_t count = GenerateWhiteMoveList(p, moves);
    count = OrderRootWhiteMoves(p, count, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove made = moves[i];
        if (after.MakeWhiteMove(&made) == 0)
            continue;
        const int m = budgetOf(after, moves[i]);
        TMove replies[MOVE_BUFFER_SIZE];
        const uint8_t generated = GenerateBlackReplyList(after, replies);
        const int ordered = OrderBlackRepliesReduced(after, generated, replies, true);
        if (ordered < 0)
            continue;
        const bool inCheck = after.m_chBlackKingChecker >= 0;
        if (ordered == 0) {
            if (inCheck)
                return true;
            continue;
        }
        bool played = false, fails = false;
        for (int j = 0; j < ordered && !fails; ++j) {
            TChessboard& answered = CopyToChildSlot(after);
            TMove reply = replies[j];
            const uint8_t result = answered.MakeBlackMove(&reply, false);
            if (result == 0)
                continue;
            played = true;
            if (result == 255 || (m >= 7 && IsCutByHeuristics(answered))) {
                fails = true;
                break;
            }
            int u = tracked;
            if (tracked < 0 || moves[i].to == tracked)
                u = -1;
            else if (replies[j].from == tracked)
                u = replies[j].to;
            if (home >= 0 && home < 64 && u == home)
                continue;
            fails = !HasForcingWhiteMateDeep(answered, m - 2, u, home);
        }
        if (!fails && (played || inCheck))
            return true;
    }
    return false;
}

} // namespace

// Below a reply the candidate trials' tracked search does the work: the same ordered moves and cut replies.
bool HasForcingWhiteMateDeep(TChessboard& p, int budget, int tracked, int home)
{
    return SearchWhiteMateTracked(p, static_cast<uint16_t>(std::max(budget, 0)), static_cast<int8_t>(tracked),
                                  static_cast<int8_t>(home));
}

bool HasForcingWhiteMate(TChessboard& p, uint8_t /*start*/, int tracked, int home)
{
    if (HasWhiteMateInOne(p))
        return true;
    if (p.m_wPliesLeft <= 1)
        return false;
    if (IsStoredMate(p, p.m_wPliesLeft) || LookForQuickerMateUpTo7(p))
        return true;
    const TMove last = p.m_lastMove;
    const bool promotionCapture = last.PromotionKind() != 0 && p.m_wPliesLeft > 7;
    return TryForcingMoves(p, tracked, home, [&](TChessboard& after, const TMove& move) {
        const int bonus = promotionCapture && move.to == last.to && IsMoverSafe(after, move.to) ? 10 : 0;
        const int capturable = CanLastMovedPieceBeCaptured(after) ? 1 : 0;
        return std::max(bonus + 7 - 4 * capturable, 3);
    });
}

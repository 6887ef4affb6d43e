// Black's escapes after White's evasion of a check that did not take the checking piece.
#include "heuristics/node_filter_helpers.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/tracked_mate_searches.h"
#include "register/position_analysis_cache.h"
#include "search/quicker_mate.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"

namespace {

// The reply moves the pendulum piece from one of its squares (pendulum square 2 is the record's first square).
bool IsPendulumMove(const TChessboard& before, const TMove& reply, const TSeaSnakeSquares* squares)
{
    if (squares == nullptr || reply.from == reply.to)
        return false;
    return (reply.from == squares->m_byFirst || reply.from == squares->m_byPendulum)
           && before.m_board[reply.from] == squares->m_byPiece;
}

// The quick-mate test of the position after a reply (a slot copy), run with the sea-snake heuristic off: eleven
// plies when the pendulum piece has left its squares, else nine.
bool PassesQuickMateTest(TChessboard& after, bool leftPendulumSquares)
{
    after.m_dwSpecialHeuristics &= ~SH_SEASNAKE;
    after.m_dwHeurParams = after.ComputeHeurParams();
    return leftPendulumSquares ? LookForQuickerMateUpTo11(after) : LookForQuickerMateUpTo9(after);
}

} // namespace

bool CanBlackEscapeAfterWhiteEvasion(TChessboard& p, const TSeaSnakeSquares* squares)
{
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(p, replies);
    // The checking move V -> W is the last move of the position before the evasion.
    const TMove checking = p.m_pParent != nullptr ? p.m_pParent->m_lastMove : MakeMove(255, 255, 0);
    const uint8_t v = checking.from, w = checking.to;
    const auto skipped = [&](const TMove& reply) {
        return (reply.from == w && reply.to == v)
               || (reply.from != reply.to && p.m_board[reply.from] == BP && p.m_board[reply.to] == EMPTY
                   && FileOf(reply.from) == FileOf(reply.to));
    };
    // The visitor answers false at an escape; a reply after which White can no longer mate is one.
    const auto answered = [&](TChessboard& after, const TMove& reply) {
        const bool capture = reply.from != reply.to && (p.m_board[reply.to] & WHITE) != 0;
        const bool pendulum = IsPendulumMove(p, reply, squares);
        const bool leaves = pendulum && reply.to != squares->m_byFirst && reply.to != squares->m_byPendulum;
        if (reply.PromotionKind() != 0 && !CanWhiteCaptureOnSquare(after, FileOf(reply.to), RankOf(reply.to)))
            return false;
        if (PassesQuickMateTest(after, leaves))
            return true;
        if (capture || reply.from != w) {
            if (!pendulum || capture)
                return false;
            const bool promotes = HasAvailableWhitePromotion(after);
            if (leaves)
                return promotes;
            return promotes || HasCheckLeavingOneReply(after, w, v);
        }
        // A quiet move of the checking piece to s.
        const uint8_t s = reply.to;
        if (after.m_chWhiteKingChecker >= 0 && !CanWhiteCaptureOnSquare(after, FileOf(s), RankOf(s)))
            return false;
        // Not yet complete: the search context keeps no sea-snake reserve count, which reads as 0, so the move
        // escapes unless a White check leaves Black only the move back; the tracked forcing mate is not asked.
        return HasCheckLeavingOneReply(after, s, v);
    };
    return WalkBlackReplyListExcept(p, replies, count, skipped, answered).m_end != TReplyWalk::Complete;
}

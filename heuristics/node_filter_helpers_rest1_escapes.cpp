// Black's escapes after White's evasion of a check that did not take the checking piece.
#include "heuristics/node_filter_helpers.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/tracked_mate_searches.h"
#include "register/position_analysis_cache.h"
#include "search/quicker_mate.h"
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
    if (count == 0)
        return false;
    // The checking move V -> W is the last move of the position before the evasion.
    const TMove checking = p.m_pParent != nullptr ? p.m_pParent->m_lastMove : MakeMove(255, 255, 0);
    const uint8_t v = checking.from, w = checking.to;
    for (int i = 0; i < count; ++i) {
        const TMove reply = replies[i];
        if (reply.from == w && reply.to == v)
            continue;
        if (reply.from != reply.to && p.m_board[reply.from] == BP && p.m_board[reply.to] == EMPTY
            && FileOf(reply.from) == FileOf(reply.to))
            continue;
        const bool capture = reply.from != reply.to && (p.m_board[reply.to] & WHITE) != 0;
        const bool pendulum = IsPendulumMove(p, reply, squares);
        const bool leaves = pendulum && reply.to != squares->m_byFirst && reply.to != squares->m_byPendulum;
        TChessboard& after = CopyToChildSlot(p);
        TMove made = reply;
        const uint8_t result = after.MakeBlackMove(&made, false);
        if (result == 0)
            continue;
        if (result == 255)
            return true;
        if (reply.PromotionKind() != 0 && !CanWhiteCaptureOnSquare(after, FileOf(reply.to), RankOf(reply.to)))
            return true;
        if (PassesQuickMateTest(after, leaves))
            continue;
        if (capture || reply.from != w) {
            if (!pendulum || capture)
                return true;
            const bool promotes = HasAvailableWhitePromotion(after);
            if (leaves) {
                if (!promotes)
                    return true;
                continue;
            }
            if (promotes || HasCheckLeavingOneReply(after, w, v))
                continue;
            return true;
        }
        // A quiet move of the checking piece to s.
        const uint8_t s = reply.to;
        if (after.m_chWhiteKingChecker >= 0 && !CanWhiteCaptureOnSquare(after, FileOf(s), RankOf(s)))
            return true;
        if (HasCheckLeavingOneReply(after, s, v))
            continue;
        // Not yet complete: the search context keeps no sea-snake reserve count, which reads as 0, so the move
        // escapes before the tracked forcing mate would be asked.
        return true;
    }
    return false;
}

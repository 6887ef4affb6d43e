// Black's escapes after White's evasion of a check that did not take the checking piece.
#include "heuristics/node_filter_helpers.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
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
            if (promotes)
                continue;
            // Not yet complete: White's winning checking move after the swing (with the checking move's squares)
            // is not built; no such move is known, so the swing escapes.
            return true;
        }
        // A quiet move of the checking piece. Not yet complete: White's winning checking move, the sea-snake reserve
        // count of the search context and the tracked forcing mate are not built; the move is taken as an escape.
        return true;
    }
    return false;
}

// White's check that drives the Black king back.
#include "search/king_back_check.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/reply_tests.h"
#include "search/search_support.h"

uint8_t FindCheckForcingKingBack(TChessboard& position, TMove* moves)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr || p.m_wPliesLeft < 2)
        return 0;
    // The caller's live positions in the two slots below are written back on every return.
    TChessboard probe = p;
    --probe.m_wPliesLeft;
    TChessboard* const slots[2] = {ChildSlot(p), ChildSlot(probe)};
    const TChessboard saved[2] = {*slots[0], *slots[1]};
    const uint8_t origin = p.m_lastMove.from, destination = p.m_lastMove.to;
    const bool seaSnake = (p.m_dwSpecialHeuristics & SH_SEASNAKE) != 0;
    TMove checks[MOVE_BUFFER_SIZE];
    const uint8_t count = p.GenerateWhiteCheckingMoves(checks);
    uint8_t found = 0;
    for (int i = 0; i < count && found == 0; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = checks[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        TMove replies[MOVE_BUFFER_SIZE];
        const int n = GenerateBlackReplyList(child, replies);
        bool forced = true;
        for (int r = 0; r < n && forced; ++r) {
            TChessboard& reply = CopyToChildSlot(child);
            TMove rm = replies[r];
            const uint8_t made = reply.MakeBlackMove(&rm, false);
            if (made == 0)
                continue;
            if ((made & 0x80) != 0 || replies[r].to != origin)
                forced = false;
            else if (replies[r].from == destination)
                forced = !IsLineRepetition(reply);
            else
                forced = reply.m_wPliesLeft != 1
                         && !(seaSnake ? HasBlackOfficerMoveAvoidingShortMate(reply) : HasBlackOfficerMoveAvoidingMateInOne(reply));
        }
        if (forced) {
            moves[0] = checks[i];
            found = 1;
        }
    }
    *slots[0] = saved[0];
    *slots[1] = saved[1];
    return found;
}

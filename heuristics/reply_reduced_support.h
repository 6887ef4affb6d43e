// Small helpers shared by the files of the reduced reply ordering.
#pragma once

#include <cstdint>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_scoring.h"

namespace reduced_reply {

using board_lines::KingDistance;

// The ordinal of a piece code's kind, a bishop or knight counting 3 when B holds no queen and no rook of either
// colour.
inline int OrdinalWithoutPawnRule(const TChessboard& b, uint8_t code)
{
    const int ordinal = ReplyPieceOrdinal(code);
    if (ordinal != 2)
        return ordinal;
    const uint8_t* c = b.m_byPieceCount;
    return c[PC_WHITE_QUEENS] + c[PC_BLACK_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_BLACK_ROOKS] == 0 ? 3 : 2;
}

// What a new Black queen weighs against White: a queen promotion, and a reply that stops White's promotion (as if
// Black had gained a queen).
inline void ScoreBlackQueenGain(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    const int officers = s.m_call.m_byWhiteOfficers;
    r.m_shPoints -= 4;
    if ((b.m_shSetupFlags & 0x2) || officers <= 1)
        r.m_shPoints -= 2;
    if (b.m_wPliesLeft >= 19)
        r.m_shAdjustment -= 2;
    if (b.m_dwSpecialHeuristics & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) {
        r.m_shPoints -= 1;
        if (officers <= 2)
            r.m_shPoints -= 2;
    }
    if (b.m_dwSpecialHeuristics & SH_SAVEQUEENROOK)
        r.m_shPoints -= 7;
}

} // namespace reduced_reply

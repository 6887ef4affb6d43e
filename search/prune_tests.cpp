#include "search/prune_tests.h"

#include "core/board_lines.h"
#include "core/special_heuristics.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

constexpr uint32_t PRUNING_HEURISTICS = SH_SWEEPINGWHITEROOK | SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL |
                                        SH_DONTLETFIGUREUNBLOCK | SH_DONTLETPROMOTEDQUEENMOVE |
                                        SH_ASSERTBLACKKINGSURROUNDED | SH_DONTLETPROMOTEDFIGUREMOVE;

constexpr uint16_t SF_WHITE_OFFICER_LOST = 0x2000; // Black took a White officer under SH_DONTLOSEANYFIGURES

bool OnDiagonalWith(uint8_t square, int file, int rank)
{
    const int df = FileOf(square) - file, dr = RankOf(square) - rank;
    return df != 0 && (df == dr || df == -dr);
}

bool IsOfficerCode(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_QUEEN || kind == KIND_ROOK || kind == KIND_BISHOP || kind == KIND_KNIGHT;
}

} // namespace

bool IsWhiteMovePruned(TChessboard& after, uint8_t pass)
{
    const uint32_t mask = after.m_dwSpecialHeuristics;
    if (pass != PASS_HEURISTIC || !(mask & PRUNING_HEURISTICS) || after.m_pParent == nullptr)
        return false;
    const TChessboard& node = *after.m_pParent;
    const TMove& move = after.m_lastMove;

    // Not yet complete: P1 (SH_SWEEPINGWHITEROOK) and P2 (SH_ASSERTBLACKKINGSURROUNDED) rest on the flight-square
    // and capture predicates of the position-predicate subsystems; until they exist these tests prune nothing
    // and switch nothing off, so the moves are searched.

    // P3: a White bishop that leaves a diagonal through the Black king, in the edge pass.
    if ((mask & SH_KEEPKINGONTHEEDGE) && (mask & SH_DONTLEAVEMAINDIAGONAL) && StateOf(after).m_bEdgePass != 0 &&
        (node.m_board[move.from] & KIND_MASK) == KIND_BISHOP) {
        const int kf = after.m_byBlackKingFile, kr = after.m_byBlackKingRank;
        if (OnDiagonalWith(move.from, kf, kr) && !OnDiagonalWith(move.to, kf, kr))
            return true;
    }

    // P4: after a Black reply that carries the reply ordering's mark.
    if (node.m_pParent != nullptr && (node.m_lastMove.kind & 0x80)) {
        // Not yet complete: P4.1 (the figure list and the promoted-piece tests) comes with those heuristics.
        if (mask & SH_DONTLOSEANYFIGURES) {
            const TMove& reply = node.m_lastMove;
            const uint8_t taken = node.m_pParent->m_board[reply.to];
            if (reply.from != reply.to && (taken & WHITE) && IsOfficerCode(taken))
                after.m_wStateFlags |= SF_WHITE_OFFICER_LOST;
        }
    }
    return false;
}

// Small pieces shared by the cut test's edge steps (the edge and the extended edge).
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "search/leaf_mate_tests.h"

namespace edge_steps {

inline int Officers(const uint8_t* c, bool white)
{
    return white ? c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS]
                 : c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS];
}

inline int EdgeDistanceOf(int file, int rank) { return std::min(EdgeDistance[file], EdgeDistance[rank]); }

// The piece White's last move (the move that produced the parent) took; EMPTY for none.
inline uint8_t WhiteTook(const TChessboard& position)
{
    const TChessboard* parent = position.m_pParent;
    if (parent == nullptr || parent->m_pParent == nullptr)
        return EMPTY;
    const TMove& m = parent->m_lastMove;
    if (m.from == m.to || m.to > 63)
        return EMPTY;
    return parent->m_pParent->m_board[m.to];
}

// The probe on the position, or with more plies left on a working copy in the next slot cut to `depth` plies;
// with one ply left the mate in one.
template <bool (*Probe)(TChessboard&)>
bool ProbeAtDepth(TChessboard& position, int depth)
{
    if (position.m_wPliesLeft <= 1)
        return position.m_wPliesLeft == 1 && HasWhiteMateInOne(position);
    if (position.m_wPliesLeft <= depth || position.m_pSearchContext == nullptr)
        return Probe(position);
    TChessboard* copy = ChildSlot(position);
    *copy = position;
    copy->m_wPliesLeft = static_cast<uint16_t>(depth);
    return Probe(*copy);
}

// Not yet complete: the minor-piece count of the pieces bearing on the Black king belongs to the king-zone
// family; until it comes it answers "enough" (2), so no position is cut on its account.
inline uint8_t CountWhiteMinorPiecesBearingOnBlackKing(const TChessboard&) { return 2; }

} // namespace edge_steps

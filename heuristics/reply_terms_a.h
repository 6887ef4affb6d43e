// Shared pieces of the first four score-term groups of the Black-reply ordering (checks and pins, special
// heuristics, captures and promotions, Black king moves). Internal to those groups.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "heuristics/reply_scoring.h"

namespace reply_terms_a {

// The piece ordinal of a code's kind, with the lone-minor rule: a bishop or knight counts 3 when B holds no White
// queen or rook and no Black rook or queen; withPawn also needs that no promoting Black pawn was found.
int LoneMinorOrdinal(const TReplyScoring& s, uint8_t code, bool withPawn);

// The Black king's edge distance recorded in a position's state flags (0 on the edge).
inline int BlackKingEdgeDistance(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3; }

inline bool IsEdgeSquare(uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    return f == 0 || f == 7 || r == 0 || r == 7;
}
inline bool IsCornerSquare(uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    return (f == 0 || f == 7) && (r == 0 || r == 7);
}

} // namespace reply_terms_a

// Tests of the reply ordering that its set-up and its other score terms build. Until they are there these forms
// stand in for them; each says what it answers in the meantime.
namespace reply_pending {

// Not yet complete: the SH_DONTLETFIGUREUNBLOCK tests of the ordering's set-up (the weight of freeing a candidate
// figure near the root, a freed figure reaching an active line). Until they are built they add nothing (0, false).
uint8_t GetEarlyFigureUnblockWeight(const TChessboard& position, uint8_t from, uint8_t to);
bool DoesFigureGainActiveLine(const TChessboard& position, TMove move);

} // namespace reply_pending

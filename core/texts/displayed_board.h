// Chess questions about a position outside the search (the displayed board, moves typed or read as text,
// variant lines): is a move legal, is the side to move mated and how well, is it in check. Answered with the
// engine's own generators and make-move routines, so that the board accepts exactly the moves the engine makes.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/search_context.h"

// The record into which a trial move of the position is made: the next slot of its stack (ChildSlot), or the
// caller's scratch record when the position has no search context. Its old contents are scratch.
inline TChessboard* TrialChildSlot(const TChessboard& position, TChessboard& scratch)
{
    return position.m_pSearchContext != nullptr ? ChildSlot(position) : &scratch;
}

// The piece on the from square belongs to the side to move, the move is among that piece's generated moves
// (same squares and promotion kind) and the board-form make-move routine of the side accepts it (a Black move
// after which White can no longer mate counts as legal). The position is not changed.
bool IsLegalMove(TChessboard& position, TMove move);

// 0 the side to move is not mated (stalemate included); 1 it is mated; with withQuality and Black mated,
// 1 + GetMateQuality (1, 2 or 3: mate, model mate, ideal mate). White counts as mated when the search form of
// White's make-move routine refuses every evasion.
uint8_t IsMate(TChessboard& position, bool withQuality);

// Black is mated: 2 when every White piece takes part (attacks a square of the king's field, each field square
// attacked at most once, or pins a Black piece whose pin is essential), 0 when a field square is attacked twice,
// otherwise 1. Pieces and the king are lifted and restored in place.
uint8_t GetMateQuality(TChessboard& position);

// The square of the Black piece that the White line piece on `square` pins against the Black king, or 0.
uint8_t GetPinnedBlackPiece(const TChessboard& position, uint8_t square);

// For the side to move: 0 not in check, 1 in check, 2 double check.
uint8_t GetCheckKind(const TChessboard& position);

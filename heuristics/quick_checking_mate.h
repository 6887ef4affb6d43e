// The quick checking-mate detector of the short mate probes: does White, to move, mate in one, or in two through
// a forcing first move (a check by castling, en passant or promotion after which every Black reply allows a mate
// in one; a capture opening a line to the Black king with the same property; such a capture as an evasion)?
// Only checking moves of each White piece, the evasions in check and the line-opening captures are tried, each
// on the next slot of the search context (false without one).
#pragma once

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

bool HasWhiteQuickCheckingMate(TChessboard& position);
// The try operations: the move is allowed, checks, and Black has no legal answer (TryMoveAndTestMate), or, with
// more than one ply left, every Black reply allows a mate in one (TryMoveAndTestShortMate).
bool TryMoveAndTestMate(TChessboard& position, TMove move);
bool TryMoveAndTestShortMate(TChessboard& position, TMove move);

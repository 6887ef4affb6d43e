// Moves as text become positions: one move in long or short notation (MakeMove), a numbered line of moves that
// is undone when one of them fails (PlayMoveList), a typed long-notation move checked with detailed messages
// (ParseCheckedMove); plus the initial array, a plausibility test of a stored move and two helpers of the
// displayed chain of positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/move_text.h"

// Told of every move MakeMove plays: the 32-bit move and the problem id (CURRENT_PROBLEM, core/problem/move_history.h).
using TMoveCallback = void (*)(uint32_t move, uint32_t problemId);

// The from square of the piece of that code (a bare kind takes the colour of the side to move) that can move to
// the target: king at once; pawns by push, double step, capture and en passant; line pieces as the first piece
// on a ray from the target; knights a jump away. Several candidates are narrowed by the disambiguation character
// (' ' none, a file letter or a rank digit). Throws std::string "Error in FindPosFrom()" for an unknown kind, an
// impossible pawn move, and zero or several candidates.
uint8_t FindPosFrom(const TChessboard& position, uint8_t code, uint8_t target, char disambiguation);

// Short notation ("e4", "exd5", "ed", "Nbd2", "e8Q+") rewritten into long notation ("e2-e4", "Ng1-f3"); nothing
// for a text already in long notation or whose target is off the board. Lets the std::string exceptions of
// FindPosFrom and PieceLetterToKind through.
std::optional<std::string> ShortToLongNotation(const TChessboard& position, const std::string& text);

// Plays one move ("Ng1-f3", "e7-e8Q", "0-0", or short notation) for the side to move into the next slot of the
// position's stack and returns that position; null when the text is no legal move, the make-move routine refuses
// it (Black's 255 included), no plies are left or the position has no search context. Never throws. The callback
// (may be null) is told of the move played, with CURRENT_PROBLEM.
TChessboard* MakeMove(TChessboard& position, const std::string& text, TMoveCallback callback);

// Plays a line such as "1. e4 e5 2. Nf3 Nc6" (move numbers optional; tokens of at most 15 characters) and
// returns the position after its last move. When a move fails: null, with the move history and every stack
// slot the line wrote put back as they were.
TChessboard* PlayMoveList(TChessboard& position, const std::string& text);

// Checks a typed move in long notation for the side to move and fills `move`; throws ChessException
// "Empty string", "Improper move description", "Short notation not supported." or "Illegal move" (and the
// exceptions of String2Move). The move is tried on the next stack slot when plies are left; the position is not
// changed. `move` may be partly filled when it throws.
TMove& ParseCheckedMove(TChessboard& position, TMove& move, const std::string& text);

// Quick test that a stored move fits the position: squares on the board, a piece of the side to move of the kind
// its text names on the from square, no own piece on the target, no pin broken, a clear path for a line move.
// A text whose first character is no piece letter lets the std::string of PieceLetterToKind through.
bool IsStoredMovePlausible(const TChessboard& position, const TMoveWithText& entry);

// Writes the initial array onto ranks 1, 2, 7 and 8, both kings' squares and checker fields; every other field
// and ranks 3 to 6 are left as they were.
void SetStartPosition(TChessboard& position);

// The number of positions in the displayed chain (core/problem/move_history.h), from the displayed position to the root.
uint16_t CountDisplayedPositions();

// The special-heuristics mask to show for a position: its own, or, while its context is inside a quicker-mate
// search, that of the first position two, four or six plies up whose context is not.
uint32_t GetDisplayedHeuristicsMask(const TChessboard& position);

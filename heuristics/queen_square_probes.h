// The depth probes along the first-queen-square line: whether White wins within N moves after the queen's first
// square is known, with the move ordering and reply tests tuned to that pattern. The line's squares and the probe's
// found move travel in a record of the caller (the node filter keeps them). Moves are played on the position's
// search context stack; the position is left as it was.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

struct TQueenSquareLine {
    int8_t m_chFirstQueen = -1;  // the White queen's square after White's first move; negative: not set
    int8_t m_chPawnAttacker = 0; // the lone undefended Black pawn attacking that square; below 1: none
    TMove m_probeMove{};         // White's first move of a won probe
};

// Makes White's moves on the next slot and scores them: 127 refused, -128 mate, -64 a capture of a Black rook that
// leaves the White queen safe, -32 a double check or a queen check Black cannot answer by taking the queen; other
// moves keep their score. Sorts ascending and returns the number of legal moves.
uint8_t OrderQueenSquareProbeMoves(TChessboard& position, TMove* moves, uint8_t count);
// After White's move onto the first-queen square (Black not in check): every Black reply loses (White then mates
// quickly, or takes Black's lone rook safely); a pawn reply onto that square or one that ends White's chances does
// not. False when Black has no legal reply.
bool DoesQueenSquareMoveWin(TChessboard& position, const TQueenSquareLine& line);
// White to move: White wins within `moves` White moves; on true the probe forms write White's first move into the
// line record. False at once when the first-queen square is not set or a command is pending for the thread. The A
// forms use the reply tests without the pawn-attacker rule; the Extended form lengthens the search by two plies
// after moves that keep the pattern.
bool QueenSquareDepthProbeA(TChessboard& position, uint16_t moves, TQueenSquareLine& line);
bool QueenSquareDepthProbeB(TChessboard& position, uint16_t moves, TQueenSquareLine& line);
bool QueenSquareDepthProbeAExtended(TChessboard& position, uint16_t moves, TQueenSquareLine& line);
bool QueenSquareDepthProbeAStep(TChessboard& position, uint16_t moves, TQueenSquareLine& line);
bool QueenSquareDepthProbeBStep(TChessboard& position, uint16_t moves, TQueenSquareLine& line);

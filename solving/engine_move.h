// The engine of games against the program (problems of kind 4): one move ahead, each move scored by material,
// by the best capture sequence the opponent then has and, in the first moves of the game, by control of the
// centre and by keeping the heavy pieces back.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Thread routine: finds and plays the engine's move for the displayed position (either side to move).
void EngineMoveThreadProc();

// Appends the engine's move for the position (nothing when the side to move has no legal move). The position must
// have a search context; its solve kind is set to 2.
void FindEngineMove(TChessboard& position, TMoveList& moves);
// The displayed position of the current problem.
void FindEngineMove(TMoveList& moves);

// The score of the position after a move of the side that made it.
int32_t EvaluateEngineMove(TChessboard& after, const TMove& move);
// The side to move's best gain by captures (never negative).
int32_t BestWhiteCaptureGain(TChessboard& position);
int32_t BestBlackCaptureGain(TChessboard& position);
// Every piece of the colour (WHITE or BLACK) is safe: unattacked, or attacked by nothing cheaper and by no more
// attackers than it has defenders.
bool AreAllPiecesSafe(const TChessboard& position, uint8_t colour);
// Attackers of the square of one colour, less those pinned and those standing behind a pinned one.
int EffectiveAttackerCount(const TChessboard& position, uint8_t square, uint8_t colour);
// Value of a piece code: king 10, queen 9, rook 5, bishop and knight 3, pawn 1, empty 0.
int EnginePieceValue(uint8_t code);

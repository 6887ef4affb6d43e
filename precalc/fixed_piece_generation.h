// The generation of a fixed-piece type (global_register.h explains the index): White to move only, one level per
// mate length in moves. Fixed pieces never move; a move onto a fixed square is tried only for a capturable one.
#pragma once

#include <cstdint>
#include <functional>

#include "core/rules/chessboard.h"

class TGlobalRegister;

// A Black attacker of the square (not pinned, not screened, as the attacker list marks them) stands on the set.
bool IsAttackedFromSquareSet(const TChessboard& position, uint8_t square, const TSquareList64& set);

// White to move, 2n - 1 plies left, the position on a search context's stack: White mates in at most n moves.
// Successors of the register's own material read its data (values of earlier levels); others the plain data of
// the collection. Throws the "no register" text for a successor of other material without data.
bool FindFixedPieceMate(TChessboard& position, const TGlobalRegister& own, int n, const TSquareList64& capturable);

// Progress: level in moves, percent done.
using TFixedPieceProgress = std::function<void(int level, double percent)>;

// Generates the data of the register's fixed-piece type into its ".precalc" file (written through a temporary
// name after every level, then its ".lz4" copy): 1 complete, 0 failed (the message shown). A file already there
// is read first and the generation goes on from the level after its longest mate; a file that cannot be read
// whole fails. Levels up to the longest mate of the material reached by captures run even when one finds nothing.
uint8_t GenerateFixedPiecePrecalcData(TGlobalRegister& reg, const TSquareList64& capturable,
                                      const TFixedPieceProgress& progress = {});

// The edge step's check probes: White's safe checks, and a unique safe check that leaves Black at most one
// defence. Moves are tried on the context's next stack slot; the position is unchanged afterwards.
#pragma once

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// White to move: the checking moves (generation order, legal ones only) after which Black cannot take the checking
// piece (in double check only the king could, so only the king's capture of the moved piece counts). The moves go
// to out in order; the count stops at 2.
int ListSafeWhiteChecks(TChessboard& position, TMove* out);

// White to move: White has exactly one safe check, and after it Black's defences (flights of the lifted king,
// that are not squares a White piece stood on before the check, plus interpositions on a single line check) number
// at most one. The check is written to *move.
bool FindWhiteCheckLeavingOneDefence(TChessboard& position, TMove* move);

// White to move, Black's last move from u to v: the first White check (generation order) after which every legal
// Black reply is either the step back from v to u that repeats no earlier position of the line, or a move onto u
// with more than one ply left after which no Black officer move escapes White's mate (the short mate under the
// sea snake, else the mate in one). A reply after which White can no longer mate fails the check. The check goes
// to out[0]; the answer is 1, or 0 when no check qualifies.
int FindWhiteCheckForcingRepetition(TChessboard& position, TMove* out);

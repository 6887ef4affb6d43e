// Board edits and tests of the king-march analysis's trial of a Black bishop's squares: the White king stepping out
// of the bishop's way, and a White capture that wins outright.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// The White king, next to (file, rank), steps to a neighbour two squares or more from it that is empty and that
// Black does not attack; a step after which Black has no dangerous check is taken at once, otherwise the first
// such step (file step -1 first, rank step -1 first). True when the king was already two squares away or has
// stepped; false when no neighbour qualifies. Edits the position in place (board and king square; the Black
// king's checker field when the step is taken at once).
bool MoveWhiteKingAwayFromSquare(TChessboard& position, int file, int rank);
// The same for a White king standing on (file, rank): any neighbour other than the square qualifies.
bool MoveWhiteKingOffSquare(TChessboard& position, int file, int rank);
// White to move: a capture after which the capturing piece cannot simply be taken and every Black reply allows a
// mate within 7 plies; stored as the context's mating move.
bool FindWhiteCaptureForcingMateInFour(TChessboard& position);
// Black to move: Black has a legal reply and after each White mates within 7 plies (a 255 reply: false); with no
// reply, true only when Black is in check.
bool DoAllBlackRepliesAllowMateInFour(TChessboard& position);

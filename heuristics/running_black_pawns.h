// Whether a Black pawn runs to promotion: the node filter's lists of running Black pawns rest on this test.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// The Black pawn on (file, rank): 0 stopped; 1 nothing stops it; 254 White can win it; 255 White's attempt to
// stop it is doubtful. `marked` (when given) is set to 1 when the pawn is stopped only by an undefended White
// officer in its way while White is short of material; it is never cleared.
uint8_t TestRunningBlackPawn(TChessboard& position, int file, int rank, uint8_t* marked);
// The first White piece other than the king that attacks (file, rank): pawns, knights, diagonal pieces, straight
// pieces. The square goes to `out`, plus 64 when the piece is pinned to its king off the line to the target.
bool FindWhiteAttackerOfSquare(const TChessboard& position, int file, int rank, uint8_t& out);

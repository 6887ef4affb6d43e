// Chess tests of the node filter and the root preparation: counts and tests of the fight around the Black king.
// They read the position; a test that lifts a piece puts it back before it answers.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// ---- The Black king's neighbourhood (the squares at king distance 1) and zone (distance 1 or 2) ------------------
// Black pieces other than pawns next to the Black king.
uint8_t CountBlackKingGuards(const TChessboard& position);
// Any Black piece, pawns included, next to the Black king.
bool HasBlackPieceNextToKing(const TChessboard& position);
// Over the neighbourhood: the legal White attackers (king first, x-rays counted), and the White attackers with
// the pin marks.
uint8_t CountWhiteAttacksNearBlackKing(const TChessboard& position);
uint8_t CountWhiteAttackersNearBlackKing(const TChessboard& position);
// Over the zone: the legal Black defenders, and the legal White attackers.
uint8_t CountBlackDefenceOfKingZone(const TChessboard& position);
uint8_t CountWhiteAttackOnKingZone(const TChessboard& position);
// Every square next to both squares has a White attacker (true when there is no such square).
bool AreCommonNeighboursAttackedByWhite(const TChessboard& position, int file1, int rank1, int file2, int rank2);
// A Black pawn next to the Black king on a key square of SH_KEYSQUARE.
bool HasKeyBlackPawnNextToKing(TChessboard& position);
// Along the Black king's edge (by its edge side): the square lies more than one (two) steps from the king; 255
// when the king stands at no edge.
uint8_t IsBeyondOneAlongEdge(const TChessboard& position, uint8_t square);
uint8_t IsBeyondTwoAlongEdge(const TChessboard& position, uint8_t square);
// A White piece other than the king attacks the square.
bool IsSquareHeldByWhite(const TChessboard& position, int file, int rank);
// The box of files first..last and ranks 0..lastRank has a square no Black piece but the king attacks and White
// holds (by two attackers, one unpinned, next to the Black king; else by its king or another piece).
bool HasControlledSquareInBox(const TChessboard& position, int firstFile, int unused, int lastFile, int lastRank);
// The same with the piece on the square lifted.
bool HasControlledSquareInBoxWithout(TChessboard& position, int firstFile, int unused, int lastFile, int lastRank,
                                     uint8_t square);
// White attacks a square of the box with the square emptied.
bool IsBoxAttackedByWhiteWithout(TChessboard& position, int firstFile, int unused, int lastFile, int lastRank,
                                 uint8_t square);

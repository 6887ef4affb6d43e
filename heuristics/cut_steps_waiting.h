// Routines of the cut test's short mate probes that the steps call and that are not built yet: each has an
// honest stand-in in cut_steps_waiting.cpp that never finds a mate.
#pragma once

#include "core/rules/chessboard.h"

// Tests of the Black king's surroundings that the flight counts ask (cut_steps_surroundings.cpp). The corner
// cluster: a corner among the flights and two near-corner edge flights, or one with another edge flight next to
// it. Hold: a White rook or queen on the line at the king's rank (file), or first piece on it either way. The edge-half count from a
// square: free neighbours with the king lifted, less half the edge ones. The second ring counts stop at 3. The
// queen's reach: in one move the queen (on `queen`) comes to see (file, rank) along that rank (file): through
// exactly one piece when already on the line, else by a straight or diagonal move onto it that Black cannot take.
bool HasCornerFlightCluster(const uint8_t* flights, int count);
bool DoesWhiteRookOrQueenHoldFile(const TChessboard& position, int file);
bool DoesWhiteRookOrQueenHoldRank(const TChessboard& position, int rank);
bool CanWhiteQueenReachFileNextToBlackKing(const TChessboard& position, int file, int rank, uint8_t queen);
bool CanWhiteQueenReachRankNextToBlackKing(const TChessboard& position, int file, int rank, uint8_t queen);
bool CanBlackOfficerReachBlackKingZone(const TChessboard& position);
bool CanWhiteRookOrQueenReachBlackKingLine(const TChessboard& position);
bool HasQueenDoubleAttackNextTo(const TChessboard& position, uint8_t square);
bool HasWhiteRookOrQueenContactWithBlackKing(const TChessboard& position);
uint8_t CountBlackKingSecondRingSquaresCapped(const TChessboard& position);
uint8_t CountBlackKingFlightsFromEdgeHalf(const TChessboard& position, int file, int rank);

// Some legal White capture on the last move's square leaves every Black reply known mated by the registers.
bool CanWhiteRecaptureIntoKnownMate(TChessboard& position);
// The temporary register holds a mate for the position under its heuristics key.
bool IsMateStoredInTemporaryRegister(TChessboard& position);
// FindForcedMate sub-search of the loss step: 1 a mate, 0 no mate, 255 undecided.
uint8_t FindMateFFMForLoss(TChessboard& position, int start);

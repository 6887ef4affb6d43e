// Building blocks of the Black king's flight counts under SH_ASSERTBLACKKINGSURROUNDED: corner pockets, lines
// swept by a White rook or queen, Black officers guarding the king's neighbours, the second ring, edge flights
// counting half, and the queen moves that would sweep a line. Pure tests: a lifted Black king is put back.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// The listed squares hold a corner and one or more squares next to a corner along the edge (two of them, or one
// with another listed edge square beside it).
bool IsCornerFlightPattern(const uint8_t* squares, int count);
// A White rook or queen on the file (rank) at the Black king's rank (file), or the first piece met from there
// upward and then downward (rightward, then leftward) is one.
bool IsFileSeenByWhiteRookOrQueen(const TChessboard& position, int file);
bool IsRankSeenByWhiteRookOrQueen(const TChessboard& position, int rank);
// A Black piece other than a pawn legally guards a free square next to the Black king.
bool IsBlackKingNeighbourGuardedByBlackOfficer(const TChessboard& position);
// The legal Black guards other than pawns of the squares next to the Black king, summed.
uint8_t CountBlackOfficerGuardsAroundBlackKing(const TChessboard& position);
// The squares two steps from the Black king without a Black piece that White does not attack, at most 3.
uint8_t CountBlackKingSecondRingFreeSquares(const TChessboard& position);
// With the Black king lifted: the free unattacked neighbours of the square, those on the edge counting half.
uint8_t CountFlightsFromSquareEdgeHalf(TChessboard& position, int file, int rank);
// A White rook or queen controls the Black king's line, or the line beside it through the king's rank (file).
bool DoesWhiteRookOrQueenCutOffBlackKing(TChessboard& position);
// The White queen on queenSquare can come to bear on the target along its rank (file) in one move.
bool CanWhiteQueenReachRankSquare(const TChessboard& position, int targetFile, int targetRank, uint8_t queenSquare);
bool CanWhiteQueenReachFileSquare(const TChessboard& position, int targetFile, int targetRank, uint8_t queenSquare);

// The White king's heuristics over king routes: a king move that forces a quick mate, how far the Black king has to
// walk to its pawns, and how many bishop moves a Black bishop needs back to its king.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// White to move: a step of the White king off the first rank after which every Black reply allows a quick mate
// (SH_SEASNAKE is off for the test; the mask is put back on every way out).
bool HasWhiteKingMoveForcingQuickMate(TChessboard& position);

// Only when White has at most one officer (lifted for the test) and Black none: the Black king's routes to the
// Black pawns on the listed squares. 1 when some pawn cannot be reached or none is listed; 255 when the routes are
// long (average above 5, or above 4 with the longest above 7); else 0. With an officer too many: 0.
uint8_t RateBlackKingDistanceToPawns(const TChessboard& position, const TSquareList& squares);
// The same, the routes written into the buffer (64 bytes) as they are measured.
uint8_t RateBlackKingDistanceToPawnsWithRoute(const TChessboard& position, const TSquareList& squares,
                                              uint8_t* route);
// After the Black king's move `step` (from, to), with the White king two squares from the target: 1 when a White
// king step onto a square next to both, not attacked by Black, gives a non-zero rating with the Black king back on
// its from-square; else 0.
uint8_t RateBlackKingDistanceAfterKingStep(const TChessboard& position, const TSquareList& squares, const TMove& step);
// The fewest bishop moves from a square next to the Black king (of the bishop's colour, no Black piece on it) to the
// bishop's square, the White queen lifted; 255 when none.
uint8_t GetBishopDistanceFromBlackKingZone(const TChessboard& position, uint8_t bishopSquare, uint8_t queenSquare);

// A White king route from one square to another over squares Black does not attack (the excluded squares never
// entered): true when one exists; the route (start first, target last) is copied into route (64 bytes) when given.
bool FindWhiteKingRouteToSquare(TChessboard& position, uint8_t from, uint8_t to, uint8_t* route,
                                const TSquareList64* excluded);

// The root preparation of a solve pass: White's candidates at the root are tried once each, scored (lower is more
// promising) and either returned in score order (the ordered path) or handed to the node candidate filter (the
// filter path); the gates that choose between the two; and the small square tests of the heuristics set-up.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// node: the root, White to move, with its search context; moves: count candidates, edited in place. *solved is
// set to the number of leading moves proven to be key moves (0 unless the filter path proved some). Returns the
// new count: 0 when White cannot win (a king and bishops of one square colour against a lone king) or when the
// heuristics choice was refused (the problem's stop flag then set and a stop posted for all threads).
int PrepareRootCandidates(TChessboard& node, int count, TMove* moves, int* solved);

// The root preparation calls active on this thread (raised on entry, lowered on every way out).
uint8_t GetRootPreparationDepth();

// ---- The choice of path ----

enum class TRootPath : uint8_t { Ordered, Filter };

// Material sums: 9 per queen, 5 per rook, 3 per bishop or knight, 1 per pawn.
int WhiteMaterial(const TChessboard& position);
int BlackMaterial(const TChessboard& position);

// Some White pawn on the 7th rank promotes onto a square where Black cannot take the new piece at once (in check
// only by taking a single checker on the 8th rank; a pawn pinned to its king does not count).
bool HasRootSafePromotion(TChessboard& position);

// The gates: fewer than 13 plies ordered; at most 5 men, SH_CAPTUREKNIGHT or SH_SWEEPINGWHITEROOK the filter;
// otherwise the material gate (White officers) or the pawn-ending gate, then the final gate. newSeaSnake: the
// preparation has just switched SH_SEASNAKE on.
TRootPath ChooseRootPath(TChessboard& node, bool newSeaSnake);
// The gates one by one (each may answer the next gate's path).
TRootPath RunPawnEndingGate(TChessboard& node, bool newSeaSnake);
TRootPath RunMaterialGate(TChessboard& node, bool newSeaSnake);
TRootPath RunFinalGate(TChessboard& node, bool newSeaSnake);

// ---- Set-up square filters and the pawn-race test ----

// The first Black pawn from a1 upward promotes within Black's moves left (a pawn on its starting rank saves one
// move by its double step): Black's moves are at least the moves it needs plus 1.
bool CanBlackPawnPromoteInTime(const TChessboard& position);
// The square is the Black king's or next to it, or it lies within one rank (file) of the king and the rank
// (file) toward the king is clear up to the square beside the king's field (a White rook on the square sees
// through), which holds no White pawn.
bool HasOpenLineToBlackKingZone(const TChessboard& position, uint8_t square);
// The squares of `in`, in order, that pass the test above / that hold a rook or a queen of either colour.
TSquareList& FilterSquaresWithOpenLine(const TChessboard& position, TSquareList& out, const TSquareList& in);
TSquareList& KeepRookOrQueenSquares(const uint8_t* board, TSquareList& out, const TSquareList& in);

// Installs the preparation as the root hook of the solve entry and the root drivers (done once at start-up).
void InstallRootPreparationHook();


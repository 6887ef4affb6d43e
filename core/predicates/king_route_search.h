// The king route search of the heuristics: the shortest route of single king steps between two squares over a map
// of usable squares, bounded by the moves White has left, with optional exit restrictions per square.
#pragma once

#include <cstdint>
#include <map>
#include <shared_mutex>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// One byte per square: 0 the king may not enter; 255 only once every Black pawn that attacks the square (one rank
// up, on a neighbouring file) stands on a square the route has already taken; any other value: usable.
using TKingSquareMap = uint8_t[64];
constexpr uint8_t KING_SQUARE_GUARDED_BY_PAWNS = 255;

// Squares the king may only leave for the listed squares. A square that is a key is also exempt from the rule that
// cuts long routes doubling back beside themselves. Several searching threads may read one map; its builder
// publishes entries under the exclusive side of the lock.
struct TKingExitMap {
    std::map<int8_t, TSquareList> m_exits;
    mutable std::shared_mutex m_lock;
};

// A stop is posted in the problem's command slot for the position's thread (or for all), confirmed under the
// slot's spin byte. False without a problem.
bool IsStopPostedForThread(const TChessboard& position);

// The route from (fromFile, fromRank) to (toFile, toRank); route[0..depth) hold the route so far and the from
// square is written at route[depth]. Returns the number of squares of the best route found (start and target
// counted) when it is shorter than bestLength (-1: none known yet), route[0..result) then holding it; otherwise
// bestLength unchanged. A fresh search (depth 0, bestLength -1) answers -1 when no route exists, 1 when from is
// the target. A route has at most plies left / 2 + 1 squares (more inside a quicker-mate search that withholds
// moves); from 12 squares on a route never runs beside one of its own earlier squares, unless that earlier square
// is a key of the exit map. A stop for the thread (or a postponement below its plies) answers -1; a pause is
// waited out.
int8_t FindKingPath(const TChessboard& position, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank,
                    const TKingSquareMap& squareMap, uint8_t* route, int8_t depth, const TKingExitMap* exitMap,
                    int8_t bestLength);

// ---- White moves onto a square, and the squares of a running Black pawn ----

// White to move: the White moves that end on the target (empty or a Black piece), pseudo-legal, written from
// out[0] (room for 32): knights, line pieces (the tracked squares when valid, else a scan from the target), pawns
// (promotions as queen, rook, bishop, knight; a double step; en passant), the king. In check only the moves that
// can deal with it: a single check allows moves onto the checker's square or onto its line, anything else (and
// a double check) only the king's step. Returns the count.
uint8_t GenerateWhiteMovesOntoSquare(const TChessboard& position, uint8_t target, TMove* out);
// No White man below (file, rank) on the file or its neighbours would stop a Black pawn for good: a White king or
// pawn anywhere in that band, or an entombed White officer on the file (or beside it, attacking the file below),
// answers false. On the first rank: the White king is not next to the square.
bool IsFileBelowFreeOfFixedWhiteGuards(TChessboard& position, uint8_t file, uint8_t rank);
// The Black pawns on the second rank (found from a1 up to the first pawn above it) whose square below is empty or
// that can take a White piece diagonally below. No pin or check is looked at.
uint8_t CountBlackPawnsReadyToPromote(const uint8_t* board);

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

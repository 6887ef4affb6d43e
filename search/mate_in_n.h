// The mate-in-N search of the node candidate filter's trials: does White, to move, force mate within N moves
// (2N - 1 plies, and within the plies the position has left)? A self-contained recursive search with its own
// White candidate lists, its own reply loop, quicker-mate pre-tests and register stores of every mate it proves.
// 1 means mate; 0 means none was found (also when stopped or postponed): 0 never proves that no mate exists.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// Retry: the twin one FindForcedMate class higher, which the plain search runs once per failed reply when the
// node shows a checking loop.
template <bool Retry>
uint8_t SearchMateInNImpl(TChessboard& position, uint16_t n);

extern template uint8_t SearchMateInNImpl<false>(TChessboard&, uint16_t);
extern template uint8_t SearchMateInNImpl<true>(TChessboard&, uint16_t);

inline uint8_t SearchMateInN(TChessboard& position, uint16_t n) { return SearchMateInNImpl<false>(position, n); }
inline uint8_t SearchMateInNRetry(TChessboard& position, uint16_t n) { return SearchMateInNImpl<true>(position, n); }

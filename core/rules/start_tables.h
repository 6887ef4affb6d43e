// Tables built once: FEN letters of piece codes and the queen-check squares of the mate-in-one tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// 'K' 'Q' 'R' 'B' 'N' 'P' to the White codes, the lower-case letters to the Black codes, anything else 0.
extern const std::array<uint8_t, 256> FenLetterToPiece;
// Codes of 128 or more to the lower-case letter of their kind (code & 0x3f), the others to the upper-case letter;
// 'e' / 'E' for a code of no known kind.
extern const std::array<char, 256> PieceToFenLetter;

// Queen-check squares. QueenCheckSquareIndex[target][source] is 0xFFFF when the squares are equal or adjacent;
// otherwise the offset of the pair's entry in QueenCheckSquareLists, with QUEEN_CHECK_ALIGNED set when source and
// target share a rank, file or diagonal. An entry is a count byte and that many squares: those that a queen on the
// source reaches along its rays (pieces ignored) from which it stands on a line of the target. For an aligned pair
// the rays towards and away from the target are left out. Rays run with the file step -1, 0, +1 outer and the rank
// step -1, 0, +1 inner, squares near to far; the first square recorded on each ray has 64 added.
constexpr uint16_t QUEEN_CHECK_NONE = 0xFFFF;
constexpr uint16_t QUEEN_CHECK_ALIGNED = 0x8000;
constexpr uint8_t QUEEN_CHECK_FIRST_ON_RAY = 64;
constexpr size_t QUEEN_CHECK_SQUARE_LIST_SIZE = 25924;

extern const std::array<std::array<uint16_t, 64>, 64> QueenCheckSquareIndex;
extern const std::array<uint8_t, QUEEN_CHECK_SQUARE_LIST_SIZE> QueenCheckSquareLists;

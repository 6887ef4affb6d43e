// Building test positions from piece lists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/rules/chessboard.h"

// "e4" -> 28. Throws on a malformed name.
inline uint8_t Sq(const char* name)
{
    if (name == nullptr || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8' || name[2] != '\0')
        throw std::invalid_argument(std::string("bad square name: ") + (name ? name : "null"));
    return Square(name[0] - 'a', name[1] - '1');
}

// A root position without search context: the pieces put with PutPiece, then RecountPosition (whose result is
// not checked here; call it again to test it). Odd pliesLeft = White to move.
inline TChessboard MakePosition(std::initializer_list<std::pair<const char*, uint8_t>> pieces, int pliesLeft = 1)
{
    TChessboard position(false);
    position.m_wPliesLeft = static_cast<uint16_t>(pliesLeft);
    position.m_wPliesAtRoot = static_cast<uint16_t>(pliesLeft);
    for (const auto& [name, code] : pieces)
        position.PutPiece(Sq(name), code);
    position.RecountPosition(false);
    return position;
}

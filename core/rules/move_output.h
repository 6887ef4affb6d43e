// Writers of generated moves into a caller's array, shared by the generators.
#pragma once

#include <cstdint>

#include "core/rules/move.h"

namespace move_output {

// Writes from, to and the whole third byte (clearing stale marks); the fourth byte is left as it was.
inline TMove* Put(TMove* out, int from, int to, uint8_t kind = 0)
{
    out->from = static_cast<uint8_t>(from);
    out->to = static_cast<uint8_t>(to);
    out->kind = kind;
    return out + 1;
}

// A promotion is four moves: queen, rook, bishop, knight.
inline TMove* PutPromotions(TMove* out, int from, int to)
{
    out = Put(out, from, to, KIND_QUEEN);
    out = Put(out, from, to, KIND_ROOK);
    out = Put(out, from, to, KIND_BISHOP);
    return Put(out, from, to, KIND_KNIGHT);
}

} // namespace move_output

// Boards and table walks shared by the register tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>

#include "common/test_position.h"
#include "core/rules/chessboard.h"
#include "register/temporary_register.h"

// A board that encodes id in its bytes: kings on a1 and h8, and the id's bytes on squares 8 .. 11 (as pawn-free
// filler codes); distinct ids give distinct boards.
inline TChessboard PositionForId(uint32_t id)
{
    TChessboard position = MakePosition({{0, WK}, {63, BK}});
    for (int i = 0; i < 4; ++i)
        position.m_board[8 + i] = static_cast<uint8_t>(id >> (8 * i));
    return position;
}

// Visits every item of a table (hold no lock; for single-threaded checks).
template <int Kind>
void ForEachItem(TTemporaryChessboardRegister<Kind>& table, const std::function<void(const TTempRegisterItem&)>& visit)
{
    const TRegisterCombinedMap& map = table.m_map;
    for (uint32_t b = 0; b < map.m_dwBucketCount; ++b) {
        const uint64_t word = map.m_pBuckets[b];
        void* storage = TRegisterCombinedMap::BucketStorage(word);
        if (storage == nullptr)
            continue;
        if (TRegisterCombinedMap::IsSortedBucket(word)) {
            auto* bucket = static_cast<TSortedBucket*>(storage);
            for (const TTempRegisterItem& item : *bucket)
                visit(item);
        } else {
            auto* block = static_cast<TInlineBlock*>(storage);
            for (uint64_t i = 0; i < TRegisterCombinedMap::InlineBlockCount(block); ++i)
                visit(*TRegisterCombinedMap::InlineBlockItem(block, static_cast<uint32_t>(i)));
        }
    }
}

template <int Kind>
uint32_t CountItems(TTemporaryChessboardRegister<Kind>& table)
{
    uint32_t count = 0;
    ForEachItem(table, [&](const TTempRegisterItem&) { ++count; });
    return count;
}

// Finds the stored item of a board (single-threaded checks), or null.
template <int Kind>
const TTempRegisterItem* StoredItem(TTemporaryChessboardRegister<Kind>& table, const TChessboard& position)
{
    return table.m_map.Lookup(position.m_board, PositionHash(position.m_board));
}

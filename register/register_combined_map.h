// The hash table of the temporary register: items keyed by the 64-byte board, buckets that hold up to eight items
// inline and turn into sorted arrays beyond that, and the process-wide pools that recycle bucket storage.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <boost/container/vector.hpp>

// One register entry. In the main table the first value is the mate plies and the second the no-mate plies; in a
// doubtful sub-register they are the analysis mark and the doubtful plies. 0 means none.
struct TTempRegisterItem {
    uint8_t m_board[64]; // piece codes a1 .. h8: the key
    uint16_t m_wFirst;
    uint16_t m_wSecond;
};
static_assert(sizeof(TTempRegisterItem) == 68);

// Sum over the squares of the piece code times (square + 1) squared; at most 12,879,360, so it never wraps.
inline uint32_t PositionHash(const uint8_t* board)
{
    uint32_t hash = 0;
    for (uint32_t s = 0; s < 64; ++s)
        hash += static_cast<uint32_t>(board[s]) * (s + 1) * (s + 1);
    return hash;
}

inline uint64_t BoardWord(const uint8_t* board, int index)
{
    uint64_t word;
    std::memcpy(&word, board + 8 * index, 8); // little-endian: byte 0 is the least significant
    return word;
}

// The order of sorted buckets: the first of the eight words in which the boards differ decides, compared as
// signed 64-bit numbers. Equal boards are not less than each other.
inline bool CompareBoards(const uint8_t* a, const uint8_t* b)
{
    for (int i = 0; i < 8; ++i) {
        const int64_t wa = static_cast<int64_t>(BoardWord(a, i));
        const int64_t wb = static_cast<int64_t>(BoardWord(b, i));
        if (wa != wb)
            return wa < wb;
    }
    return false;
}

inline bool BoardsEqual(const uint8_t* a, const uint8_t* b)
{
    for (int i = 0; i < 8; ++i)
        if (BoardWord(a, i) != BoardWord(b, i))
            return false;
    return true;
}

constexpr uint32_t INLINE_BLOCK_SLOTS = 8;

// Eight item slots in insertion order and the number in use.
struct TInlineBlock {
    TTempRegisterItem m_items[INLINE_BLOCK_SLOTS];
    uint64_t m_qwCount;
};

// A bucket of more than eight items: kept in CompareBoards order, no two items with the same board.
using TSortedBucket = boost::container::vector<TTempRegisterItem>;

// Storage pools: emptied blocks and sorted-bucket headers (with their buffers) kept for reuse, at most this
// many of each.
constexpr size_t STORAGE_POOL_LIMIT = 4194304;

TInlineBlock* TakeInlineBlock();                 // pooled, or a new zeroed block; throws std::bad_alloc
void ReturnInlineBlock(TInlineBlock* block);     // count := 0 and pooled, or freed when the pool is full
TSortedBucket* TakeSortedBucket();               // pooled (empty, buffer kept) or a new empty one
void ReturnSortedBucket(TSortedBucket* bucket);  // emptied and pooled, or freed when the pool is full
// Frees the pooled storage (the pools do so themselves at exit); returns the number of blocks and buckets freed.
size_t ReleaseStoragePools();

// Bucket word: bits 0-47 the storage address (0: empty bucket), bit 63 set for a sorted array.
constexpr uint64_t BUCKET_SORTED_BIT = 1ull << 63;
constexpr uint64_t BUCKET_ADDRESS_MASK = (1ull << 48) - 1;

class TRegisterCombinedMap {
public:
    TRegisterCombinedMap() = default;
    TRegisterCombinedMap(const TRegisterCombinedMap&) = delete;
    TRegisterCombinedMap& operator=(const TRegisterCombinedMap&) = delete;
    ~TRegisterCombinedMap() { Release(); }

    // Gives the table bucketCount (a power of two, or 0 for none) empty buckets. With the same count and keep
    // true nothing changes. Returns the number of items dropped. Throws std::bad_alloc with no array left.
    uint32_t Resize(uint32_t bucketCount, bool keep);
    // Empties every bucket and frees the array; returns the number of items dropped.
    uint32_t Release();
    // Gives the bucket's storage back to its pool and empties the word; returns the number of items it held.
    static uint32_t EmptyBucket(uint64_t& word);
    // Turns a full inline block into a sorted array. On failure (std::bad_alloc) the bucket is unchanged.
    static void ConvertToSorted(uint64_t& word);

    // Removes every item whose first value is at most firstLimit and second value at most secondLimit;
    // returns how many went.
    uint32_t RemoveNMovers(uint16_t firstLimit, uint16_t secondLimit);
    uint32_t RemoveNMoversInBucket(uint16_t firstLimit, uint16_t secondLimit, uint32_t index);

    // Register files: write the records of the items whose larger value is plies (record: first value, second
    // value, board; 68 bytes), in bucket order. After each record 68 is added to total; when fewer than 68 bytes
    // are then left below limit the call stops with false. True when every such item was written. The caller
    // holds the table lock in shared mode. SaveExact throws ChessException "Cannot write to file in
    // TRegisterCombinedMap::SaveExact" when a record cannot be written. SaveExactToMemory writes at
    // destination, whose buffer (limit bytes from its start) already holds total bytes; it never writes past
    // the buffer: a record that does not fit ends the call with false.
    bool SaveExact(FILE* file, uint64_t limit, uint64_t& total, uint16_t plies) const;
    bool SaveExactToMemory(uint8_t* destination, uint64_t limit, uint64_t& total, uint16_t plies) const;

    static void ResetBucketWord(uint64_t& word) { word = 0; }
    static void DestroyBucketWord(uint64_t& word) { EmptyBucket(word); }

    bool HasBuckets() const { return m_pBuckets != nullptr; }
    uint64_t BucketWord(uint32_t hash) const { return m_pBuckets[hash & (m_dwBucketCount - 1)]; }
    // The item with this board, or null. The caller holds the table lock (shared for reading).
    TTempRegisterItem* Lookup(const uint8_t* board, uint32_t hash) const;
    // Adds an item for a board not yet present. Throws std::bad_alloc with the table unchanged, except that a
    // full inline block may have become a sorted array already.
    void Add(const uint8_t* board, uint32_t hash, uint16_t first, uint16_t second);

    // In-place readers for searches that hold the table lock in shared mode.
    static void* BucketStorage(uint64_t word)
    {
        return reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<int64_t>(word << 16) >> 16));
    }
    static bool IsSortedBucket(uint64_t word) { return (word & BUCKET_SORTED_BIT) != 0; }
    static uint64_t InlineBlockCount(const TInlineBlock* block) { return block->m_qwCount; }
    static TTempRegisterItem* InlineBlockItem(TInlineBlock* block, uint32_t index) { return &block->m_items[index]; }
    static TTempRegisterItem* SortedBucketFind(TSortedBucket* bucket, const uint8_t* board);
    static TTempRegisterItem* SortedBucketEnd(TSortedBucket* bucket) { return bucket->data() + bucket->size(); }

    uint64_t* m_pBuckets = nullptr;  // bucket words; null until the first resize
    uint32_t m_dwBucketCount = 0;    // a power of two
    uint32_t m_dwStartBucket = 0;    // where removal walks start

private:
    uint32_t EmptyAllBuckets();
};

// Paces the repaints of the main window during long walks over a bucket array: every 1,024 buckets, when
// allowed, the main window exists and 600 ms have passed since the start or the previous repaint.
class TRepaintPacer {
public:
    explicit TRepaintPacer(bool noRepaint);
    // True when the walk, having just done bucket index, should lower its counts and repaint now.
    bool IsDue(uint32_t index);
    void Repaint();

private:
    uint64_t m_qwLast;
    bool m_bNoRepaint;
};

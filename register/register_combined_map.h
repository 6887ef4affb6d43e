// The hash table of the temporary register: items keyed by the 64-byte board, buckets that hold up to eight items
// inline and turn into sorted arrays beyond that, and the process-wide pools that recycle bucket storage.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One register entry. In the main table the first value is the mate plies and the second the no-mate plies; in a
// doubtful sub-register they are the analysis mark and the doubtful plies. 0 means none.
struct TTempRegisterItem {
    uint8_t m_board[64]; // piece codes a1 .. h8: the key
    uint16_t m_wFirst;
    uint16_t m_wSecond;
};
static_assert(sizeof(TTempRegisterItem) == 68);

// The weights of PositionHash: (square + 1) squared, at most 4,096, so that they fit 16-bit lanes.
struct TPositionHashWeights {
    alignas(16) int16_t m_shWeights[64];
    constexpr TPositionHashWeights() : m_shWeights{}
    {
        for (int s = 0; s < 64; ++s)
            m_shWeights[s] = static_cast<int16_t>((s + 1) * (s + 1));
    }
};
inline constexpr TPositionHashWeights POSITION_HASH_WEIGHTS{};

// Sum over the squares of the piece code times (square + 1) squared; at most 12,879,360, so it never wraps.
// With SSE2 the codes are widened to 16 bits and multiplied by the weights in pairs (_mm_madd_epi16: a pair's
// sum is below 2,100,000, far inside a 32-bit lane); the sum is exact either way.
inline uint32_t PositionHash(const uint8_t* board)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const int16_t* weights = POSITION_HASH_WEIGHTS.m_shWeights;
    __m128i sum = zero;
    for (int i = 0; i < 64; i += 16) {
        const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(board + i));
        const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + i));
        const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + i + 8));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(codes, zero), low));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpackhi_epi8(codes, zero), high));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E)); // lanes 0+2, 1+3
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1)); // and their sum
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
#else
    uint32_t hash = 0;
    for (uint32_t s = 0; s < 64; ++s)
        hash += static_cast<uint32_t>(board[s]) * static_cast<uint32_t>(POSITION_HASH_WEIGHTS.m_shWeights[s]);
    return hash;
#endif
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

// A 16-bit digest of the board that a bucket keeps beside each item: a probe compares the digests first and
// reads the board of an item only when its digest is equal, so that it touches one or two cache lines of the
// bucket instead of every board on its way. Any change of a single byte changes the digest (each word is
// multiplied by an odd constant, whose top bits then depend on every bit of the word).
inline uint16_t BoardTag(const uint8_t* board)
{
    constexpr uint64_t multipliers[8] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                         0xD6E8FEB86659FD93ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
                                         0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull};
    uint64_t sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += BoardWord(board, i) * multipliers[i];
    return static_cast<uint16_t>(sum >> 48);
}

// The index of the first of count tags from start on that equals tag, or count when none does.
inline uint32_t FindTag(const uint16_t* tags, uint32_t start, uint32_t count, uint16_t tag)
{
    uint32_t i = start;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(tag));
    for (; i + 8 <= count; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags + i));
        const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(eight, wanted)));
        if (mask != 0)
            return i + static_cast<uint32_t>(__builtin_ctz(mask)) / 2;
    }
#endif
    for (; i < count; ++i)
        if (tags[i] == tag)
            return i;
    return count;
}

constexpr uint32_t INLINE_BLOCK_SLOTS = 8;

// Eight item slots in insertion order, the number in use and the board tags of the slots in use; the count and
// the tags share the block's first cache line.
struct alignas(64) TInlineBlock {
    uint64_t m_qwCount;
    uint16_t m_wTags[INLINE_BLOCK_SLOTS];
    TTempRegisterItem m_items[INLINE_BLOCK_SLOTS];
};

// A bucket of more than eight items: kept in CompareBoards order, no two items with the same board. One block
// of memory holds the count and the room, then the board tags of the items in the same order, then the items,
// so that a probe reads the tags from the block's first cache lines and then one board. Readers see the items
// as an array. Blocks are made, grown and freed only by the table.
class TSortedBucket {
public:
    TSortedBucket(const TSortedBucket&) = delete;
    TSortedBucket& operator=(const TSortedBucket&) = delete;

    size_t size() const { return m_dwCount; }
    size_t capacity() const { return m_dwCapacity; }
    bool empty() const { return m_dwCount == 0; }
    TTempRegisterItem* data() { return ItemsAt(this, m_dwCapacity); }
    const TTempRegisterItem* data() const { return ItemsAt(const_cast<TSortedBucket*>(this), m_dwCapacity); }
    TTempRegisterItem* begin() { return data(); }
    TTempRegisterItem* end() { return data() + m_dwCount; }
    const TTempRegisterItem* begin() const { return data(); }
    const TTempRegisterItem* end() const { return data() + m_dwCount; }
    TTempRegisterItem& operator[](size_t index) { return data()[index]; }
    const TTempRegisterItem& operator[](size_t index) const { return data()[index]; }
    uint16_t* Tags() { return reinterpret_cast<uint16_t*>(this + 1); }

    // The item with this board (whose tag is given), or end().
    TTempRegisterItem* Find(const uint8_t* board, uint16_t tag)
    {
        const uint16_t* tags = Tags();
        TTempRegisterItem* items = data();
        for (uint32_t i = FindTag(tags, 0, m_dwCount, tag); i < m_dwCount; i = FindTag(tags, i + 1, m_dwCount, tag))
            if (BoardsEqual(items[i].m_board, board))
                return &items[i];
        return end();
    }

    // A new empty block with room for capacity items; throws std::bad_alloc.
    static TSortedBucket* Create(uint32_t capacity);
    static void Destroy(TSortedBucket* bucket);
    // Inserts the item at index at. A full block is replaced by a larger one (the old one is freed and the new
    // one returned; std::bad_alloc leaves the old one unchanged); otherwise the block itself is returned.
    static TSortedBucket* Insert(TSortedBucket* bucket, uint32_t at, const TTempRegisterItem& item, uint16_t tag);
    // Removes the items that match, keeping the others in their order; returns how many went.
    template <typename TMatch>
    uint32_t RemoveIf(TMatch match)
    {
        uint16_t* tags = Tags();
        TTempRegisterItem* items = data();
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_dwCount; ++i) {
            if (match(items[i]))
                continue;
            if (kept != i) {
                items[kept] = items[i];
                tags[kept] = tags[i];
            }
            ++kept;
        }
        const uint32_t removed = m_dwCount - kept;
        m_dwCount = kept;
        return removed;
    }
    // Empties the block and gives its room back: the result is a block of capacity 0 (the same block when the
    // system has no memory for the small block, with its room kept).
    static TSortedBucket* FreeRoom(TSortedBucket* bucket);
    void Clear() { m_dwCount = 0; }

private:
    TSortedBucket() = default;
    // Tags take the room rounded up to 8 bytes, so that the items start on an 8-byte boundary.
    static size_t TagBytes(uint32_t capacity) { return (size_t{capacity} * 2 + 7) & ~size_t{7}; }
    static size_t BlockBytes(uint32_t capacity)
    {
        return sizeof(TSortedBucket) + TagBytes(capacity) + size_t{capacity} * sizeof(TTempRegisterItem);
    }
    static TTempRegisterItem* ItemsAt(TSortedBucket* bucket, uint32_t capacity)
    {
        return reinterpret_cast<TTempRegisterItem*>(reinterpret_cast<uint8_t*>(bucket + 1) + TagBytes(capacity));
    }

    uint32_t m_dwCount = 0;
    uint32_t m_dwCapacity = 0;
};
static_assert(sizeof(TSortedBucket) == 8);

// Storage pools: emptied inline blocks and sorted-bucket blocks (with their room) kept for reuse, at most this
// many of each.
constexpr size_t STORAGE_POOL_LIMIT = 4194304;

TInlineBlock* TakeInlineBlock();                 // pooled, or a new zeroed block; throws std::bad_alloc
void ReturnInlineBlock(TInlineBlock* block);     // count := 0 and pooled, or freed when the pool is full
TSortedBucket* TakeSortedBucket();               // pooled (emptied, room kept) or a new one; throws std::bad_alloc
void ReturnSortedBucket(TSortedBucket* bucket);  // emptied and pooled, or freed when the pool is full
// Frees the pooled storage (the pools do so themselves at exit); returns the number of blocks and buckets freed.
size_t ReleaseStoragePools();

// Bucket word: bits 0-47 the storage address (0: empty bucket), bits 48-62 the filter below, bit 63 set for a
// sorted array.
constexpr uint64_t BUCKET_SORTED_BIT = 1ull << 63;
constexpr uint64_t BUCKET_ADDRESS_MASK = (1ull << 48) - 1;
// Bits 48-62: a filter of the bucket's tags. Each stored board sets bit 48 + (its tag mod 15); a board whose bit is
// clear is not in the bucket, which a probe then knows without reading the bucket's storage.
constexpr uint64_t BUCKET_FILTER_MASK = 0x7FFFull << 48;
inline uint64_t BucketFilterBit(uint16_t tag) { return 1ull << (48 + tag % 15); }
inline uint64_t BucketFilterOf(const uint16_t* tags, uint32_t count)
{
    uint64_t filter = 0;
    for (uint32_t i = 0; i < count; ++i)
        filter |= BucketFilterBit(tags[i]);
    return filter;
}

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

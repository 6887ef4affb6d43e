#include "register/register_combined_map.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/rules/locks.h"
#include "platform/system.h"
#include "register/register_services.h"

namespace {

// Set once the pools are destroyed at exit: a register emptied by a later destructor then frees its storage
// itself. Constant-initialised and trivially destructible, so it can be read at any time.
std::atomic<bool> PoolsClosed{false};

// A process-wide free list guarded by a one-byte spin flag held only for a push or a pop.
template <typename T>
class TStoragePool {
public:
    // At exit the pooled storage goes back to the system, so that leak checkers see none of it.
    ~TStoragePool()
    {
        LockSpinByte(m_bySpin);
        PoolsClosed.store(true);
        UnlockSpinByte(m_bySpin);
        Release();
    }

    // The pointer popped, or null when the pool is empty.
    T* Pop()
    {
        LockSpinByte(m_bySpin);
        T* item = nullptr;
        if (!PoolsClosed.load() && !m_items.empty()) {
            item = m_items.back();
            m_items.pop_back();
        }
        UnlockSpinByte(m_bySpin);
        return item;
    }
    // False when the pool is full (the caller frees the item).
    bool Push(T* item)
    {
        LockSpinByte(m_bySpin);
        bool pooled = false;
        if (!PoolsClosed.load() && m_items.size() < STORAGE_POOL_LIMIT) {
            if (m_items.capacity() == 0)
                m_items.reserve(STORAGE_POOL_LIMIT); // virtual room only: pages are touched as the pool fills
            m_items.push_back(item);
            pooled = true;
        }
        UnlockSpinByte(m_bySpin);
        return pooled;
    }

    // Frees every pooled item and the list's own room; returns how many items went.
    size_t Release()
    {
        std::vector<T*> items;
        LockSpinByte(m_bySpin);
        items.swap(m_items);
        UnlockSpinByte(m_bySpin);
        for (T* item : items)
            FreeStorage(item);
        return items.size();
    }

private:
    static void FreeStorage(TInlineBlock* block) { delete block; }
    static void FreeStorage(TSortedBucket* bucket) { TSortedBucket::Destroy(bucket); }

    std::atomic<uint8_t> m_bySpin{0};
    std::vector<T*> m_items;
};

TStoragePool<TInlineBlock>& InlineBlockPool()
{
    static TStoragePool<TInlineBlock> pool;
    return pool;
}

TStoragePool<TSortedBucket>& SortedBucketPool()
{
    static TStoragePool<TSortedBucket> pool;
    return pool;
}

TSortedBucket* SortedOf(uint64_t word) { return static_cast<TSortedBucket*>(TRegisterCombinedMap::BucketStorage(word)); }
TInlineBlock* InlineOf(uint64_t word) { return static_cast<TInlineBlock*>(TRegisterCombinedMap::BucketStorage(word)); }

uint64_t WordOf(void* storage, bool sorted)
{
    return (reinterpret_cast<uint64_t>(storage) & BUCKET_ADDRESS_MASK) | (sorted ? BUCKET_SORTED_BIT : 0);
}

TTempRegisterItem* SortedLowerBound(TSortedBucket* bucket, const uint8_t* board)
{
    return std::lower_bound(bucket->data(), bucket->data() + bucket->size(), board,
                            [](const TTempRegisterItem& item, const uint8_t* key) {
                                return CompareBoards(item.m_board, key);
                            });
}

bool Matches(const TTempRegisterItem& item, uint16_t firstLimit, uint16_t secondLimit)
{
    return item.m_wFirst <= firstLimit && item.m_wSecond <= secondLimit;
}

} // namespace

TInlineBlock* TakeInlineBlock()
{
    if (TInlineBlock* block = InlineBlockPool().Pop())
        return block;
    TInlineBlock* block = new TInlineBlock;
    std::memset(block, 0, sizeof *block);
    return block;
}

void ReturnInlineBlock(TInlineBlock* block)
{
    block->m_qwCount = 0;
    if (!InlineBlockPool().Push(block))
        delete block;
}

// A block turned sorted gets the eight items of a full inline block and the ninth at once.
constexpr uint32_t FIRST_SORTED_CAPACITY = 12;

TSortedBucket* TakeSortedBucket()
{
    if (TSortedBucket* bucket = SortedBucketPool().Pop()) {
        if (bucket->capacity() >= FIRST_SORTED_CAPACITY)
            return bucket;
        TSortedBucket::Destroy(bucket); // a block whose room was given back
    }
    return TSortedBucket::Create(FIRST_SORTED_CAPACITY);
}

void ReturnSortedBucket(TSortedBucket* bucket)
{
    bucket->Clear();
    if (!SortedBucketPool().Push(bucket))
        TSortedBucket::Destroy(bucket);
}

// ---- Sorted-bucket blocks ----

TSortedBucket* TSortedBucket::Create(uint32_t capacity)
{
    void* memory = std::malloc(BlockBytes(capacity));
    if (memory == nullptr)
        throw std::bad_alloc();
    TSortedBucket* bucket = new (memory) TSortedBucket;
    bucket->m_dwCapacity = capacity;
    return bucket;
}

void TSortedBucket::Destroy(TSortedBucket* bucket) { std::free(bucket); }

TSortedBucket* TSortedBucket::Insert(TSortedBucket* bucket, uint32_t at, const TTempRegisterItem& item, uint16_t tag)
{
    const uint32_t count = bucket->m_dwCount;
    if (count < bucket->m_dwCapacity) {
        uint16_t* tags = bucket->Tags();
        TTempRegisterItem* items = bucket->data();
        std::memmove(tags + at + 1, tags + at, (count - at) * sizeof(uint16_t));
        std::memmove(items + at + 1, items + at, (count - at) * sizeof(TTempRegisterItem));
        tags[at] = tag;
        items[at] = item;
        bucket->m_dwCount = count + 1;
        return bucket;
    }
    // Full: a block with 60 % more room (at least the first capacity) takes the items with the new one in place.
    const uint32_t capacity = std::max(FIRST_SORTED_CAPACITY, count + count * 3 / 5);
    TSortedBucket* grown = Create(capacity);
    uint16_t* tags = grown->Tags();
    TTempRegisterItem* items = grown->data();
    const uint16_t* oldTags = bucket->Tags();
    const TTempRegisterItem* oldItems = bucket->data();
    std::memcpy(tags, oldTags, at * sizeof(uint16_t));
    std::memcpy(items, oldItems, at * sizeof(TTempRegisterItem));
    tags[at] = tag;
    items[at] = item;
    std::memcpy(tags + at + 1, oldTags + at, (count - at) * sizeof(uint16_t));
    std::memcpy(items + at + 1, oldItems + at, (count - at) * sizeof(TTempRegisterItem));
    grown->m_dwCount = count + 1;
    Destroy(bucket);
    return grown;
}

TSortedBucket* TSortedBucket::FreeRoom(TSortedBucket* bucket)
{
    bucket->m_dwCount = 0;
    TSortedBucket* bare;
    try {
        bare = Create(0);
    } catch (const std::bad_alloc&) {
        return bucket; // the room stays; the removal completes all the same
    }
    Destroy(bucket);
    return bare;
}

size_t ReleaseStoragePools() { return InlineBlockPool().Release() + SortedBucketPool().Release(); }

// ---- Repaint pacing ----

TRepaintPacer::TRepaintPacer(bool noRepaint) : m_qwLast(TickCount64()), m_bNoRepaint(noRepaint) {}

bool TRepaintPacer::IsDue(uint32_t index)
{
    if ((index & 1023) != 1023 || m_bNoRepaint || !RegisterUserInterface().HasMainWindow())
        return false;
    return TickCount64() - m_qwLast >= 600;
}

void TRepaintPacer::Repaint()
{
    RegisterUserInterface().RepaintMainWindow();
    m_qwLast = TickCount64();
}

// ---- The table ----

uint32_t TRegisterCombinedMap::EmptyBucket(uint64_t& word)
{
    if ((word & BUCKET_ADDRESS_MASK) == 0) {
        word = 0;
        return 0;
    }
    uint32_t count;
    if (IsSortedBucket(word)) {
        TSortedBucket* bucket = SortedOf(word);
        count = static_cast<uint32_t>(bucket->size());
        ReturnSortedBucket(bucket);
    } else {
        TInlineBlock* block = InlineOf(word);
        count = static_cast<uint32_t>(block->m_qwCount);
        ReturnInlineBlock(block);
    }
    word = 0;
    return count;
}

uint32_t TRegisterCombinedMap::EmptyAllBuckets()
{
    uint32_t dropped = 0;
    TRepaintPacer pacer(false);
    for (uint32_t i = 0; i < m_dwBucketCount; ++i) {
        dropped += EmptyBucket(m_pBuckets[i]);
        if (pacer.IsDue(i))
            pacer.Repaint();
    }
    return dropped;
}

uint32_t TRegisterCombinedMap::Release()
{
    uint32_t dropped = 0;
    if (m_pBuckets != nullptr) {
        dropped = EmptyAllBuckets();
        delete[] m_pBuckets;
        m_pBuckets = nullptr;
    }
    m_dwBucketCount = 0;
    return dropped;
}

uint32_t TRegisterCombinedMap::Resize(uint32_t bucketCount, bool keep)
{
    if ((bucketCount & (bucketCount - 1)) != 0)
        throw std::invalid_argument("TRegisterCombinedMap::Resize: the bucket count must be a power of two");
    if (m_pBuckets != nullptr && bucketCount == m_dwBucketCount)
        return keep ? 0 : EmptyAllBuckets();
    const uint32_t dropped = Release();
    m_dwStartBucket = 0;
    if (bucketCount != 0) {
        m_pBuckets = new uint64_t[bucketCount];
        for (uint32_t i = 0; i < bucketCount; ++i)
            ResetBucketWord(m_pBuckets[i]);
        m_dwBucketCount = bucketCount;
    }
    return dropped;
}

void TRegisterCombinedMap::ConvertToSorted(uint64_t& word)
{
    TInlineBlock* block = InlineOf(word);
    TSortedBucket* bucket = TakeSortedBucket();
    for (uint64_t i = 0; i < block->m_qwCount; ++i) {
        const TTempRegisterItem& item = block->m_items[i];
        TTempRegisterItem* at = SortedLowerBound(bucket, item.m_board);
        if (at != SortedBucketEnd(bucket) && BoardsEqual(at->m_board, item.m_board))
            continue;
        // Within the block's room: never grows, never throws.
        TSortedBucket::Insert(bucket, static_cast<uint32_t>(at - bucket->data()), item, block->m_wTags[i]);
    }
    word = WordOf(bucket, true) | (word & BUCKET_FILTER_MASK); // the same boards: the same filter
    ReturnInlineBlock(block);
}

TTempRegisterItem* TRegisterCombinedMap::SortedBucketFind(TSortedBucket* bucket, const uint8_t* board)
{
    return bucket->Find(board, BoardTag(board));
}

TTempRegisterItem* TRegisterCombinedMap::Lookup(const uint8_t* board, uint32_t hash) const
{
    const uint64_t word = BucketWord(hash);
    if ((word & BUCKET_ADDRESS_MASK) == 0)
        return nullptr;
    const uint16_t tag = BoardTag(board);
    if ((word & BucketFilterBit(tag)) == 0)
        return nullptr;
    if (IsSortedBucket(word)) {
        TSortedBucket* bucket = SortedOf(word);
        TTempRegisterItem* item = bucket->Find(board, tag);
        return item == SortedBucketEnd(bucket) ? nullptr : item;
    }
    TInlineBlock* block = InlineOf(word);
    const uint32_t count = static_cast<uint32_t>(block->m_qwCount);
    for (uint32_t i = FindTag(block->m_wTags, 0, count, tag); i < count; i = FindTag(block->m_wTags, i + 1, count, tag))
        if (BoardsEqual(block->m_items[i].m_board, board))
            return &block->m_items[i];
    return nullptr;
}

void TRegisterCombinedMap::Add(const uint8_t* board, uint32_t hash, uint16_t first, uint16_t second)
{
    TTempRegisterItem item;
    std::memcpy(item.m_board, board, 64);
    item.m_wFirst = first;
    item.m_wSecond = second;

    const uint16_t tag = BoardTag(board);
    uint64_t& word = m_pBuckets[hash & (m_dwBucketCount - 1)];
    if ((word & BUCKET_ADDRESS_MASK) == 0) {
        TInlineBlock* block = TakeInlineBlock();
        block->m_items[0] = item;
        block->m_wTags[0] = tag;
        block->m_qwCount = 1;
        word = WordOf(block, false) | BucketFilterBit(tag);
        return;
    }
    if (!IsSortedBucket(word)) {
        TInlineBlock* block = InlineOf(word);
        if (block->m_qwCount < INLINE_BLOCK_SLOTS) {
            block->m_wTags[block->m_qwCount] = tag;
            block->m_items[block->m_qwCount++] = item;
            word |= BucketFilterBit(tag);
            return;
        }
        ConvertToSorted(word);
    }
    TSortedBucket* bucket = SortedOf(word);
    TTempRegisterItem* at = SortedLowerBound(bucket, board);
    TSortedBucket* after = TSortedBucket::Insert(bucket, static_cast<uint32_t>(at - bucket->data()), item, tag);
    word = WordOf(after, true) | (word & BUCKET_FILTER_MASK) | BucketFilterBit(tag);
}

uint32_t TRegisterCombinedMap::RemoveNMovers(uint16_t firstLimit, uint16_t secondLimit)
{
    uint32_t removed = 0;
    if (m_pBuckets == nullptr)
        return 0;
    for (uint32_t i = 0; i < m_dwBucketCount; ++i)
        removed += RemoveNMoversInBucket(firstLimit, secondLimit, (m_dwStartBucket + i) & (m_dwBucketCount - 1));
    return removed;
}

uint32_t TRegisterCombinedMap::RemoveNMoversInBucket(uint16_t firstLimit, uint16_t secondLimit, uint32_t index)
{
    const uint64_t word = m_pBuckets[index];
    if ((word & BUCKET_ADDRESS_MASK) == 0)
        return 0;

    if (!IsSortedBucket(word)) {
        TInlineBlock* block = InlineOf(word);
        uint32_t removed = 0;
        uint64_t i = 0;
        while (i < block->m_qwCount) {
            if (Matches(block->m_items[i], firstLimit, secondLimit)) {
                std::memmove(&block->m_items[i], &block->m_items[i + 1],
                             (block->m_qwCount - i - 1) * sizeof(TTempRegisterItem));
                std::memmove(&block->m_wTags[i], &block->m_wTags[i + 1], (block->m_qwCount - i - 1) * sizeof(uint16_t));
                --block->m_qwCount;
                ++removed;
            } else {
                ++i;
            }
        }
        if (removed != 0) // the filter of the boards that stay
            m_pBuckets[index] = (word & ~BUCKET_FILTER_MASK) |
                                BucketFilterOf(block->m_wTags, static_cast<uint32_t>(block->m_qwCount));
        return removed;
    }

    TSortedBucket* bucket = SortedOf(word);
    const auto matches = [&](const TTempRegisterItem& item) { return Matches(item, firstLimit, secondLimit); };
    if (bucket->size() != 0 && std::all_of(bucket->begin(), bucket->end(), matches)) {
        const uint32_t removed = static_cast<uint32_t>(bucket->size());
        if (bucket->capacity() > 32)
            bucket = TSortedBucket::FreeRoom(bucket); // the bucket stays sorted, its room goes
        else
            bucket->Clear();
        m_pBuckets[index] = WordOf(bucket, true); // and its filter is empty
        return removed;
    }
    // One pass that moves every kept item (and its tag) once.
    const uint32_t removed = bucket->RemoveIf(matches);
    if (removed != 0)
        m_pBuckets[index] = WordOf(bucket, true) | BucketFilterOf(bucket->Tags(), static_cast<uint32_t>(bucket->size()));
    return removed;
}

// Random-access packed buffers: packing, saving, checked loading and block-wise reading.
#include "codec/random_access_lzw_buffer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/rules/chessboard.h"

static_assert(std::endian::native == std::endian::little, "packed images are little-endian");

namespace RandomAccessLZWBuffer {

namespace {

// Serialises the seek and read of every file-backed block read in the process.
std::mutex& DiskReadLock()
{
    static std::mutex lock;
    return lock;
}

// Smallest packed block: one code of at least 9 bits.
constexpr uint64_t SMALLEST_BLOCK_BYTES = 2;

// Runs a callable on scope exit.
template <typename F>
class TOnExit {
public:
    explicit TOnExit(F f) : m_f(std::move(f)) {}
    ~TOnExit() { m_f(); }
    TOnExit(const TOnExit&) = delete;
    TOnExit& operator=(const TOnExit&) = delete;

private:
    F m_f;
};

uint64_t FileLength(std::FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return 0;
    const off_t length = ftello(file);
    if (length < 0 || fseeko(file, 0, SEEK_SET) != 0)
        return 0;
    return static_cast<uint64_t>(length);
}

} // namespace

void CRandomAccessPackedBufferBase::Update(uint64_t, uint16_t)
{
    throw ChessException(UPDATE_NOT_SUPPORTED_TEXT);
}

#define LZW_TEMPLATE template <typename T, uint32_t BlockSize, int Reserved1, int CacheSlots, int Locked, int Reserved2>
#define LZW_CLASS CRandomAccessLZWBuffer<T, BlockSize, Reserved1, CacheSlots, Locked, Reserved2>

LZW_TEMPLATE
LZW_CLASS::CRandomAccessLZWBuffer(bool plain)
    : m_coder(CacheSlots == 1 && !Locked ? true : plain), m_bPlain(CacheSlots == 1 && !Locked ? true : plain)
{
    static_assert(BlockSize == 8192 || BlockSize == 16384);
    static_assert(CacheSlots >= 1);
    m_slots = std::make_unique<TCacheSlot[]>(CacheSlots);
    for (int i = 0; i < CacheSlots; ++i) {
        m_slots[i].m_block = std::make_unique<T[]>(BlockSize);
        m_slots[i].m_dictionary = std::make_unique<TDecodeDictionary>();
    }
}

LZW_TEMPLATE
LZW_CLASS::~CRandomAccessLZWBuffer() { Clear(); }

LZW_TEMPLATE
void LZW_CLASS::Clear()
{
    std::free(m_pImage);
    m_pImage = nullptr;
    m_qwAllocated = 0;
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    for (int i = 0; i < CacheSlots; ++i)
        m_slots[i].m_read.reset();
    m_qwElementCount = 0;
    m_dwBlockCount = 0;
    m_dwReadBytes = READ_BUFFER_BYTES;
}

LZW_TEMPLATE
uint64_t LZW_CLASS::BlockOffset(uint32_t block) const
{
    uint64_t offset;
    std::memcpy(&offset, m_pImage + sizeof(TPackedBufferHeader) + 8ull * block, 8);
    return offset;
}

LZW_TEMPLATE
uint64_t LZW_CLASS::BlockEnd(uint32_t block) const
{
    return block + 1 < m_dwBlockCount ? BlockOffset(block + 1) : Header().m_qwSize;
}

LZW_TEMPLATE
uint32_t LZW_CLASS::BlockLength(uint32_t block) const
{
    const uint64_t rest = m_qwElementCount % BlockSize;
    return block + 1 == m_dwBlockCount && rest != 0 ? static_cast<uint32_t>(rest) : BlockSize;
}

// Checks a header (size word with bit 63 already cleared) against the bytes available; m_pImage must then hold
// the header and the offsets, which are checked too. Sets the element and block counts.
LZW_TEMPLATE
bool LZW_CLASS::TakeCheckedImage(const TPackedBufferHeader& header, uint64_t available)
{
    constexpr uint64_t HEADER = sizeof(TPackedBufferHeader);
    if (header.m_dwBlockSize != BlockSize || header.m_qwSize < HEADER || header.m_qwSize > available)
        return false;
    // Every block takes an offset and at least a two-byte code.
    const uint64_t maxBlocks = (header.m_qwSize - HEADER) / (8 + SMALLEST_BLOCK_BYTES);
    const uint64_t blocks = header.m_qwElementCount / BlockSize + (header.m_qwElementCount % BlockSize != 0);
    if (blocks > maxBlocks || blocks > UINT32_MAX)
        return false;
    m_qwElementCount = header.m_qwElementCount;
    m_dwBlockCount = static_cast<uint32_t>(blocks);
    const uint64_t tableEnd = HEADER + 8 * blocks;
    for (uint32_t b = 0; b < m_dwBlockCount; ++b) {
        const uint64_t offset = BlockOffset(b);
        const uint64_t end = BlockEnd(b);
        if (offset < tableEnd || end > header.m_qwSize || offset > end || end - offset < SMALLEST_BLOCK_BYTES)
            return false;
    }
    return true;
}

LZW_TEMPLATE
bool LZW_CLASS::Load(const std::string& fileName, bool fileBacked)
{
    ClearCaches();
    Clear();
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr)
        return false;
    auto fail = [&]() {
        if (file != nullptr && file != m_pFile)
            std::fclose(file);
        Clear();
        return false;
    };
    const uint64_t length = FileLength(file);
    TPackedBufferHeader header;
    if (std::fread(&header, 1, sizeof header, file) != sizeof header)
        return fail();
    header.m_qwSize &= ~PACKED_SIZE_PLAIN_BIT;
    if (header.m_dwBlockSize != BlockSize || header.m_qwSize < sizeof header || header.m_qwSize > length)
        return fail();
    const uint64_t blocks = header.m_qwElementCount / BlockSize + (header.m_qwElementCount % BlockSize != 0);
    if (blocks > (header.m_qwSize - sizeof header) / (8 + SMALLEST_BLOCK_BYTES))
        return fail();
    const uint64_t tableEnd = sizeof header + 8 * blocks;

    if (!fileBacked) {
        m_pImage = static_cast<uint8_t*>(std::malloc(header.m_qwSize));
        fileBacked = m_pImage == nullptr; // too little memory: read from the file instead
    }
    const uint64_t kept = fileBacked ? tableEnd : header.m_qwSize;
    if (fileBacked) {
        m_pImage = static_cast<uint8_t*>(std::malloc(tableEnd));
        if (m_pImage == nullptr)
            return fail();
    }
    m_qwAllocated = kept;
    std::memcpy(m_pImage, &header, sizeof header);
    if (std::fread(m_pImage + sizeof header, 1, kept - sizeof header, file) != kept - sizeof header)
        return fail();
    if (!TakeCheckedImage(header, header.m_qwSize))
        return fail();

    if (!fileBacked) {
        std::fclose(file);
        return true;
    }
    // Each slot's read buffer holds the longest block (within what any block of this size can need).
    uint64_t longest = 0;
    for (uint32_t b = 0; b < m_dwBlockCount; ++b)
        longest = std::max(longest, BlockEnd(b) - BlockOffset(b));
    constexpr uint64_t largestUseful = static_cast<uint64_t>(BlockSize) * TCoder::WIDEST_CODE / 8 + 8;
    m_dwReadBytes = static_cast<uint32_t>(std::max<uint64_t>(READ_BUFFER_BYTES, std::min(longest, largestUseful)));
    for (int i = 0; i < CacheSlots; ++i) {
        m_slots[i].m_read.reset(new (std::nothrow) uint8_t[m_dwReadBytes]);
        if (!m_slots[i].m_read)
            return fail();
    }
    m_pFile = file;
    return true;
}

LZW_TEMPLATE
bool LZW_CLASS::LoadImage(const void* image, uint64_t size)
{
    Clear();
    TPackedBufferHeader header;
    if (image == nullptr || size < sizeof header)
        return false;
    std::memcpy(&header, image, sizeof header);
    header.m_qwSize &= ~PACKED_SIZE_PLAIN_BIT;
    if (header.m_qwSize < sizeof header || header.m_qwSize > size)
        return false;
    m_pImage = static_cast<uint8_t*>(std::malloc(header.m_qwSize));
    if (m_pImage == nullptr)
        return false;
    m_qwAllocated = header.m_qwSize;
    std::memcpy(m_pImage, image, header.m_qwSize);
    std::memcpy(m_pImage, &header, sizeof header);
    if (!TakeCheckedImage(header, header.m_qwSize)) {
        Clear();
        return false;
    }
    return true;
}

LZW_TEMPLATE
bool LZW_CLASS::Save(const std::string& fileName, bool callBeforeSave, uint16_t tag)
{
    if (callBeforeSave)
        BeforeSave();
    if (m_pImage == nullptr || m_pFile != nullptr)
        return false; // a file-backed buffer holds no blocks in memory
    TPackedBufferHeader& header = Header();
    header.m_wTag = tag;
    header.m_wZero = 0;
    header.m_dwZero = 0;
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr)
        return false;
    TPackedBufferHeader written = header;
    if (m_bPlain)
        written.m_qwSize |= PACKED_SIZE_PLAIN_BIT;
    bool ok = std::fwrite(&written, 1, sizeof written, file) == sizeof written;
    const uint64_t rest = header.m_qwSize - sizeof header;
    ok = ok && std::fwrite(m_pImage + sizeof header, 1, rest, file) == rest;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

LZW_TEMPLATE
typename LZW_CLASS::TCacheSlot& LZW_CLASS::AcquireCacheSlot(uint32_t block)
{
    auto take = [&]() -> TCacheSlot& {
        for (;;) {
            for (int i = 0; i < CacheSlots; ++i) {
                if (m_slots[i].m_nOwner.load(std::memory_order_acquire) == -1) {
                    m_slots[i].m_nOwner.store(static_cast<int32_t>(block), std::memory_order_relaxed);
                    return m_slots[i];
                }
            }
            std::this_thread::yield();
        }
    };
    if constexpr (Locked != 0) {
        std::lock_guard<std::mutex> guard(m_slotLock);
        return take();
    } else {
        return take();
    }
}

LZW_TEMPLATE
uint32_t LZW_CLASS::UnpackBlock(uint32_t wanted, uint32_t block, TCacheSlot& slot)
{
    const uint64_t offset = BlockOffset(block);
    uint64_t length = BlockEnd(block) - offset;
    const uint8_t* packed;
    if (m_pFile != nullptr) {
        length = std::min<uint64_t>(length, m_dwReadBytes);
        {
            std::lock_guard<std::mutex> guard(DiskReadLock());
            const bool sought = fseeko(m_pFile, static_cast<off_t>(offset), SEEK_SET) == 0;
            length = sought ? std::fread(slot.m_read.get(), 1, length, m_pFile) : 0;
        }
        packed = slot.m_read.get();
    } else {
        packed = m_pImage + offset;
    }
    const uint32_t produced = m_coder.UnpackBlock(wanted, packed, length, slot.m_block.get(), *slot.m_dictionary);
    if (produced == 0)
        throw ChessException(CORRUPT_BLOCK_TEXT);
    return produced;
}

LZW_TEMPLATE
uint16_t LZW_CLASS::Get(uint64_t index, bool wholeBlock)
{
    if (m_pImage == nullptr || index >= m_qwElementCount)
        throw ChessException("Element index outside the packed buffer.");
    const uint32_t block = static_cast<uint32_t>(index / BlockSize);
    const uint32_t position = static_cast<uint32_t>(index % BlockSize);
    TCacheSlot& slot = AcquireCacheSlot(block);
    TOnExit release([&] { ReleaseCacheSlot(slot); });
    UnpackBlock(wholeBlock ? BlockLength(block) : position + 1, block, slot);
    return slot.m_block[position];
}

LZW_TEMPLATE
std::pair<void*, uint64_t> LZW_CLASS::UnpackAll()
{
    std::unique_lock<std::mutex> lock(m_wholeBufferLock, std::defer_lock);
    if constexpr (Locked != 0)
        lock.lock();
    if (m_pImage == nullptr || m_qwElementCount == 0)
        return {nullptr, 0};
    // The array grows with the blocks decoded, so a header that claims more elements than its blocks hold
    // cannot make it allocate much ahead of real data.
    T* elements = nullptr;
    uint64_t capacity = 0;
    try {
        for (uint32_t b = 0; b < m_dwBlockCount; ++b) {
            const uint64_t start = static_cast<uint64_t>(b) * BlockSize;
            const uint32_t length = BlockLength(b);
            if (start + length > capacity) {
                const uint64_t grown = std::min(m_qwElementCount, std::max(2 * capacity, start + length));
                T* bigger = static_cast<T*>(std::realloc(elements, grown * sizeof(T)));
                if (bigger == nullptr) {
                    std::free(elements);
                    return {nullptr, 0};
                }
                elements = bigger;
                capacity = grown;
            }
            TCacheSlot& slot = AcquireCacheSlot(b);
            TOnExit release([&] { ReleaseCacheSlot(slot); });
            UnpackBlock(length, b, slot);
            std::memcpy(elements + start, slot.m_block.get(), length * sizeof(T));
        }
    } catch (...) {
        std::free(elements);
        throw;
    }
    return {elements, m_qwElementCount};
}

LZW_TEMPLATE
uint16_t LZW_CLASS::GetMaxValueIndexes(std::set<uint64_t>& indexes, uint32_t limit)
{
    std::unique_lock<std::mutex> lock(m_wholeBufferLock, std::defer_lock);
    if constexpr (Locked != 0)
        lock.lock();
    constexpr T ONES = static_cast<T>(~T{0});
    T max = 0;
    if (m_pImage == nullptr)
        return max;
    for (uint32_t b = 0; b < m_dwBlockCount; ++b) {
        const uint32_t length = BlockLength(b);
        TCacheSlot& slot = AcquireCacheSlot(b);
        TOnExit release([&] { ReleaseCacheSlot(slot); });
        UnpackBlock(length, b, slot);
        const uint64_t start = static_cast<uint64_t>(b) * BlockSize;
        for (uint32_t j = 0; j < length; ++j) {
            const T value = slot.m_block[j];
            if ((start == 0 && j == 0) || value == ONES || value < max)
                continue;
            if (value > max) {
                indexes.clear();
                max = value;
            }
            if (indexes.size() < limit)
                indexes.insert(start + j);
        }
    }
    return max;
}

LZW_TEMPLATE
bool LZW_CLASS::Pack(uint64_t count, const void* elements, bool shrink, uint32_t minimumRoom, uint32_t extraRoom,
                     uint32_t repeat)
{
    Clear();
    constexpr uint64_t HEADER = sizeof(TPackedBufferHeader);
    if (repeat == 0 || (count != 0 && elements == nullptr) || count > UINT64_MAX / repeat)
        return false;
    const T* input = static_cast<const T*>(elements);
    const uint64_t total = count * repeat;
    const uint64_t blocks = total / BlockSize + (total % BlockSize != 0);
    const uint64_t perBlock = std::max<uint64_t>(minimumRoom, BlockSize) + 8;
    if (blocks > UINT32_MAX || blocks > (UINT64_MAX / 2 - HEADER) / (perBlock + 8))
        return false;
    const uint64_t room = blocks * perBlock + 32;
    const uint64_t allocation = HEADER + 8 * blocks + room;
    m_pImage = static_cast<uint8_t*>(std::calloc(allocation, 1));
    if (m_pImage == nullptr)
        return false;
    m_qwAllocated = allocation;
    if (!m_packDictionary)
        m_packDictionary = std::make_unique<TDictionary>();

    TPackedBufferHeader& header = Header();
    header.m_qwSize = HEADER + 8 * blocks;
    header.m_qwElementCount = total;
    header.m_dwBlockSize = BlockSize;
    m_qwElementCount = total;
    m_dwBlockCount = static_cast<uint32_t>(blocks);

    std::vector<T> gathered(repeat > 1 ? BlockSize : 0);
    uint64_t end = header.m_qwSize, left = room;
    for (uint32_t t = 0; t < m_dwBlockCount; ++t) {
        std::memcpy(m_pImage + HEADER + 8ull * t, &end, 8);
        const uint64_t start = static_cast<uint64_t>(t) * BlockSize;
        const uint32_t length = BlockLength(t);
        const T* source = input + start;
        if (repeat > 1) {
            for (uint32_t i = 0; i < length; ++i)
                gathered[i] = input[(start + i) % count];
            source = gathered.data();
        }
        const uint64_t used = m_coder.PackBlock(m_pImage + end, left, source, length, *m_packDictionary);
        const uint64_t advance = std::max<uint64_t>(used, minimumRoom);
        if (used == 0 || advance > left) {
            Clear();
            return false;
        }
        end += advance;
        left -= advance;
    }
    header.m_qwSize = extraRoom != 0 ? std::min(end + extraRoom, allocation) : end;
    if (shrink && allocation > header.m_qwSize) {
        if (uint8_t* smaller = static_cast<uint8_t*>(std::realloc(m_pImage, header.m_qwSize))) {
            m_pImage = smaller;
            m_qwAllocated = Header().m_qwSize;
        }
    }
    return true;
}

LZW_TEMPLATE
uint64_t LZW_CLASS::GetPackedSize() const { return m_pImage == nullptr ? 8 : Header().m_qwSize + 8; }

LZW_TEMPLATE
uint64_t LZW_CLASS::GetMemorySize() const
{
    return m_pFile != nullptr ? 8ull * m_dwBlockCount + 40 : GetPackedSize();
}

LZW_TEMPLATE
void LZW_CLASS::SetUserValue(uint32_t value)
{
    if (m_pImage != nullptr)
        Header().m_dwUserValue = value;
}

LZW_TEMPLATE
uint32_t LZW_CLASS::GetUserValue() const { return m_pImage == nullptr ? 0 : Header().m_dwUserValue; }

LZW_TEMPLATE
void LZW_CLASS::SetFileChunkElements(uint64_t elements)
{
    m_qwFileChunkElements = std::max<uint64_t>(BlockSize, elements / BlockSize * BlockSize);
}

LZW_TEMPLATE
bool LZW_CLASS::PackFromFile(const std::string& outputName, std::FILE* input, uint64_t count, uint16_t tag)
{
    constexpr uint64_t HEADER = sizeof(TPackedBufferHeader);
    const size_t elementBytes = (tag & PACKED_TAG_TWO_BYTE_ELEMENTS) != 0 ? 2 : 1;
    if (input == nullptr || elementBytes != sizeof(T))
        return false;
    const uint64_t blocks = count / BlockSize + (count % BlockSize != 0);
    if (blocks > UINT32_MAX)
        return false;
    const uint64_t chunkElements = std::min(m_qwFileChunkElements, std::max<uint64_t>(count, 1));
    std::unique_ptr<T[]> work(new (std::nothrow) T[chunkElements]);
    if (!work)
        return false;
    std::FILE* out = std::fopen(outputName.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::vector<uint64_t> offsets(blocks, 0);
    const uint64_t tableEnd = HEADER + 8 * blocks;
    bool ok = true;
    {
        const std::vector<uint8_t> placeholder(tableEnd, 0);
        ok = std::fwrite(placeholder.data(), 1, tableEnd, out) == tableEnd;
    }
    static constexpr uint8_t ZEROS[8] = {};
    uint64_t written = 0, blockIndex = 0;
    for (uint64_t start = 0; ok && start < count;) {
        const uint64_t length = std::min(chunkElements, count - start);
        ok = std::fread(work.get(), sizeof(T), length, input) == length && Pack(length, work.get(), false, 0, 0, 1);
        if (!ok)
            break;
        const uint64_t chunkHeader = HEADER + 8ull * m_dwBlockCount;
        const uint64_t bytes = Header().m_qwSize - chunkHeader;
        ok = std::fwrite(m_pImage + chunkHeader, 1, bytes, out) == bytes && std::fwrite(ZEROS, 1, 8, out) == 8;
        for (uint32_t j = 0; j < m_dwBlockCount; ++j)
            offsets[blockIndex++] = BlockOffset(j) - chunkHeader + tableEnd + written;
        written += bytes + 8;
        start += length;
    }
    Clear();
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        return false;

    out = std::fopen(outputName.c_str(), "r+b");
    if (out == nullptr)
        return false;
    TPackedBufferHeader header{};
    header.m_qwSize = (tableEnd + written) | (m_bPlain ? PACKED_SIZE_PLAIN_BIT : 0);
    header.m_qwElementCount = count;
    header.m_dwBlockSize = BlockSize;
    header.m_wTag = tag;
    ok = std::fwrite(&header, 1, sizeof header, out) == sizeof header;
    ok = ok && std::fwrite(offsets.data(), 8, blocks, out) == blocks;
    ok = std::fclose(out) == 0 && ok;
    return ok;
}

#undef LZW_CLASS
#undef LZW_TEMPLATE

template class CRandomAccessLZWBuffer<unsigned char, 8192, 0, 8, 1, 0>;
template class CRandomAccessLZWBuffer<unsigned short int, 8192, 0, 8, 1, 0>;
template class CRandomAccessLZWBuffer<unsigned char, 16384, 0, 8, 1, 0>;
template class CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 8, 1, 0>;
template class CRandomAccessLZWBuffer<unsigned char, 16384, 0, 1, 0, 0>;
template class CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 1, 0, 0>;

} // namespace RandomAccessLZWBuffer

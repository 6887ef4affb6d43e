// Random-access packed buffers: a long array of 8- or 16-bit elements packed in LZW blocks of 8192 or 16384
// elements, each block coded on its own so that one element is read by unpacking one block (only up to the
// element). The packed image is also the ".packed.lzw" file format:
//
//   0  u64  image size in bytes, header included (bits 0-62); in a file bit 63 = written with the plain dictionary
//   8  u64  element count
//  16  u32  block size in elements
//  20  u32  user value
//  24  u16  tag (the writer's flags; bit value 4: 2-byte elements)
//  26  u16  0,  28 u32 0
//  32  u64 per block: offset of the block's packed bytes from the start of the image; then the packed blocks.
//
// Every read unpacks its block anew into a decode slot (8 locked slots in the reading instances, 1 unlocked slot in
// the packing instances). Images from files are checked before use: a size, count or offset that does not fit
// makes Load fail, and a corrupt block makes Get throw ChessException; nothing is read outside the image.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "codec/lzw_coding.h"

namespace RandomAccessLZWBuffer {

// The header of a packed image.
struct TPackedBufferHeader {
    uint64_t m_qwSize;
    uint64_t m_qwElementCount;
    uint32_t m_dwBlockSize;
    uint32_t m_dwUserValue;
    uint16_t m_wTag;
    uint16_t m_wZero;
    uint32_t m_dwZero;
};
static_assert(sizeof(TPackedBufferHeader) == 32);

constexpr uint64_t PACKED_SIZE_PLAIN_BIT = 1ull << 63;
constexpr uint16_t PACKED_TAG_TWO_BYTE_ELEMENTS = 4;

// Message of the exception that Update raises.
inline constexpr const char* UPDATE_NOT_SUPPORTED_TEXT =
    "Call to Update for non-update'able instance of CRandomAccessLZWBuffer.";
// Message of the exception that Get raises for a block that does not decode.
inline constexpr const char* CORRUPT_BLOCK_TEXT = "Corrupt block in a packed buffer.";

class CRandomAccessPackedBufferBase {
public:
    virtual ~CRandomAccessPackedBufferBase() = default;

    virtual bool Load(const std::string& fileName, bool fileBacked) = 0;
    virtual bool Save(const std::string& fileName, bool callBeforeSave, uint16_t tag) = 0;
    // The element at index (below the element count); 8 or 16 bits wide.
    virtual uint16_t Get(uint64_t index, bool wholeBlock) = 0;
    // Packed buffers cannot be updated: always throws ChessException(UPDATE_NOT_SUPPORTED_TEXT).
    virtual void Update(uint64_t index, uint16_t value);
    // {heap array of the elements that the caller frees with free, element count}; {null, 0} when memory lacks.
    virtual std::pair<void*, uint64_t> UnpackAll() = 0;
    virtual uint16_t GetMaxValueIndexes(std::set<uint64_t>& indexes, uint32_t limit) = 0;
    virtual bool Pack(uint64_t count, const void* elements, bool shrink, uint32_t minimumRoom, uint32_t extraRoom,
                      uint32_t repeat) = 0;
    virtual uint64_t GetPackedSize() const = 0;
    virtual uint64_t GetMemorySize() const = 0;
    virtual void BeforeSave() = 0;
    virtual void ClearCaches() = 0;
    virtual void SetUserValue(uint32_t value) = 0;
    virtual uint32_t GetUserValue() const = 0;
    virtual uint32_t GetBlockSize() const = 0;
    virtual bool IsFileBacked() const = 0;
    virtual bool PackFromFile(const std::string& outputName, std::FILE* input, uint64_t count, uint16_t tag) = 0;
    virtual uint32_t GetElementSize() const = 0;
};

// T: element type (unsigned char or unsigned short int); BlockSize: 8192 or 16384; CacheSlots: decode slots;
// Locked: 1 when several threads may read at once. Reserved1 and Reserved2 are always 0.
template <typename T, uint32_t BlockSize, int Reserved1, int CacheSlots, int Locked, int Reserved2>
class CRandomAccessLZWBuffer final : public CRandomAccessPackedBufferBase {
public:
    using TCoder = TLZWCoder<T, BlockSize>;
    using TDictionary = typename TCoder::TDictionary;
    using TDecodeDictionary = typename TCoder::TDecodeDictionary;
    static constexpr uint64_t DEFAULT_FILE_CHUNK_ELEMENTS = 1ull << 29;
    // Bytes that one block read from a file may take: 1.1 block sizes.
    static constexpr uint32_t READ_BUFFER_BYTES = BlockSize * 11 / 10;

    // plain: the plain initial dictionary (else the primed one). The packing instances always use the plain one.
    explicit CRandomAccessLZWBuffer(bool plain = true);
    ~CRandomAccessLZWBuffer() override;
    CRandomAccessLZWBuffer(const CRandomAccessLZWBuffer&) = delete;
    CRandomAccessLZWBuffer& operator=(const CRandomAccessLZWBuffer&) = delete;

    bool Load(const std::string& fileName, bool fileBacked) override;
    bool Save(const std::string& fileName, bool callBeforeSave, uint16_t tag) override;
    uint16_t Get(uint64_t index, bool wholeBlock) override;
    std::pair<void*, uint64_t> UnpackAll() override;
    uint16_t GetMaxValueIndexes(std::set<uint64_t>& indexes, uint32_t limit) override;
    bool Pack(uint64_t count, const void* elements, bool shrink, uint32_t minimumRoom, uint32_t extraRoom,
              uint32_t repeat) override;
    uint64_t GetPackedSize() const override;
    uint64_t GetMemorySize() const override;
    void BeforeSave() override {}
    void ClearCaches() override {} // nothing is kept from one read to the next
    void SetUserValue(uint32_t value) override;
    uint32_t GetUserValue() const override;
    uint32_t GetBlockSize() const override { return BlockSize; }
    bool IsFileBacked() const override { return m_pFile != nullptr; }
    bool PackFromFile(const std::string& outputName, std::FILE* input, uint64_t count, uint16_t tag) override;
    uint32_t GetElementSize() const override { return 8 * sizeof(T); }

    // Takes a packed image from memory (copied), checked as Load checks a file.
    bool LoadImage(const void* image, uint64_t size);
    // The image (header, offsets, blocks) while in memory, else null.
    const uint8_t* Image() const { return m_pFile == nullptr ? m_pImage : nullptr; }
    uint64_t GetElementCount() const { return m_qwElementCount; }
    // Elements per chunk of PackFromFile (rounded down to whole blocks, at least one block); 2^29 by default.
    void SetFileChunkElements(uint64_t elements);

    // The block coding of this instance.
    uint64_t PackBlock(uint8_t* out, uint64_t capacity, const T* in, uint64_t n, TDictionary& work) const
    {
        return m_coder.PackBlock(out, capacity, in, n, work);
    }
    static bool FindString(const TDictionary& dictionary, const T* string, uint32_t length, uint32_t& place)
    {
        return TCoder::FindString(dictionary, string, length, place);
    }
    static void InitPlainDictionary(TDictionary& dictionary) { TCoder::InitPlainDictionary(dictionary); }
    static void InitPrimedDictionary(TDictionary& dictionary) { TCoder::InitPrimedDictionary(dictionary); }

private:
    struct TCacheSlot {
        std::atomic<int32_t> m_nOwner{-1};
        std::unique_ptr<T[]> m_block;
        std::unique_ptr<TDecodeDictionary> m_dictionary;
        std::unique_ptr<uint8_t[]> m_read; // file-backed mode only
    };

    void Clear();
    bool TakeCheckedImage(const TPackedBufferHeader& header, uint64_t available);
    uint64_t BlockOffset(uint32_t block) const;
    uint64_t BlockEnd(uint32_t block) const;
    uint32_t BlockLength(uint32_t block) const;
    TCacheSlot& AcquireCacheSlot(uint32_t block);
    void ReleaseCacheSlot(TCacheSlot& slot) { slot.m_nOwner.store(-1, std::memory_order_release); }
    // Unpacks `wanted` elements of the block into the slot; throws ChessException for a corrupt block.
    uint32_t UnpackBlock(uint32_t wanted, uint32_t block, TCacheSlot& slot);
    TPackedBufferHeader& Header() const { return *reinterpret_cast<TPackedBufferHeader*>(m_pImage); }

    TCoder m_coder;
    bool m_bPlain;
    uint8_t* m_pImage = nullptr;   // malloc'd; header and offsets only in the file-backed mode
    uint64_t m_qwAllocated = 0;
    std::FILE* m_pFile = nullptr;
    uint64_t m_qwElementCount = 0;
    uint32_t m_dwBlockCount = 0;
    uint32_t m_dwReadBytes = READ_BUFFER_BYTES;
    uint64_t m_qwFileChunkElements = DEFAULT_FILE_CHUNK_ELEMENTS;
    std::unique_ptr<TCacheSlot[]> m_slots;
    std::unique_ptr<TDictionary> m_packDictionary; // made when packing
    std::mutex m_wholeBufferLock;
    std::mutex m_slotLock;
};

// The reading instances (per-constructor dictionary, 8 locked slots) and the packing instances (1 slot).
using CPackedBufferByte8K = CRandomAccessLZWBuffer<unsigned char, 8192, 0, 8, 1, 0>;
using CPackedBufferWord8K = CRandomAccessLZWBuffer<unsigned short int, 8192, 0, 8, 1, 0>;
using CPackedBufferByte16K = CRandomAccessLZWBuffer<unsigned char, 16384, 0, 8, 1, 0>;
using CPackedBufferWord16K = CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 8, 1, 0>;
using CPackingBufferByte16K = CRandomAccessLZWBuffer<unsigned char, 16384, 0, 1, 0, 0>;
using CPackingBufferWord16K = CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 1, 0, 0>;

extern template class CRandomAccessLZWBuffer<unsigned char, 8192, 0, 8, 1, 0>;
extern template class CRandomAccessLZWBuffer<unsigned short int, 8192, 0, 8, 1, 0>;
extern template class CRandomAccessLZWBuffer<unsigned char, 16384, 0, 8, 1, 0>;
extern template class CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 8, 1, 0>;
extern template class CRandomAccessLZWBuffer<unsigned char, 16384, 0, 1, 0, 0>;
extern template class CRandomAccessLZWBuffer<unsigned short int, 16384, 0, 1, 0, 0>;

} // namespace RandomAccessLZWBuffer

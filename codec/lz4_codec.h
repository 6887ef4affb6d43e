// LZ4-style block codec and its chunked container.
//
// A block is a 16-byte header ("LZ4 " standard sequences, "LZ4e" extended sequences with offsets up to 16 MiB)
// followed by LZ4 sequences; the chunked container ("lz4 ", read also as "lz4e") is a 32-byte header followed by
// independent "LZ4 " blocks compressed on one thread per physical core. All integers are little-endian.
//
// Buffers handed over are heap blocks from malloc/realloc that the receiver releases with free. Every decoder
// checks its input: a header, size, offset or length that does not fit gives an error, never an access outside
// the buffers, and no allocation is sized by a field that the input cannot back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Block header.
struct TLZ4ContainerHeader {
    uint8_t m_byMagic[4];         // 'L' 'Z' '4' and the kind: ' ' standard, 'e' extended ('2': size at offset 12)
    uint32_t m_dwUncompressedSize;
    uint32_t m_dwTotalSize;       // the whole block, these 16 bytes included
    uint32_t m_dwReserved;        // written as 0
};
static_assert(sizeof(TLZ4ContainerHeader) == 16);

// Chunked container header.
struct TLZ4ChunkedHeader {
    uint8_t m_byMagic[4];         // "lz4 " ("lz4e" is read the same way)
    uint32_t m_dwUncompressedSize;
    uint32_t m_dwChunkBytes;      // total size of the chunks behind this header (the header not included)
    uint32_t m_dwChunkCount;
    uint8_t m_byReserved[16];
};
static_assert(sizeof(TLZ4ChunkedHeader) == 32);

// Why a decoding failed.
enum class TLZ4Error : uint8_t {
    None,
    ShortInput,        // fewer bytes than a header
    BadMagic,          // neither a block nor a container
    SizeNotBacked,     // the header's uncompressed size is more than the input can produce
    OutOfMemory,
    Truncated,         // a sequence is cut short by the end of the input
    BadOffset,         // a match reaches before the start of the output (or has offset 0)
    OutputOverrun,     // the sequences produce more than the header's uncompressed size
    BadChunkCount,     // more chunks than the container's bytes can hold
    BadChunk,          // a chunk header that does not fit the container, or a chunk that is not a block
};

// A short English description of the error.
const char* LZ4ErrorText(TLZ4Error error);

// Largest input that a block can hold (sizes are 32-bit in the headers).
constexpr uint64_t LZ4_MAX_INPUT = 0xFFFFFFFFull;

// Output capacity that a compression of n bytes needs: floor(n * 105 / 100) + 16, raised for short inputs to
// cover an all-literal block.
uint64_t LZ4CompressBound(uint64_t n);

// Compress n bytes into one block. out: null on entry lets the call allocate; non-null is the caller's buffer,
// and outSize on entry is its capacity, which must be at least LZ4CompressBound(n). On success out holds the
// block and outSize its total size. CompressLZ4 and CompressLZ4e shrink an allocation of their own to the
// block; CompressLZ4eKeepCapacity leaves its capacity at LZ4CompressBound(n).
bool CompressLZ4(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize);
bool CompressLZ4e(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize);
bool CompressLZ4eKeepCapacity(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize);
// CompressLZ4e when extended, else CompressLZ4.
bool CompressLZ4Block(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize, bool extended);

// Write one sequence (matchLength 0: literals only, the offset is ignored); returns the bytes written.
// A destination needs literalCount + literalCount / 255 + matchLength / 255 + 8 bytes.
size_t WriteLZ4Sequence(uint8_t* destination, uint64_t literalCount, uint64_t matchLength, const uint8_t* literals,
                        uint64_t offset);
size_t WriteLZ4eSequence(uint8_t* destination, uint64_t literalCount, uint64_t matchLength, const uint8_t* literals,
                         uint64_t offset);

// The match finder of one compression: 65,536 buckets of input positions in increasing order.
struct TLZ4MatchBuckets {
    std::vector<std::vector<uint32_t>> m_buckets = std::vector<std::vector<uint32_t>>(65536);
};

// Drop from every bucket the positions p with current - p >= the window (65,536 or 16,777,216).
void TrimLZ4Buckets(TLZ4MatchBuckets& buckets, uint64_t current);
void TrimLZ4eBuckets(TLZ4MatchBuckets& buckets, uint64_t current);

// Decode a block or a chunked container of `available` bytes. out: null on entry lets the call allocate
// (uncompressed size + 32 bytes); non-null is the caller's reallocatable buffer, outSize on entry its capacity,
// grown by realloc when below the uncompressed size + 16. On success outSize is the header's uncompressed size;
// output that the sequences leave short of it is zero-filled. On failure a buffer allocated by the call is freed
// (out null), a caller's buffer stays with the caller, outSize is 0, and *error (when given) says why.
bool DecompressLZ4(const uint8_t* block, uint64_t available, uint8_t*& out, uint64_t& outSize,
                   TLZ4Error* error = nullptr);

// ---- Chunked container ----

// Inputs from this size on go to the container when the machine has more than one physical core.
constexpr uint64_t LZ4_CHUNKED_THRESHOLD = 2097152;

// Physical processor cores of the machine (counted once); at least 1.
uint32_t CountPhysicalCores();

// The container when n >= 2 MiB and the machine has more than one physical core, else one "LZ4 " block.
bool CompressLZ4Auto(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize);
// Container with one chunk per physical core. out null: allocated by the call; non-null: outSize on entry is its
// capacity and a smaller buffer is grown by realloc. On success outSize is the container's total size.
bool CompressLZ4Chunked(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize);
// The same with a given core count (the chunking rule's count).
bool CompressLZ4ChunkedOn(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize, uint32_t cores);
// The chunk lengths for n bytes on `cores` cores: chunk size ceil(n / cores) raised to a multiple of 16, the last
// chunk the remainder. Chunks that would hold nothing are left out (an empty input is one empty chunk).
std::vector<uint64_t> LZ4ChunkLengths(uint64_t n, uint32_t cores);

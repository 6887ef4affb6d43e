// The LZ4-style block compressor (bucket match finder) and the checked block and container decoder.
#include "codec/lz4_codec.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the codec formats are little-endian");

namespace {

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Bytes equal from a and b, at most limit; reads nothing beyond a + limit and b + limit.
inline uint64_t CommonLength(const uint8_t* a, const uint8_t* b, uint64_t limit)
{
    uint64_t length = 0;
    while (length + 8 <= limit) {
        const uint64_t diff = Load64(a + length) ^ Load64(b + length);
        if (diff != 0)
            return length + (static_cast<uint64_t>(std::countr_zero(diff)) >> 3);
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

// A length value above a nibble: runs of 255 and one closing byte below 255 (written even when 0).
inline uint8_t* WriteLengthExtension(uint8_t* p, uint64_t value)
{
    while (value >= 255) {
        *p++ = 255;
        value -= 255;
    }
    *p++ = static_cast<uint8_t>(value);
    return p;
}

inline uint8_t* WriteTokenAndLiterals(uint8_t* p, uint64_t literalCount, uint64_t matchLength, const uint8_t* literals)
{
    const uint8_t literalNibble = static_cast<uint8_t>(std::min<uint64_t>(literalCount, 15));
    const uint8_t matchNibble = matchLength == 0 ? 0 : static_cast<uint8_t>(std::min<uint64_t>(matchLength - 4, 15));
    *p++ = static_cast<uint8_t>(literalNibble << 4 | matchNibble);
    if (literalCount >= 15)
        p = WriteLengthExtension(p, literalCount - 15);
    if (literalCount != 0)
        std::memcpy(p, literals, literalCount);
    return p + literalCount;
}

constexpr uint8_t MAGIC_BLOCK[3] = {'L', 'Z', '4'};
constexpr uint8_t MAGIC_CONTAINER[3] = {'l', 'z', '4'};

template <bool Extended>
struct TLZ4Kind {
    static constexpr uint64_t WINDOW = Extended ? 16777216 : 65536;
    static constexpr size_t BUCKET_CAPACITY = Extended ? 4096 : 2048;
    static constexpr size_t BUCKET_KEPT = Extended ? 4064 : 2032;
    static constexpr uint64_t TRIM_INTERVAL = WINDOW;
    static constexpr uint8_t KIND_BYTE = Extended ? 'e' : ' ';
};

inline uint32_t BucketOf(uint32_t v) { return ((v >> 15) ^ v) & 0xFFFF; }

template <bool Extended>
void TrimBuckets(TLZ4MatchBuckets& buckets, uint64_t current)
{
    for (std::vector<uint32_t>& bucket : buckets.m_buckets) {
        // Positions increase, so the stale ones are a prefix.
        auto keep = std::find_if(bucket.begin(), bucket.end(),
                                 [current](uint32_t p) { return current - p < TLZ4Kind<Extended>::WINDOW; });
        bucket.erase(bucket.begin(), keep);
    }
}

template <bool Extended>
size_t WriteSequence(uint8_t* destination, uint64_t literalCount, uint64_t matchLength, const uint8_t* literals,
                     uint64_t offset)
{
    uint8_t* p = WriteTokenAndLiterals(destination, literalCount, matchLength, literals);
    if (matchLength == 0)
        return static_cast<size_t>(p - destination);
    if constexpr (!Extended) {
        *p++ = static_cast<uint8_t>(offset);
        *p++ = static_cast<uint8_t>(offset >> 8);
        if (matchLength >= 19)
            p = WriteLengthExtension(p, matchLength - 19);
    } else {
        const bool threeBytes = offset >= 65536;
        if (matchLength >= 19) {
            const uint64_t extra = matchLength - 19;
            *p++ = static_cast<uint8_t>(std::min<uint64_t>(extra, 127) | (threeBytes ? 0x80 : 0));
            if (extra >= 127)
                p = WriteLengthExtension(p, extra - 127);
        }
        *p++ = static_cast<uint8_t>(offset);
        *p++ = static_cast<uint8_t>(offset >> 8);
        if (threeBytes && matchLength >= 19)
            *p++ = static_cast<uint8_t>(offset >> 16);
    }
    return static_cast<size_t>(p - destination);
}

// Bytes of a length extension for a value above a nibble.
inline uint64_t ExtensionSize(uint64_t value) { return value / 255 + 1; }

// Exact size of one sequence.
template <bool Extended>
uint64_t SequenceSize(uint64_t literalCount, uint64_t matchLength, uint64_t offset)
{
    uint64_t size = 1 + literalCount + (literalCount >= 15 ? ExtensionSize(literalCount - 15) : 0);
    if (matchLength == 0)
        return size;
    size += 2;
    if (matchLength >= 19) {
        if constexpr (Extended)
            size += 1 + (matchLength - 19 >= 127 ? ExtensionSize(matchLength - 19 - 127) : 0) + (offset >= 65536 ? 1 : 0);
        else
            size += ExtensionSize(matchLength - 19);
    }
    return size;
}

enum class TCompressMode { Shrink, KeepCapacity };

template <bool Extended>
bool CompressImpl(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize, TCompressMode mode)
{
    using Kind = TLZ4Kind<Extended>;
    if (n > LZ4_MAX_INPUT)
        return false;
    const uint64_t bound = LZ4CompressBound(n);
    const bool allocated = out == nullptr;
    uint64_t capacity = outSize;
    if (allocated) {
        out = static_cast<uint8_t*>(std::malloc(bound));
        if (out == nullptr)
            return false;
        capacity = bound;
    } else if (capacity < bound) {
        return false;
    }
    auto fail = [&]() {
        if (allocated) {
            std::free(out);
            out = nullptr;
        }
        outSize = 0;
        return false;
    };

    TLZ4ContainerHeader header{{'L', 'Z', '4', Kind::KIND_BYTE}, static_cast<uint32_t>(n), 0, 0};
    std::memcpy(out, &header, sizeof header);
    uint64_t size = sizeof header;

    TLZ4MatchBuckets buckets;
    uint64_t cur = 0, anchor = 0, indexed = 0, lastTrim = 0;
    while (cur < n) {
        if (cur >= 1) {
            for (uint64_t p = indexed; p < cur && n - p >= 4; ++p) {
                std::vector<uint32_t>& bucket = buckets.m_buckets[BucketOf(Load32(input + p))];
                if (bucket.size() >= Kind::BUCKET_CAPACITY)
                    bucket.erase(bucket.begin(), bucket.end() - static_cast<ptrdiff_t>(Kind::BUCKET_KEPT));
                bucket.push_back(static_cast<uint32_t>(p));
            }
            if (cur - lastTrim >= Kind::TRIM_INTERVAL) {
                TrimBuckets<Extended>(buckets, cur);
                lastTrim = cur;
            }
            indexed = cur;
        }

        uint64_t bestLength = 0, bestPosition = 0;
        if (n - cur >= 4) {
            const uint32_t v = Load32(input + cur);
            const std::vector<uint32_t>& bucket = buckets.m_buckets[BucketOf(v)];
            const uint64_t remaining = n - cur;
            for (size_t i = bucket.size(); i-- > 0;) {
                const uint64_t c = bucket[i];
                if (Load32(input + c) != v)
                    continue;
                const uint64_t d = cur - c;
                if (d >= Kind::WINDOW)
                    break;
                if (d < 4)
                    continue;
                uint64_t longest = remaining;
                if (d < 16 && longest > d)
                    longest = d;
                // Only a strictly longer match replaces the best: the byte just past it must agree too.
                if (longest <= bestLength || input[c + bestLength] != input[cur + bestLength])
                    continue;
                const uint64_t length = 4 + CommonLength(input + c + 4, input + cur + 4, longest - 4);
                if (length > bestLength && (!Extended || d < 65536 || length >= 19)) {
                    bestLength = length;
                    bestPosition = c;
                    if (length == remaining)
                        break; // nothing further back can be longer
                }
            }
        }

        if (bestLength != 0) {
            const uint64_t literals = cur - anchor;
            if (SequenceSize<Extended>(literals, bestLength, cur - bestPosition) > capacity - size)
                return fail();
            size += WriteSequence<Extended>(out + size, literals, bestLength, input + anchor, cur - bestPosition);
            cur += bestLength;
            anchor = cur;
        } else {
            ++cur;
        }
    }
    const uint64_t literals = n - anchor;
    if (SequenceSize<Extended>(literals, 0, 0) > capacity - size)
        return fail();
    size += WriteSequence<Extended>(out + size, literals, 0, input + anchor, 0);
    if (size > LZ4_MAX_INPUT)
        return fail();

    Store32(out + 8, static_cast<uint32_t>(size));
    outSize = size;
    if (allocated && mode == TCompressMode::Shrink && size < capacity) {
        if (uint8_t* shrunk = static_cast<uint8_t*>(std::realloc(out, size)))
            out = shrunk;
    }
    return true;
}

// Reads a length extension (runs of 255 closed by a byte below 255) and adds it to value.
inline bool ReadLengthExtension(const uint8_t* in, uint64_t available, uint64_t& pos, uint64_t& value)
{
    for (;;) {
        if (pos >= available)
            return false;
        const uint8_t b = in[pos++];
        value += b;
        if (b != 255)
            return true;
    }
}

// Copies a match of `length` bytes from `offset` back; the source may overlap the destination.
inline void CopyMatch(uint8_t* dst, uint64_t offset, uint64_t length)
{
    const uint8_t* src = dst - offset;
    if (offset >= length) {
        std::memcpy(dst, src, length);
    } else if (offset >= 8) {
        // Each 8-byte step reads bytes that are already final.
        uint64_t i = 0;
        for (; i + 8 <= length; i += 8)
            std::memcpy(dst + i, src + i, 8);
        for (; i < length; ++i)
            dst[i] = src[i];
    } else {
        for (uint64_t i = 0; i < length; ++i)
            dst[i] = src[i];
    }
}

// Decodes the sequences of one block (in[16 .. available)) into out[0 .. limit); produced receives the length.
TLZ4Error DecodeSequences(const uint8_t* in, uint64_t available, bool extended, uint8_t* out, uint64_t limit,
                          uint64_t& produced)
{
    uint64_t ip = sizeof(TLZ4ContainerHeader), op = 0;
    while (ip < available) {
        const uint8_t token = in[ip++];
        uint64_t literals = token >> 4;
        if (literals == 15 && !ReadLengthExtension(in, available, ip, literals))
            return TLZ4Error::Truncated;
        if (literals > available - ip)
            return TLZ4Error::Truncated;
        if (literals > limit - op)
            return TLZ4Error::OutputOverrun;
        std::memcpy(out + op, in + ip, literals);
        ip += literals;
        op += literals;
        if (ip >= available)
            break; // the closing sequence

        uint64_t length = token & 15;
        uint64_t offset;
        if (!extended) {
            if (available - ip < 2)
                return TLZ4Error::Truncated;
            offset = in[ip] | static_cast<uint64_t>(in[ip + 1]) << 8;
            ip += 2;
            if (length == 15 && !ReadLengthExtension(in, available, ip, length))
                return TLZ4Error::Truncated;
        } else {
            bool threeBytes = false;
            if (length == 15) {
                if (ip >= available)
                    return TLZ4Error::Truncated;
                const uint8_t lengthByte = in[ip++];
                threeBytes = (lengthByte & 0x80) != 0;
                length += lengthByte & 0x7F;
                if ((lengthByte & 0x7F) == 127 && !ReadLengthExtension(in, available, ip, length))
                    return TLZ4Error::Truncated;
            }
            const uint64_t offsetBytes = threeBytes ? 3 : 2;
            if (available - ip < offsetBytes)
                return TLZ4Error::Truncated;
            offset = in[ip] | static_cast<uint64_t>(in[ip + 1]) << 8;
            if (threeBytes)
                offset |= static_cast<uint64_t>(in[ip + 2]) << 16;
            ip += offsetBytes;
        }
        length += 4;
        if (offset == 0 || offset > op)
            return TLZ4Error::BadOffset;
        if (length > limit - op)
            return TLZ4Error::OutputOverrun;
        CopyMatch(out + op, offset, length);
        op += length;
    }
    produced = op;
    return TLZ4Error::None;
}

// The most output that `available` input bytes of sequences can describe: a length extension byte adds at most
// 255 bytes of output, and no other byte adds more.
inline uint64_t MaxExpansion(uint64_t available) { return available * 255 + 64; }

inline uint32_t BlockUncompressedSize(const uint8_t* block)
{
    return Load32(block + (block[3] == '2' ? 12 : 4));
}

// Makes sure out can take `needed` bytes (allocating `allocateSize` when out is null).
bool ProvideOutput(uint8_t*& out, uint64_t& capacity, bool allocated, uint64_t needed, uint64_t allocateSize)
{
    if (allocated) {
        out = static_cast<uint8_t*>(std::malloc(allocateSize));
        capacity = allocateSize;
        return out != nullptr;
    }
    if (capacity >= needed)
        return true;
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(out, needed));
    if (grown == nullptr)
        return false;
    out = grown;
    capacity = needed;
    return true;
}

TLZ4Error DecodeBlock(const uint8_t* block, uint64_t available, uint8_t*& out, uint64_t& outSize, bool allocated)
{
    if (available < sizeof(TLZ4ContainerHeader))
        return TLZ4Error::ShortInput;
    if (std::memcmp(block, MAGIC_BLOCK, 3) != 0)
        return TLZ4Error::BadMagic;
    const uint64_t size = BlockUncompressedSize(block);
    if (size > MaxExpansion(available))
        return TLZ4Error::SizeNotBacked;
    uint64_t capacity = outSize;
    if (!ProvideOutput(out, capacity, allocated, size + 16, size + 32))
        return TLZ4Error::OutOfMemory;
    uint64_t produced = 0;
    const TLZ4Error error = DecodeSequences(block, available, block[3] == 'e', out, size, produced);
    if (error != TLZ4Error::None)
        return error;
    std::memset(out + produced, 0, size - produced);
    outSize = size;
    return TLZ4Error::None;
}

TLZ4Error DecodeContainer(const uint8_t* in, uint64_t available, uint8_t*& out, uint64_t& outSize, bool allocated)
{
    constexpr uint64_t HEADER = sizeof(TLZ4ChunkedHeader);
    constexpr uint64_t SMALLEST_CHUNK = sizeof(TLZ4ContainerHeader) + 1;
    if (available < HEADER)
        return TLZ4Error::ShortInput;
    const uint64_t size = Load32(in + 4);
    const uint64_t count = Load32(in + 12);
    if (count > (available - HEADER) / SMALLEST_CHUNK)
        return TLZ4Error::BadChunkCount;
    if (size > MaxExpansion(available))
        return TLZ4Error::SizeNotBacked;
    uint64_t capacity = outSize;
    if (!ProvideOutput(out, capacity, allocated, size + 16, size + 16))
        return TLZ4Error::OutOfMemory;

    uint64_t position = HEADER, produced = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (available - position < sizeof(TLZ4ContainerHeader))
            return TLZ4Error::BadChunk;
        const uint8_t* chunk = in + position;
        const uint64_t chunkSize = Load32(chunk + 8);
        if (chunkSize < SMALLEST_CHUNK || chunkSize > available - position || std::memcmp(chunk, MAGIC_BLOCK, 3) != 0)
            return TLZ4Error::BadChunk;
        const uint64_t chunkUncompressed = BlockUncompressedSize(chunk);
        if (chunkUncompressed > size - produced)
            return TLZ4Error::OutputOverrun;
        uint64_t chunkProduced = 0;
        const TLZ4Error error =
            DecodeSequences(chunk, chunkSize, chunk[3] == 'e', out + produced, chunkUncompressed, chunkProduced);
        if (error != TLZ4Error::None)
            return error;
        produced += chunkProduced;
        position += chunkSize;
    }
    std::memset(out + produced, 0, size - produced);
    outSize = size;
    return TLZ4Error::None;
}

} // namespace

const char* LZ4ErrorText(TLZ4Error error)
{
    switch (error) {
    case TLZ4Error::None: return "no error";
    case TLZ4Error::ShortInput: return "the input is shorter than its header";
    case TLZ4Error::BadMagic: return "the input is not an LZ4 block or container";
    case TLZ4Error::SizeNotBacked: return "the uncompressed size is larger than the input can hold";
    case TLZ4Error::OutOfMemory: return "the output cannot be allocated";
    case TLZ4Error::Truncated: return "a sequence is cut short by the end of the input";
    case TLZ4Error::BadOffset: return "a match reaches before the start of the output";
    case TLZ4Error::OutputOverrun: return "the sequences produce more than the uncompressed size";
    case TLZ4Error::BadChunkCount: return "the chunk count does not fit the container";
    case TLZ4Error::BadChunk: return "a chunk does not fit the container or is not a block";
    }
    return "unknown error";
}

uint64_t LZ4CompressBound(uint64_t n)
{
    // An all-literal block: header, token, extension bytes and the literals.
    const uint64_t allLiterals = sizeof(TLZ4ContainerHeader) + 1 + n / 255 + 1 + n;
    return std::max(n * 105 / 100 + 16, allLiterals);
}

bool CompressLZ4(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize)
{
    return CompressImpl<false>(input, n, out, outSize, TCompressMode::Shrink);
}

bool CompressLZ4e(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize)
{
    return CompressImpl<true>(input, n, out, outSize, TCompressMode::Shrink);
}

bool CompressLZ4eKeepCapacity(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize)
{
    return CompressImpl<true>(input, n, out, outSize, TCompressMode::KeepCapacity);
}

bool CompressLZ4Block(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize, bool extended)
{
    return extended ? CompressLZ4e(input, n, out, outSize) : CompressLZ4(input, n, out, outSize);
}

size_t WriteLZ4Sequence(uint8_t* destination, uint64_t literalCount, uint64_t matchLength, const uint8_t* literals,
                        uint64_t offset)
{
    return WriteSequence<false>(destination, literalCount, matchLength, literals, offset);
}

size_t WriteLZ4eSequence(uint8_t* destination, uint64_t literalCount, uint64_t matchLength, const uint8_t* literals,
                         uint64_t offset)
{
    return WriteSequence<true>(destination, literalCount, matchLength, literals, offset);
}

void TrimLZ4Buckets(TLZ4MatchBuckets& buckets, uint64_t current) { TrimBuckets<false>(buckets, current); }
void TrimLZ4eBuckets(TLZ4MatchBuckets& buckets, uint64_t current) { TrimBuckets<true>(buckets, current); }

bool DecompressLZ4(const uint8_t* block, uint64_t available, uint8_t*& out, uint64_t& outSize, TLZ4Error* error)
{
    const bool allocated = out == nullptr;
    TLZ4Error result;
    if (block == nullptr || available < 4)
        result = TLZ4Error::ShortInput;
    else if (std::memcmp(block, MAGIC_CONTAINER, 3) == 0 && (block[3] == ' ' || block[3] == 'e'))
        result = DecodeContainer(block, available, out, outSize, allocated);
    else
        result = DecodeBlock(block, available, out, outSize, allocated);
    if (error != nullptr)
        *error = result;
    if (result == TLZ4Error::None)
        return true;
    if (allocated) {
        std::free(out);
        out = nullptr;
    }
    outSize = 0;
    return false;
}

// LZW coding of one block of a random-access packed buffer: no clear code and no end code; the dictionary starts
// from a fixed initial dictionary in every block and grows until it is full; codes are packed least significant
// bit first, each as wide as the bit length of the encoder's entry count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace RandomAccessLZWBuffer {

constexpr uint32_t BitLength(uint32_t value)
{
    uint32_t bits = 0;
    while (value != 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// The encoder's working dictionary: a string pool of entries (length, code, elements) and an index of the
// entries' pool positions sorted by string. For 8-bit elements an entry takes a length byte, a 16-bit code in two
// bytes and the bytes; for 16-bit elements a length unit, a code unit and the elements.
template <typename T, uint32_t Limit>
struct TLZWDictionary {
    static constexpr uint32_t POOL_UNITS = Limit * 16;
    static constexpr uint32_t ENTRY_HEADER = sizeof(T) == 1 ? 3 : 2;
    static constexpr uint32_t MAX_LENGTH = sizeof(T) == 1 ? 255 : 65535;

    uint32_t m_dwCount = 0;
    uint32_t m_dwWidth = 0;
    uint32_t m_dwThreshold = 1;
    uint32_t m_dwPoolUsed = 0;
    T m_pool[POOL_UNITS];
    uint32_t m_dwIndex[Limit];

    uint32_t Length(uint32_t position) const { return m_pool[position]; }
    uint32_t Code(uint32_t position) const
    {
        if constexpr (sizeof(T) == 1)
            return m_pool[position + 1] | static_cast<uint32_t>(m_pool[position + 2]) << 8;
        else
            return m_pool[position + 1];
    }
    const T* Elements(uint32_t position) const { return m_pool + position + ENTRY_HEADER; }

    void Reset()
    {
        m_dwCount = 0;
        m_dwWidth = 0;
        m_dwThreshold = 1;
        m_dwPoolUsed = 0;
    }

    // Copies the used part of another dictionary (the template).
    void CopyFrom(const TLZWDictionary& source)
    {
        m_dwCount = source.m_dwCount;
        m_dwWidth = source.m_dwWidth;
        m_dwThreshold = source.m_dwThreshold;
        m_dwPoolUsed = source.m_dwPoolUsed;
        std::memcpy(m_pool, source.m_pool, source.m_dwPoolUsed * sizeof(T));
        std::memcpy(m_dwIndex, source.m_dwIndex, source.m_dwCount * sizeof(uint32_t));
    }

    // Adds a string at the given place of the sorted index with the next code; false when it does not fit.
    bool Add(const T* string, uint32_t length, uint32_t place)
    {
        if (m_dwCount >= Limit || length > MAX_LENGTH || m_dwPoolUsed + ENTRY_HEADER + length > POOL_UNITS)
            return false;
        const uint32_t position = m_dwPoolUsed;
        m_pool[position] = static_cast<T>(length);
        if constexpr (sizeof(T) == 1) {
            m_pool[position + 1] = static_cast<T>(m_dwCount);
            m_pool[position + 2] = static_cast<T>(m_dwCount >> 8);
        } else {
            m_pool[position + 1] = static_cast<T>(m_dwCount);
        }
        std::memcpy(m_pool + position + ENTRY_HEADER, string, length * sizeof(T));
        m_dwPoolUsed += ENTRY_HEADER + length;
        std::memmove(m_dwIndex + place + 1, m_dwIndex + place, (m_dwCount - place) * sizeof(uint32_t));
        m_dwIndex[place] = position;
        if (++m_dwCount == m_dwThreshold) {
            ++m_dwWidth;
            m_dwThreshold <<= 1;
        }
        return true;
    }
};

// One decoded entry: where its elements are (the initial dictionary's pool, or earlier output of the block being
// decoded) and how many there are.
template <typename T>
struct TLZWDecodeEntry {
    const T* m_p;
    uint32_t m_dwLength;
};

// The decoder's per-slot working state: the entries added while a block is decoded.
template <typename T, uint32_t Limit>
struct TLZWDecodeDictionary {
    TLZWDecodeEntry<T> m_entries[Limit];
};

// Element order of the dictionary: 8-bit elements as unsigned bytes, 16-bit elements by the sign of their
// difference as a signed 16-bit number (so 65535 comes before 0).
template <typename T>
inline int CompareElements(T a, T b)
{
    if constexpr (sizeof(T) == 1)
        return static_cast<int>(a) - static_cast<int>(b);
    else
        return static_cast<int16_t>(static_cast<uint16_t>(a - b));
}

// The coder of one buffer kind: element type T and block size (8192 or 16384 elements). It owns the template
// dictionary, built once, from which every block starts.
template <typename T, uint32_t BlockSize>
class TLZWCoder {
public:
    static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t>);
    static constexpr uint32_t LIMIT = BlockSize / 4;
    static constexpr uint32_t WIDEST_CODE = BitLength(LIMIT);
    using TDictionary = TLZWDictionary<T, LIMIT>;
    using TDecodeDictionary = TLZWDecodeDictionary<T, LIMIT>;

    explicit TLZWCoder(bool plain) : m_template(std::make_unique<TDictionary>())
    {
        if (plain)
            InitPlainDictionary(*m_template);
        else
            InitPrimedDictionary(*m_template);
        m_initial = std::make_unique<TLZWDecodeEntry<T>[]>(m_template->m_dwCount);
        for (uint32_t code = 0; code < m_template->m_dwCount; ++code) {
            const uint32_t position = m_template->m_dwIndex[code];
            m_initial[code] = {m_template->Elements(position), m_template->Length(position)};
        }
    }

    const TDictionary& Template() const { return *m_template; }

    // Whether the string is an entry, and its place in the sorted index (or where it would be inserted).
    static bool FindString(const TDictionary& dictionary, const T* string, uint32_t length, uint32_t& place)
    {
        uint32_t low = 0, high = dictionary.m_dwCount;
        while (low < high) {
            const uint32_t middle = (low + high) / 2;
            const uint32_t position = dictionary.m_dwIndex[middle];
            const int order = CompareWithEntry(dictionary, position, string, length);
            if (order == 0) {
                place = middle;
                return true;
            }
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
        place = low;
        return false;
    }

    // Each single value of the alphabet: bytes 0 to 255, or 16-bit values 0 to 1023.
    static void InitPlainDictionary(TDictionary& dictionary)
    {
        dictionary.Reset();
        constexpr uint32_t values = sizeof(T) == 1 ? 256 : 1024;
        for (uint32_t v = 0; v < values; ++v) {
            const T element = static_cast<T>(v);
            dictionary.Add(&element, 1, dictionary.m_dwCount);
        }
    }

    // The plain entries, the pairs (v, all-ones) for v = 1 to 20 and the runs of all-ones (lengths 2 to 128 for
    // bytes; 1 to 128 for 16-bit values, where 65535 is no single value of the plain alphabet), in string order.
    static void InitPrimedDictionary(TDictionary& dictionary)
    {
        dictionary.Reset();
        constexpr T ones = static_cast<T>(~T{0});
        T run[128];
        std::fill(std::begin(run), std::end(run), ones);
        auto addValueAndPair = [&](uint32_t v) {
            const T pair[2] = {static_cast<T>(v), ones};
            dictionary.Add(pair, 1, dictionary.m_dwCount);
            if (v >= 1 && v <= 20)
                dictionary.Add(pair, 2, dictionary.m_dwCount);
        };
        if constexpr (sizeof(T) == 1) {
            for (uint32_t v = 0; v < 255; ++v)
                addValueAndPair(v);
            for (uint32_t length = 1; length <= 128; ++length)
                dictionary.Add(run, length, dictionary.m_dwCount);
        } else {
            for (uint32_t length = 1; length <= 128; ++length)
                dictionary.Add(run, length, dictionary.m_dwCount);
            for (uint32_t v = 0; v < 1024; ++v)
                addValueAndPair(v);
        }
    }

    // Packs n >= 1 elements into a zero-filled output of `capacity` bytes with greedy LZW. Returns the bytes used,
    // or 0 when the codes do not fit (or an element is outside the alphabet).
    uint64_t PackBlock(uint8_t* out, uint64_t capacity, const T* in, uint64_t n, TDictionary& work) const
    {
        if (n == 0)
            return 0;
        work.CopyFrom(*m_template);
        const uint64_t maxBits = std::min<uint64_t>(capacity * 8, 4294967294ull);
        uint64_t bit = 0, pos = 0;
        for (;;) {
            uint32_t place = 0;
            if (!FindString(work, in + pos, 1, place))
                return 0;
            uint32_t code = work.Code(work.m_dwIndex[place]);
            uint32_t length = 1;
            uint32_t insertPlace = 0;
            bool extendable = false;
            while (pos + length < n) {
                if (FindString(work, in + pos, length + 1, place)) {
                    ++length;
                    code = work.Code(work.m_dwIndex[place]);
                } else {
                    insertPlace = place;
                    extendable = true;
                    break;
                }
            }
            if (bit + work.m_dwWidth > maxBits)
                return 0;
            WriteCode(out, bit, code, work.m_dwWidth);
            bit += work.m_dwWidth;
            if (!extendable)
                return (bit + 7) / 8;
            if (work.m_dwCount < LIMIT && !work.Add(in + pos, length + 1, insertPlace))
                return 0;
            pos += length;
        }
    }

    // Unpacks at least `wanted` (1 to BlockSize) elements from `packedLength` bytes into `block` (BlockSize
    // elements). Returns the count produced (whole strings, at most BlockSize), or 0 for a corrupt code stream.
    uint32_t UnpackBlock(uint32_t wanted, const uint8_t* packed, uint64_t packedLength, T* block,
                         TDecodeDictionary& work) const
    {
        if (wanted == 0 || wanted > BlockSize)
            return 0;
        const uint32_t initialCount = m_template->m_dwCount;
        const uint64_t availableBits = packedLength * 8;
        uint32_t count = initialCount;
        uint64_t bit = 0;
        auto entry = [&](uint32_t code) -> const TLZWDecodeEntry<T>& {
            return code < initialCount ? m_initial[code] : work.m_entries[code];
        };

        uint32_t width = BitLength(count);
        if (bit + width > availableBits)
            return 0;
        uint32_t code = ReadCode(packed, bit, width);
        bit += width;
        if (code >= count)
            return 0;
        const TLZWDecodeEntry<T>& first = entry(code);
        if (first.m_dwLength > BlockSize)
            return 0;
        std::memcpy(block, first.m_p, first.m_dwLength * sizeof(T));
        uint32_t produced = first.m_dwLength;
        uint32_t previousStart = 0, previousLength = first.m_dwLength;

        while (produced < wanted) {
            width = count < LIMIT ? BitLength(count + 1) : BitLength(count);
            if (bit + width > availableBits)
                return 0;
            code = ReadCode(packed, bit, width);
            bit += width;
            uint32_t length;
            if (code < count) {
                const TLZWDecodeEntry<T>& current = entry(code);
                length = current.m_dwLength;
                if (length > BlockSize - produced)
                    return 0;
                std::memcpy(block + produced, current.m_p, length * sizeof(T));
            } else if (code == count && count < LIMIT) {
                // The entry that this step completes: the previous string and its own first element.
                length = previousLength + 1;
                if (length > BlockSize - produced)
                    return 0;
                std::memcpy(block + produced, block + previousStart, previousLength * sizeof(T));
                block[produced + previousLength] = block[previousStart];
            } else {
                return 0;
            }
            if (count < LIMIT)
                work.m_entries[count++] = {block + previousStart, previousLength + 1};
            previousStart = produced;
            previousLength = length;
            produced += length;
        }
        return produced;
    }

private:
    static int CompareWithEntry(const TDictionary& dictionary, uint32_t position, const T* string, uint32_t length)
    {
        const uint32_t entryLength = dictionary.Length(position);
        const T* elements = dictionary.Elements(position);
        const uint32_t common = std::min(entryLength, length);
        for (uint32_t i = 0; i < common; ++i) {
            const int order = CompareElements<T>(elements[i], string[i]);
            if (order != 0)
                return order;
        }
        return entryLength < length ? -1 : entryLength > length ? 1 : 0;
    }

    static void WriteCode(uint8_t* out, uint64_t bit, uint32_t code, uint32_t width)
    {
        const uint64_t byte = bit >> 3;
        const uint32_t shift = static_cast<uint32_t>(bit & 7);
        const uint32_t bits = code << shift;
        const uint32_t bytes = (shift + width + 7) / 8;
        for (uint32_t i = 0; i < bytes; ++i)
            out[byte + i] |= static_cast<uint8_t>(bits >> (8 * i));
    }

    static uint32_t ReadCode(const uint8_t* packed, uint64_t bit, uint32_t width)
    {
        const uint64_t byte = bit >> 3;
        const uint32_t shift = static_cast<uint32_t>(bit & 7);
        const uint32_t bytes = (shift + width + 7) / 8;
        uint32_t value = 0;
        for (uint32_t i = 0; i < bytes; ++i)
            value |= static_cast<uint32_t>(packed[byte + i]) << (8 * i);
        return (value >> shift) & ((1u << width) - 1);
    }

    std::unique_ptr<TDictionary> m_template;
    std::unique_ptr<TLZWDecodeEntry<T>[]> m_initial;
};

} // namespace RandomAccessLZWBuffer

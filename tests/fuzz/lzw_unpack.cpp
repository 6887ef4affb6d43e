// Fuzz target: LZW block unpacking of any code stream with each element width and block size.
#include <memory>
#include <vector>

#include "codec/lzw_coding.h"

using namespace RandomAccessLZWBuffer;

namespace {

template <typename T, uint32_t BlockSize>
void Unpack(bool plain, uint32_t wanted, const uint8_t* data, size_t size)
{
    static const TLZWCoder<T, BlockSize> plainCoder(true), primedCoder(false);
    static auto work = std::make_unique<typename TLZWCoder<T, BlockSize>::TDecodeDictionary>();
    static std::vector<T> block(BlockSize);
    const auto& coder = plain ? plainCoder : primedCoder;
    coder.UnpackBlock(1 + wanted % BlockSize, data, size, block.data(), *work);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t kind = data[0];
    const uint32_t wanted = data[1] | static_cast<uint32_t>(data[2]) << 8;
    data += 3;
    size -= 3;
    const bool plain = kind & 1;
    switch ((kind >> 1) & 3) {
    case 0: Unpack<uint8_t, 8192>(plain, wanted, data, size); break;
    case 1: Unpack<uint8_t, 16384>(plain, wanted, data, size); break;
    case 2: Unpack<uint16_t, 8192>(plain, wanted, data, size); break;
    default: Unpack<uint16_t, 16384>(plain, wanted, data, size); break;
    }
    return 0;
}

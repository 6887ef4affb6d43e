// Fuzz target: a packed image (".packed.lzw" contents) checked by LoadImage, then read whole and element-wise.
#include <cstdlib>

#include "codec/random_access_lzw_buffer.h"
#include "core/rules/chessboard.h"

using namespace RandomAccessLZWBuffer;

namespace {

template <typename TBuffer>
void ReadAll(bool plain, const uint8_t* data, size_t size)
{
    static TBuffer plainBuffer(true), primedBuffer(false);
    TBuffer& buffer = plain ? plainBuffer : primedBuffer;
    if (!buffer.LoadImage(data, size))
        return;
    try {
        auto [elements, count] = buffer.UnpackAll();
        std::free(elements);
    } catch (const ChessException&) {
    }
    const uint64_t count = buffer.GetElementCount();
    for (uint64_t i = 0; count != 0 && i < 4; ++i) {
        try {
            buffer.Get((i * 7919 + size) % count, i % 2 == 0);
        } catch (const ChessException&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool plain = (data[0] & 4) != 0;
    switch (data[0] & 3) {
    case 0: ReadAll<CPackedBufferByte8K>(plain, data + 1, size - 1); break;
    case 1: ReadAll<CPackedBufferWord8K>(plain, data + 1, size - 1); break;
    case 2: ReadAll<CPackedBufferByte16K>(plain, data + 1, size - 1); break;
    default: ReadAll<CPackedBufferWord16K>(plain, data + 1, size - 1); break;
    }
    return 0;
}

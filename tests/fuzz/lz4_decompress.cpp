// Fuzz target: DecompressLZ4 on any bytes (blocks and containers), into its own and into a caller's buffer.
#include <cstdlib>
#include <cstring>

#include "codec/lz4_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* out = nullptr;
    uint64_t outSize = 0;
    if (DecompressLZ4(data, size, out, outSize)) {
        // Touch every byte the decoder claims to have produced.
        volatile uint8_t sum = 0;
        for (uint64_t i = 0; i < outSize; ++i)
            sum = static_cast<uint8_t>(sum + out[i]);
    }
    std::free(out);

    uint64_t capacity = 64;
    uint8_t* given = static_cast<uint8_t*>(std::malloc(capacity));
    outSize = capacity;
    DecompressLZ4(data, size, given, outSize);
    std::free(given);
    return 0;
}

// Helpers of the codec tests: owned malloc buffers, byte vectors from hex and test data.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

struct TFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using TMallocBytes = std::unique_ptr<uint8_t, TFreeDeleter>;

inline std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return bytes;
}

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

// Text-like data with repeats near and far, runs and a few random stretches.
inline std::vector<uint8_t> StructuredBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    static const char* words[] = {"white ", "mates ", "in ", "three ", "Qa7-f2 ", "keys: ", "e2e4 ", "zugzwang "};
    std::vector<uint8_t> bytes;
    bytes.reserve(n);
    while (bytes.size() < n) {
        const uint32_t kind = rng() % 10;
        if (kind < 6) {
            const char* w = words[rng() % 8];
            while (*w && bytes.size() < n)
                bytes.push_back(static_cast<uint8_t>(*w++));
        } else if (kind < 8) {
            const size_t run = rng() % 300;
            const uint8_t v = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng());
            for (size_t i = 0; i < run && bytes.size() < n; ++i)
                bytes.push_back(v);
        } else if (kind < 9 && bytes.size() > 100) {
            const size_t from = rng() % bytes.size();
            const size_t length = std::min<size_t>(rng() % 500, bytes.size() - from);
            for (size_t i = 0; i < length && bytes.size() < n; ++i)
                bytes.push_back(bytes[from + i]);
        } else {
            for (int i = 0; i < 20 && bytes.size() < n; ++i)
                bytes.push_back(static_cast<uint8_t>(rng()));
        }
    }
    return bytes;
}

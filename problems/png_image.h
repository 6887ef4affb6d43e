// PNG files as 32-bit pictures in the layout of a clipboard bitmap: blue, green, red and a fourth byte, rows
// bottom-up. Read and written with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest picture read: sides up to 32767 pixels (the diagram recogniser's limit) and at most 64 Mpixels.
constexpr uint32_t PNG_MAX_SIDE = 32767;
constexpr uint64_t PNG_MAX_PIXELS = 64ull * 1024 * 1024;

struct TBgraImage {
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<uint8_t> m_vPixels; // 4 bytes a pixel, bottom row first
};

// Reads any PNG (grey, palette, 16-bit, interlaced, with alpha) into 32-bit pixels; transparent parts are put
// on white and the fourth byte is 255. Colour values are taken as stored (no gamma correction); chunks other than
// those of the picture (texts, profiles, ...) are skipped unread. The size is checked against the limits above
// before anything is allocated. False with a message in error.
bool ReadPngFile(const std::string& path, TBgraImage& image, std::string& error);

// Writes the picture as an 8-bit RGB PNG (the fourth byte is dropped). False with a message in error.
bool WritePngFile(const std::string& path, const TBgraImage& image, std::string& error);

#include "problems/png_image.h"

#include <cstring>
#include <new>

#include <png.h>

namespace {

// Frees the reader's or writer's state on every way out.
struct TPngImageGuard {
    png_image& m_image;
    ~TPngImageGuard() { png_image_free(&m_image); }
};

std::string PngMessage(const png_image& image) { return image.message[0] != 0 ? image.message : "unknown error"; }

} // namespace

bool ReadPngFile(const std::string& path, TBgraImage& image, std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    TPngImageGuard guard{png};
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "Cannot read the PNG file " + path + ": " + PngMessage(png);
        return false;
    }
    if (png.width == 0 || png.height == 0 || png.width > PNG_MAX_SIDE || png.height > PNG_MAX_SIDE ||
        static_cast<uint64_t>(png.width) * png.height > PNG_MAX_PIXELS) {
        error = "The picture " + path + " is too large (" + std::to_string(png.width) + " x " +
                std::to_string(png.height) + " pixels).";
        return false;
    }
    png.format = PNG_FORMAT_BGRA;
    const size_t size = static_cast<size_t>(png.width) * png.height * 4;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(size);
    } catch (const std::bad_alloc&) {
        error = "Not enough memory for the picture " + path + ".";
        return false;
    }
    // A negative row stride stores the rows bottom-up.
    const png_int_32 stride = -static_cast<png_int_32>(png.width * 4);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), stride, nullptr)) {
        error = "Cannot read the PNG file " + path + ": " + PngMessage(png);
        return false;
    }
    // Put the picture on white (8-bit colour values are not premultiplied).
    for (size_t i = 0; i < size; i += 4) {
        const unsigned alpha = pixels[i + 3];
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * alpha + 255 * (255 - alpha) + 127) / 255);
        pixels[i + 3] = 255;
    }
    image.m_nWidth = static_cast<int>(png.width);
    image.m_nHeight = static_cast<int>(png.height);
    image.m_vPixels = std::move(pixels);
    return true;
}

bool WritePngFile(const std::string& path, const TBgraImage& image, std::string& error)
{
    if (image.m_nWidth < 1 || image.m_nHeight < 1 ||
        image.m_vPixels.size() != static_cast<size_t>(image.m_nWidth) * image.m_nHeight * 4) {
        error = "No picture to write to " + path + ".";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.m_nWidth);
    png.height = static_cast<png_uint_32>(image.m_nHeight);
    png.format = PNG_FORMAT_BGR;
    TPngImageGuard guard{png};
    std::vector<uint8_t> rgb(static_cast<size_t>(image.m_nWidth) * image.m_nHeight * 3);
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3)
        std::memcpy(&rgb[j], &image.m_vPixels[i], 3);
    const png_int_32 stride = -static_cast<png_int_32>(png.width * 3);
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), stride, nullptr)) {
        error = "Cannot write the PNG file " + path + ": " + PngMessage(png);
        return false;
    }
    return true;
}

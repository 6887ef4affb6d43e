#include "problems/png_image.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>
#include <sys/stat.h>

namespace {

// Frees the writer's state on every way out.
struct TPngImageGuard {
    png_image& m_image;
    ~TPngImageGuard() { png_image_free(&m_image); }
};

std::string PngMessage(const png_image& image) { return image.message[0] != 0 ? image.message : "unknown error"; }

// libpng keeps nothing of a file but the picture: every chunk besides the header, palette, transparency, picture
// data and end is skipped unread, whatever length it claims (a text chunk claiming 2 GB would otherwise be
// allocated and cleared in full before the end of the file is noticed). These limits stand behind that for
// whatever libpng still buffers or inflates.
constexpr png_alloc_size_t PNG_MAX_CHUNK_BYTES = 1 << 20;
constexpr png_uint_32 PNG_MAX_KEPT_CHUNKS = 16;
constexpr uint64_t DEFLATE_MAX_EXPANSION = 1032;

// A reader's libpng state and the message of the error that ended it.
struct TPngReader {
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    char m_message[200] = "";
    ~TPngReader() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
};

// libpng's error handler must not return: it keeps the message and jumps back into RunPngStep.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    TPngReader& reader = *static_cast<TPngReader*>(png_get_error_ptr(png));
    std::snprintf(reader.m_message, sizeof reader.m_message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Runs libpng calls; false when libpng reported an error. Every libpng call goes through here, and the step holds
// nothing with a destructor, since an error leaves it by longjmp.
template <typename TStep>
bool RunPngStep(TPngReader& reader, const TStep& step)
{
    if (setjmp(png_jmpbuf(reader.m_png)))
        return false;
    step();
    return true;
}

bool WithinPictureLimits(png_uint_32 width, png_uint_32 height)
{
    return width <= PNG_MAX_SIDE && height <= PNG_MAX_SIDE && static_cast<uint64_t>(width) * height <= PNG_MAX_PIXELS;
}

// The size of a regular file; false for anything else (a pipe cannot be measured nor read twice).
bool RegularFileSize(FILE* file, uint64_t& size)
{
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    size = static_cast<uint64_t>(status.st_size);
    return true;
}

// The sides in the header chunk at the start of a PNG file; false when the file does not start so. The file is
// rewound.
bool PeekPngSides(FILE* file, png_uint_32& width, png_uint_32& height)
{
    png_byte head[24];
    const bool read = std::fread(head, 1, sizeof head, file) == sizeof head;
    std::rewind(file);
    if (!read || png_sig_cmp(head, 0, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    width = png_get_uint_32(head + 16);
    height = png_get_uint_32(head + 20);
    return true;
}

struct TFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

} // namespace

bool ReadPngFile(const std::string& path, TBgraImage& image, std::string& error)
{
    auto cannotRead = [&](const std::string& why) {
        error = "Cannot read the PNG file " + path + ": " + why;
        return false;
    };
    auto tooLarge = [&](png_uint_32 width, png_uint_32 height) {
        error = "The picture " + path + " is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                " pixels).";
        return false;
    };
    const std::unique_ptr<FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return cannotRead(std::strerror(errno));
    // The size is checked before libpng reads anything; libpng's own limits are the same.
    uint64_t fileSize = 0;
    const bool regular = RegularFileSize(file.get(), fileSize);
    png_uint_32 width = 0, height = 0;
    if (regular && PeekPngSides(file.get(), width, height) && !WithinPictureLimits(width, height))
        return tooLarge(width, height);

    TPngReader reader;
    reader.m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnPngError, OnPngWarning);
    if (reader.m_png != nullptr)
        reader.m_info = png_create_info_struct(reader.m_png);
    if (reader.m_info == nullptr) {
        error = "Not enough memory for the picture " + path + ".";
        return false;
    }
    png_structp png = reader.m_png;
    png_infop info = reader.m_info;
    FILE* input = file.get();
    const bool headerRead = RunPngStep(reader, [&] {
        png_init_io(png, input);
        png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
        png_set_chunk_malloc_max(png, PNG_MAX_CHUNK_BYTES);
        png_set_chunk_cache_max(png, PNG_MAX_KEPT_CHUNKS);
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_read_info(png, info);
    });
    if (!headerRead)
        return cannotRead(reader.m_message);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (!WithinPictureLimits(width, height))
        return tooLarge(width, height);
    // A file too short to hold the picture's samples (deflate expands data at most 1032 times) is refused before
    // the picture is allocated.
    const uint64_t storedBytes =
        (static_cast<uint64_t>(width) * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) / 8 * height;
    if (regular && storedBytes > DEFLATE_MAX_EXPANSION * fileSize)
        return cannotRead("the file is too short for a picture of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels");

    // Any colour type and depth becomes 8-bit blue, green, red and alpha (255 where the file has no alpha).
    // Colour values are taken as stored: no gamma correction.
    const bool transformsSet = RunPngStep(reader, [&] {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
    });
    if (!transformsSet)
        return cannotRead(reader.m_message);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (png_get_rowbytes(png, info) != rowBytes)
        return cannotRead("unsupported pixel layout");

    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    try {
        pixels.resize(rowBytes * height);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        error = "Not enough memory for the picture " + path + ".";
        return false;
    }
    // The rows are stored bottom-up.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = &pixels[(height - 1 - y) * rowBytes];
    png_bytepp rowPointers = rows.data();
    if (!RunPngStep(reader, [&] { png_read_image(png, rowPointers); }))
        return cannotRead(reader.m_message);

    // Put the picture on white (8-bit colour values are not premultiplied).
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned alpha = pixels[i + 3];
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * alpha + 255 * (255 - alpha) + 127) / 255);
        pixels[i + 3] = 255;
    }
    image.m_nWidth = static_cast<int>(width);
    image.m_nHeight = static_cast<int>(height);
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

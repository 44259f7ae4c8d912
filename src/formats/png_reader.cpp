#include "formats/png_reader.hpp"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace ravelpix {

namespace {

// Interlaced files must be decoded whole to reach their last pass; past this many pixels
// that takes too long for what is kept of it.
constexpr std::uint64_t max_interlaced_pixels = 64ull * 1000 * 1000;

// The chunks the reader has no use for: it shows the samples as they are (no gamma, no colour
// profile) and reads no text, so these are skipped as they are read, never held in memory,
// however long a file says they are.
// libpng takes the names five bytes apart, each ended by a zero.
constexpr png_byte unused_chunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
// No chunk the reader keeps (a palette, its transparency) is larger.
constexpr png_alloc_size_t max_chunk_bytes = 64 * 1024;
// Wider or taller pictures are refused before any row is read.
constexpr png_uint_32 max_side = 1000000;

// libpng reads the file through this, a buffer at a time.
struct PngInput {
    RegularFile& file;
    std::size_t begin = 0, end = 0;
    std::uint8_t buffer[8192] = {};
};

// "truncated in its tEXt chunk": where the file ended, by the chunk libpng was reading.
[[noreturn]] void truncated(png_structp png) {
    const png_uint_32 type = png_get_io_chunk_type(png);
    char message[64] = "truncated";
    if (type != 0)
        std::snprintf(message, sizeof message, "truncated in its %c%c%c%c chunk", static_cast<char>(type >> 24 & 0xff),
                      static_cast<char>(type >> 16 & 0xff), static_cast<char>(type >> 8 & 0xff),
                      static_cast<char>(type & 0xff));
    png_error(png, message);
}

void read_input(png_structp png, png_bytep data, std::size_t length) {
    auto& input = *static_cast<PngInput*>(png_get_io_ptr(png));
    while (length > 0) {
        if (input.begin == input.end) {
            const ssize_t got = input.file.read(input.buffer, sizeof input.buffer);
            if (got < 0) png_error(png, std::strerror(errno));
            if (got == 0) truncated(png);
            input.begin = 0;
            input.end = static_cast<std::size_t>(got);
        }
        const std::size_t taken = std::min(length, input.end - input.begin);
        std::memcpy(data, input.buffer + input.begin, taken);
        input.begin += taken;
        data += taken;
        length -= taken;
    }
}

// What libpng reports goes here; its errors jump back to the reader.
struct ReadContext {
    std::jmp_buf jump;
    char message[200] = "";
};

void on_error(png_structp png, png_const_charp message) {
    auto* context = static_cast<ReadContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message);
    std::longjmp(context->jump, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The part of the reader that libpng may jump out of: only plain data lives here, and the
// buffers it fills are made by the caller.
struct Decode {
    png_structp png;
    png_infop info;
    int width, height, kept_width, kept_height, passes;
    std::uint8_t* row;  // width x 8 bytes
    std::uint8_t* kept; // kept_width x kept_height x 8 bytes
};

bool decode_rows(Decode& d, ReadContext& context) {
    if (setjmp(context.jump)) return false;
    // A file read to its end has its last checksums checked too.
    const bool whole = d.kept_height == d.height;
    for (int pass = 0; pass < d.passes; ++pass) {
        for (int y = 0; y < d.height; ++y) {
            const bool in_canvas = y < d.kept_height;
            std::uint8_t* kept_row = d.kept + static_cast<std::size_t>(y) * d.kept_width * 8;
            // An interlaced pass writes only its own pixels into the row: it starts from what
            // the earlier passes left there.
            if (in_canvas && d.passes > 1) std::memcpy(d.row, kept_row, static_cast<std::size_t>(d.kept_width) * 8);
            png_read_row(d.png, d.row, nullptr);
            if (in_canvas) std::memcpy(kept_row, d.row, static_cast<std::size_t>(d.kept_width) * 8);
            // Nothing below the kept rows is needed once the last pass has passed them.
            if (!whole && pass == d.passes - 1 && y + 1 == d.kept_height) return true;
        }
    }
    png_read_end(d.png, nullptr);
    return true;
}

bool read_header(png_structp png, png_infop info, ReadContext& context, PngInput& input, int& passes) {
    if (setjmp(context.jump)) return false;
    png_set_read_fn(png, &input, read_input);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused_chunks, static_cast<int>(sizeof unused_chunks / 5));
    png_set_user_limits(png, max_side, max_side);
    png_set_chunk_malloc_max(png, max_chunk_bytes);
    png_set_chunk_cache_max(png, 100);
    png_read_info(png, info);
    // The transforms that give 16-bit RGBA as a viewer shows the file; no gamma is applied.
    // Samples are put over black at 16 bits and only then rounded to 8: an 8-bit sample
    // becomes 257 times itself, so 8-bit files give what they gave at 8 bits.
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// 16-bit RGBA (most significant byte first) over black, rounded to 8-bit RGB.
RgbImage over_black_16(int width, int height, const std::uint8_t* rgba) {
    constexpr std::uint64_t full = 65535ull * 65535ull;
    RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    const auto sample = [&](std::size_t i) { return static_cast<std::uint64_t>(rgba[2 * i] << 8 | rgba[2 * i + 1]); };
    for (std::size_t i = 0, pixels = image.rgb.size() / 3; i < pixels; ++i) {
        const std::uint64_t alpha = sample(4 * i + 3);
        for (std::size_t channel = 0; channel < 3; ++channel)
            image.rgb[3 * i + channel] =
                static_cast<std::uint8_t>((255 * sample(4 * i + channel) * alpha + full / 2) / full);
    }
    return image;
}

// A buffer that is not there when memory runs out, rather than an exception.
std::unique_ptr<std::uint8_t[]> buffer_of(std::size_t size) {
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
    if (buffer) std::memset(buffer.get(), 0, size);
    return buffer;
}

} // namespace

PngReading read_png(const std::string& path, int max_width, int max_height) {
    RegularFile file(path);
    if (!file.is_open()) return {std::nullopt, file.error()};
    return read_png(file, max_width, max_height);
}

PngReading read_png(RegularFile& file, int max_width, int max_height) {
    PngInput input{file};
    ReadContext context;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {std::nullopt, "out of memory"};
    }
    struct Cleanup {
        png_structp& png;
        png_infop& info;
        ~Cleanup() { png_destroy_read_struct(&png, &info, nullptr); }
    } cleanup{png, info};

    int passes = 1;
    if (!read_header(png, info, context, input, passes)) return {std::nullopt, context.message};
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 8)
        return {std::nullopt, "unexpected pixel format"};
    if (passes > 1 && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_interlaced_pixels)
        return {std::nullopt, "an interlaced picture of more than 64 million pixels is not read"};

    Decode decode{png,    info,    width,  height, std::min(width, max_width), std::min(height, max_height),
                  passes, nullptr, nullptr};
    const auto row = buffer_of(static_cast<std::size_t>(width) * 8);
    const auto kept = buffer_of(static_cast<std::size_t>(decode.kept_width) * decode.kept_height * 8);
    if (!row || !kept) return {std::nullopt, "not enough memory to read it"};
    decode.row = row.get();
    decode.kept = kept.get();
    if (!decode_rows(decode, context)) return {std::nullopt, context.message};

    return {over_black_16(decode.kept_width, decode.kept_height, kept.get()), {}};
}

} // namespace ravelpix

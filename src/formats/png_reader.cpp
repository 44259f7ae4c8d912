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

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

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
    std::uint8_t* row;  // width x 4 bytes
    std::uint8_t* kept; // kept_width x kept_height x 4 bytes
};

bool decode_rows(Decode& d, ReadContext& context) {
    if (setjmp(context.jump)) return false;
    // A file read to its end has its last checksums checked too.
    const bool whole = d.kept_height == d.height;
    for (int pass = 0; pass < d.passes; ++pass) {
        for (int y = 0; y < d.height; ++y) {
            const bool in_canvas = y < d.kept_height;
            std::uint8_t* kept_row = d.kept + static_cast<std::size_t>(y) * d.kept_width * 4;
            // An interlaced pass writes only its own pixels into the row: it starts from what
            // the earlier passes left there.
            if (in_canvas && d.passes > 1) std::memcpy(d.row, kept_row, static_cast<std::size_t>(d.kept_width) * 4);
            png_read_row(d.png, d.row, nullptr);
            if (in_canvas) std::memcpy(kept_row, d.row, static_cast<std::size_t>(d.kept_width) * 4);
            // Nothing below the kept rows is needed once the last pass has passed them.
            if (!whole && pass == d.passes - 1 && y + 1 == d.kept_height) return true;
        }
    }
    png_read_end(d.png, nullptr);
    return true;
}

bool read_header(png_structp png, png_infop info, ReadContext& context, std::FILE* file, int& passes) {
    if (setjmp(context.jump)) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    // The transforms that give 8-bit RGBA as a viewer shows the file; no gamma is applied.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// A buffer that is not there when memory runs out, rather than an exception.
std::unique_ptr<std::uint8_t[]> buffer_of(std::size_t size) {
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
    if (buffer) std::memset(buffer.get(), 0, size);
    return buffer;
}

} // namespace

PngReading read_png(const std::string& path, int max_width, int max_height) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return {std::nullopt, std::strerror(errno)};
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
    if (!read_header(png, info, context, file.get(), passes)) return {std::nullopt, context.message};
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4)
        return {std::nullopt, "unexpected pixel format"};
    if (passes > 1 && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_interlaced_pixels)
        return {std::nullopt, "an interlaced picture of more than 64 million pixels is not read"};

    Decode decode{png,    info,    width,  height, std::min(width, max_width), std::min(height, max_height),
                  passes, nullptr, nullptr};
    const auto row = buffer_of(static_cast<std::size_t>(width) * 4);
    const auto kept = buffer_of(static_cast<std::size_t>(decode.kept_width) * decode.kept_height * 4);
    if (!row || !kept) return {std::nullopt, "not enough memory to read it"};
    decode.row = row.get();
    decode.kept = kept.get();
    if (!decode_rows(decode, context)) return {std::nullopt, context.message};

    return {over_black(decode.kept_width, decode.kept_height, kept.get()), {}};
}

} // namespace ravelpix

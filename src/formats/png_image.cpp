/*
 * Encodes colour numbers as a PNG with a 16-entry palette through libpng's simplified API, and
 * saves the screen that way. indexed_png_bytes sets up an IndexedImage and returns the finished
 * bytes, which write_screen_png then hands to an OutputFile. Failures come back as values, not
 * exceptions from libpng.
 */
#include "formats/png_image.hpp"

#include <png.h>

#include <cstring>

#include "platform/printable_text.hpp"
#include "platform/screen_colours.hpp"

namespace ravelpix {

namespace {

struct IndexedImage {
    png_image image;
    std::uint8_t colormap[16 * 3];

    IndexedImage(int width, int height) {
        // libpng expects a zeroed struct with its version set before any call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = 16;
        for (int i = 0; i < 16; ++i) {
            const Rgb c = screen_rgb(i);
            // Three bytes per entry: colour 5 fills bytes 15 to 17.
            colormap[3 * i] = c.red;
            colormap[3 * i + 1] = c.green;
            colormap[3 * i + 2] = c.blue;
        }
    }
    ~IndexedImage() { png_image_free(&image); }
};

} // namespace

std::variant<std::string, FileError> indexed_png_bytes(int width, int height, const std::uint8_t* pixels, int stride) {
    IndexedImage indexed(width, height);
    png_alloc_size_t size = 0;
    std::string bytes;
    // With no buffer, libpng only works out the size needed. Each pixel is one byte, an index
    // below 16, and stride counts bytes from row to row.
    if (png_image_write_to_memory(&indexed.image, nullptr, &size, 0, pixels, stride, indexed.colormap)) {
        bytes.resize(size);
        if (png_image_write_to_memory(&indexed.image, bytes.data(), &size, 0, pixels, stride, indexed.colormap)) {
            // The second call sets size to the bytes really written.
            bytes.resize(size);
            return bytes;
        }
    }
    const std::string why = std::string("cannot make a PNG: ") + indexed.image.message;
    // No path is known here, so message and reason are the same.
    return FileError{why, why};
}

// Written as a save is: libpng's own file writer removes its file when a write fails, which
// would take an older file, or a device node named by a script, with it.
std::optional<std::string> write_screen_png(const std::string& path, const Framebuffer& framebuffer) {
    const auto bytes = indexed_png_bytes(screen_width, screen_height, framebuffer.data(), screen_width);
    if (const auto* error = std::get_if<FileError>(&bytes)) return error->message;
    OutputFile output;
    std::optional<FileError> error = output.open_output(path);
    if (!error) {
        output.write_bytes(std::get<std::string>(bytes));
        error = output.close_file();
    }
    if (error) return "cannot write " + printable(path) + ": " + error->reason;
    return std::nullopt;
}

} // namespace ravelpix

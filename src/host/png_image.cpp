/*
 * Reads and writes PNG files through libpng's simplified interface, where a zeroed png_image
 * carries the size, format and error text of one transfer; a failure is thrown as PngError with
 * that text.
 */
#include "host/png_image.hpp"

#include <png.h>

#include <cstring>

#include "platform/screen_colours.hpp"

namespace ravelpix {

void write_indexed_png(const std::string& path, int width, int height, const std::uint8_t* pixels, int stride) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    std::uint8_t colormap[16 * 3];
    for (int i = 0; i < 16; ++i) {
        const Rgb c = screen_rgb(i);
        colormap[3 * i] = c.red;
        colormap[3 * i + 1] = c.green;
        colormap[3 * i + 2] = c.blue;
    }
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels, stride, colormap)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw PngError("cannot write " + path + ": " + message);
    }
}

void write_screen_png(const std::string& path, const Framebuffer& framebuffer) {
    write_indexed_png(path, screen_width, screen_height, framebuffer.data(), screen_width);
}

RgbImage read_png_rgb(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw PngError("cannot read " + path + ": " + image.message);
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which counts by it: a 2 by 3 picture takes 18 bytes.
    image.format = PNG_FORMAT_RGB;
    RgbImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    // Stride 0 means rows without padding. With no background given, transparent pixels are
    // blended onto the buffer, which resize filled with zeros, so they come out over black.
    if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw PngError("cannot read " + path + ": " + message);
    }
    return result;
}

} // namespace ravelpix

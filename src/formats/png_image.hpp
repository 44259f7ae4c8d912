#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/framebuffer.hpp"
#include "platform/regular_file.hpp"

namespace ravelpix {

class PngError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes colour numbers as an indexed PNG whose palette entry i is colour i's screen colour;
// the reason when it cannot.
std::optional<std::string> write_indexed_png(const std::string& path, int width, int height,
                                             const std::uint8_t* pixels, int stride);
std::optional<std::string> write_screen_png(const std::string& path, const Framebuffer& framebuffer);
// The same PNG as bytes in memory.
std::string indexed_png_bytes(int width, int height, const std::uint8_t* pixels, int stride);

// 8-bit RGB triples, row by row.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// 8-bit RGBA quadruples as they are seen: transparent pixels over black.
inline RgbImage over_black(int width, int height, const std::uint8_t* rgba) {
    RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (std::size_t i = 0, pixels = image.rgb.size() / 3; i < pixels; ++i) {
        const unsigned alpha = rgba[4 * i + 3];
        for (std::size_t channel = 0; channel < 3; ++channel)
            image.rgb[3 * i + channel] = static_cast<std::uint8_t>((rgba[4 * i + channel] * alpha + 127) / 255);
    }
    return image;
}

// The top-left max_width x max_height pixels of any PNG (all of it if smaller), as an image
// viewer shows them: every colour type and bit depth, the samples taken as sRGB whatever the
// colour chunks say, transparency over black, then rounded to 8 bits. Memory is a
// row of the file, whatever its size; a broken or hostile file is a PngError naming it.
RgbImage read_png_rgb(const std::string& path, int max_width = std::numeric_limits<int>::max(),
                      int max_height = std::numeric_limits<int>::max());
// The same from a file opened at its first byte; path names it in messages.
RgbImage read_png_rgb(RegularFile& file, const std::string& path, int max_width, int max_height);

} // namespace ravelpix

#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/framebuffer.hpp"

namespace ravelpix {

class PngError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes colour numbers as an indexed PNG whose palette entry i is colour i's screen colour.
void write_indexed_png(const std::string& path, int width, int height, const std::uint8_t* pixels, int stride);
void write_screen_png(const std::string& path, const Framebuffer& framebuffer);

// Any PNG, as 8-bit RGB triples, row by row.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};
RgbImage read_png_rgb(const std::string& path);

} // namespace ravelpix

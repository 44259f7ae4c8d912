#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "formats/png_reader.hpp"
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

// read_png for the tools: a broken or hostile file is a PngError naming it.
RgbImage read_png_rgb(const std::string& path, int max_width = std::numeric_limits<int>::max(),
                      int max_height = std::numeric_limits<int>::max());
// The same from a file opened at its first byte; path names it in messages.
RgbImage read_png_rgb(RegularFile& file, const std::string& path, int max_width, int max_height);

} // namespace ravelpix

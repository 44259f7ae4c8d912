#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/regular_file.hpp"

namespace ravelpix {

// 8-bit RGB triples, row by row.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// A PNG file read, or the reason it could not be (without the file's name).
struct PngReading {
    std::optional<RgbImage> image;
    std::string error;
};

// The top-left max_width x max_height pixels of any PNG (all of it if smaller), as an image
// viewer shows them: every colour type and bit depth, the samples taken as sRGB whatever the
// colour chunks say, transparency over black, then rounded to 8 bits. Memory is a row of the
// file, whatever its size. Throws nothing, so the page can carry it.
PngReading read_png(const std::string& path, int max_width = std::numeric_limits<int>::max(),
                    int max_height = std::numeric_limits<int>::max());
// The same from a file opened at its first byte.
PngReading read_png(RegularFile& file, int max_width, int max_height);

} // namespace ravelpix

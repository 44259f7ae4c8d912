#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ravelpix {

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

// A PNG file read, or the reason it could not be (without the file's name).
struct PngReading {
    std::optional<RgbImage> image;
    std::string error;
};

// The top-left max_width x max_height pixels of any PNG (all of it if smaller), as an image
// viewer shows them: every colour type and bit depth, 16-bit samples rounded to 8 bits, the
// samples taken as sRGB whatever the colour chunks say, transparency over black. Memory is a
// row of the file, whatever its size. Throws nothing, so the page can carry it.
PngReading read_png(const std::string& path, int max_width = std::numeric_limits<int>::max(),
                    int max_height = std::numeric_limits<int>::max());

} // namespace ravelpix

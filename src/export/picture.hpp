#pragma once
#include <array>
#include <cstdint>

#include "platform/display.hpp"

namespace ravelpix {

inline constexpr int image_size = 201;

// The 201 x 201 colour numbers of a picture, row by row: what the canvas holds, what an image
// program says, what a PNG becomes.
struct Picture {
    std::array<std::uint8_t, image_size * image_size> pixels{};
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * image_size + x)]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * image_size + x)]; }
    bool operator==(const Picture&) const = default;
};

// The canvas (the viewport's 201 x 201 pixels), read row by row.
Picture read_canvas(const Display& display);
// The picture onto the canvas, row by row.
void draw_picture(Display& display, const Picture& picture);

} // namespace ravelpix

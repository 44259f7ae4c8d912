#pragma once
#include <array>
#include <cstdint>

#include "platform/display.hpp"

namespace ravelpix {

// The 201 x 201 colour numbers of a picture, row by row: what the canvas holds, what an image
// program says, what a PNG becomes.
struct Picture {
    std::array<std::uint8_t, image_size * image_size> pixels{};
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * image_size + x)]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * image_size + x)]; }
    bool operator==(const Picture&) const = default;
};

// The canvas as it stands on the screen, row by row.
Picture read_canvas(const Framebuffer& framebuffer);
// The picture onto the canvas, row by row.
void draw_picture(Display& display, const Picture& picture);

} // namespace ravelpix

#pragma once
#include <array>
#include <cstdint>

#include "export/image_program.hpp"

namespace ravelpix {

// The 201 x 201 colour numbers of a picture, row by row.
struct Picture {
    std::array<std::uint8_t, image_size * image_size> pixels{};
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * image_size + x)]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * image_size + x)]; }
};

} // namespace ravelpix

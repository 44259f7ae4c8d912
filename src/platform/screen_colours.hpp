#pragma once
#include <array>
#include <cstdint>

namespace ravelpix {

// The screen colour of each colour number, red, green and blue on a scale of 0 to 63.
struct Rgb63 {
    std::uint8_t red, green, blue;
};

inline constexpr std::array<Rgb63, 16> screen_colours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

// 0..63 to 0..255, so 63 is full intensity.
constexpr std::uint8_t to_8bit(std::uint8_t level63) {
    return static_cast<std::uint8_t>((level63 * 255 + 31) / 63);
}

struct Rgb {
    std::uint8_t red, green, blue;
};

inline constexpr std::array<Rgb, 16> screen_rgb_table = [] {
    std::array<Rgb, 16> table{};
    for (std::size_t i = 0; i < 16; ++i)
        table[i] = {to_8bit(screen_colours[i].red), to_8bit(screen_colours[i].green), to_8bit(screen_colours[i].blue)};
    return table;
}();

constexpr Rgb screen_rgb(int colour) {
    return screen_rgb_table[static_cast<std::size_t>(colour)];
}

} // namespace ravelpix

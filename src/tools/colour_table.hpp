#pragma once
#include <array>
#include <string_view>

// The sixteen colours as the user chooses them: one table that the palette draws, the
// command regions test and the colour selection names.

namespace ravelpix {

inline constexpr int swatch_size = 11;

// A colour as the user sees it: its number, its 8-character name, the top-left pixel of its
// swatch, and whether the swatch is an outline (colour 7, which is the background).
struct ColourEntry {
    int number;
    std::string_view name;
    int swatch_x;
    int swatch_y;
    bool outline;
};

// In palette order: colours 1 to 8 on the upper row, 9 to 15 and then 0 on the lower one.
inline constexpr std::array<ColourEntry, 16> colour_table = {{
    {1, "blue    ", 50, 250, false},
    {2, "green   ", 65, 250, false},
    {3, "turqiuse", 80, 250, false},
    {4, "red     ", 95, 250, false},
    {5, "purple  ", 110, 250, false},
    {6, "brown   ", 125, 250, false},
    {7, "silver  ", 140, 250, true},
    {8, "gray    ", 155, 250, false},
    {9, "lt blue ", 50, 265, false},
    {10, "lime    ", 65, 265, false},
    {11, "cyan    ", 80, 265, false},
    {12, "lt red  ", 95, 265, false},
    {13, "magenta ", 110, 265, false},
    {14, "yellow  ", 125, 265, false},
    {15, "white   ", 140, 265, false},
    {0, "black   ", 155, 265, false},
}};

inline constexpr int outline_colour = 8;

constexpr const ColourEntry& colour_entry(int number) {
    for (const ColourEntry& entry : colour_table)
        if (entry.number == number) return entry;
    return colour_table.back();
}

} // namespace ravelpix

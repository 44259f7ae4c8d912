#pragma once
#include <string_view>

#include "platform/display.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

// The grey the screen is drawn on, the prompt box's inside among it.
inline constexpr int background_colour = 7;

inline constexpr int title_bar_bottom = 15;

inline constexpr std::string_view title_text = "Ravelpixstudios version VGAKX163p7";
inline constexpr std::string_view banner_lines[3] = {
    "     Ravelpixstudios (Gridworked Edition)      ",
    "     Made by Ravelpixstudios, 2025-2026        ",
    "     www.ravelpix.example                      ",
};

// Each banner line fills columns 33 to 79 of its row exactly; the clock covers characters 39 to
// 46 of the last one, which are blanks.
static_assert([] {
    for (const std::string_view line : banner_lines)
        if (line.size() != 47) return false;
    return banner_lines[2].substr(38, 8) == "        ";
}());

// Draws the fixed screen around the canvas and leaves the canvas as the viewport.
void draw_chrome(PaintState& state, Display& display);
void draw_banner(Display& display);

} // namespace ravelpix

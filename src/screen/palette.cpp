/*
 * Draws the colour table as boxes: an outline for the entries marked so, a filled box through
 * draw_swatch for the others.
 */
#include "screen/palette.hpp"

#include "platform/rounding.hpp"

namespace ravelpix {

// Each corner is rounded by itself, the far one after the 10 is added.
void draw_swatch(Display& display, double x, double y, double colour) {
    display.fill_box(round_half_even(x), round_half_even(y), round_half_even(x + 10), round_half_even(y + 10),
                     round_half_even(colour));
}

void draw_palette(Display& display) {
    for (const ColourEntry& entry : colour_table) {
        if (entry.outline) {
            display.draw_box(entry.swatch_x, entry.swatch_y, entry.swatch_x + swatch_size - 1,
                             entry.swatch_y + swatch_size - 1, outline_colour);
        } else {
            draw_swatch(display, entry.swatch_x, entry.swatch_y, entry.number);
        }
    }
}

} // namespace ravelpix

/*
 * Declares the drawing of one filled swatch and of the whole table.
 */
#pragma once
#include "platform/display.hpp"
#include "tools/colour_table.hpp"

namespace ravelpix {

void draw_swatch(Display& display, double x, double y, double colour);
void draw_palette(Display& display);

} // namespace ravelpix

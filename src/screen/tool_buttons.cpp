/*
 * Paints the tool panel's buttons from two tables, the tool catalogue and the command buttons.
 * Each button gets a bevel along the edge of its area, then a glyph: a list of drawing steps whose
 * coordinates count from the button's top left corner.
 */
#include "screen/tool_buttons.hpp"

namespace ravelpix {

namespace {

// The dark lines come last, so the top right and bottom left corners end up dark.
void draw_bevel(Display& display, PixelRect area) {
    display.draw_line(area.left, area.top, area.right, area.top, 15);
    display.draw_line(area.left, area.top, area.left, area.bottom, 15);
    display.draw_line(area.right, area.bottom, area.left, area.bottom, 0);
    display.draw_line(area.right, area.bottom, area.right, area.top, 0);
}

void draw_glyph(Display& display, ButtonPlace place, ButtonGlyph glyph) {
    const int x = place.x;
    const int y = place.y;
    using K = GlyphOp::Kind;
    for (const GlyphOp& op : glyph) {
        switch (op.kind) {
        case K::line:
            display.draw_line(x + op.x1, y + op.y1, x + op.x2, y + op.y2, op.colour);
            break;
        case K::box:
            display.draw_box(x + op.x1, y + op.y1, x + op.x2, y + op.y2, op.colour);
            break;
        case K::fill:
            display.fill_box(x + op.x1, y + op.y1, x + op.x2, y + op.y2, op.colour);
            break;
        // Here x2 is no coordinate: it goes to the circle as its size, without the button's
        // offset.
        case K::circle:
            display.draw_circle(x + op.x1, y + op.y1, op.x2, op.colour);
            break;
        case K::pixel:
            display.set_pixel(x + op.x1, y + op.y1, op.colour);
            break;
        }
    }
}

} // namespace

// No two buttons overlap, so the order they are drawn in does not show.
void draw_tool_buttons(Display& display) {
    for (const ToolRow& row : tool_catalogue) {
        draw_bevel(display, tool_button_area(row));
        draw_glyph(display, row.button, row.glyph);
    }
    // These carry their own width: the one at x 300, 33 wide, ends at x 332.
    for (const CommandButton& button : command_buttons) {
        draw_bevel(display, button.area());
        draw_glyph(display, button.place, button.glyph);
    }
}

} // namespace ravelpix

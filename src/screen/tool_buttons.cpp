#include "screen/tool_buttons.hpp"

#include <span>

namespace ravelpix {

namespace {

// One stroke of a glyph, relative to the button's corner.
struct GlyphOp {
    enum class Kind { line, box, fill, circle, pixel };
    Kind kind;
    int x1, y1, x2, y2;
    int colour;
};

using K = GlyphOp::Kind;

constexpr GlyphOp line(int x1, int y1, int x2, int y2) {
    return {K::line, x1, y1, x2, y2, 0};
}
constexpr GlyphOp dot(int x, int y) {
    return {K::pixel, x, y, x, y, 0};
}

constexpr GlyphOp icon_square[] = {{K::fill, 5, 5, 10, 10, 0}};
constexpr GlyphOp icon_eraser[] = {{K::fill, 5, 5, 10, 10, 15}};
constexpr GlyphOp icon_linear[] = {line(5, 5, 10, 10)};
constexpr GlyphOp icon_box[] = {{K::box, 5, 5, 10, 10, 0}};
constexpr GlyphOp icon_ring[] = {{K::circle, 8, 8, 3, 0, 0}};
constexpr GlyphOp icon_x_tool[] = {line(5, 5, 10, 10), line(10, 5, 5, 10)};
constexpr GlyphOp icon_spray[] = {dot(6, 5),  dot(9, 5), dot(5, 6), dot(8, 6),  dot(6, 7),  dot(5, 8), dot(8, 8),
                                  dot(10, 8), dot(7, 9), dot(9, 9), dot(5, 10), dot(7, 10), dot(9, 10)};
constexpr GlyphOp icon_fill[] = {line(5, 5, 5, 10), line(5, 5, 10, 5), line(5, 8, 10, 8)};
constexpr GlyphOp icon_rainbow[] = {{K::fill, 5, 5, 10, 6, 1}, {K::fill, 5, 7, 10, 8, 4}, {K::fill, 5, 9, 10, 10, 2}};
constexpr GlyphOp icon_star[] = {line(5, 5, 10, 5), line(5, 5, 5, 7), line(5, 7, 10, 7), line(10, 7, 10, 10),
                                 line(5, 10, 10, 10)};
constexpr GlyphOp size_letters[] = {
    // S
    line(5, 5, 10, 5), line(5, 5, 5, 7), line(5, 7, 10, 7), line(10, 7, 10, 10), line(5, 10, 10, 10),
    // I
    line(12, 5, 12, 10),
    // Z
    line(14, 5, 18, 5), line(19, 5, 14, 10), line(14, 10, 19, 10),
    // E
    line(21, 5, 26, 5), line(21, 5, 21, 10), line(21, 7, 23, 7), line(21, 10, 26, 10)};

// Glyphs in the order of tool_buttons.
constexpr std::array<std::span<const GlyphOp>, 11> glyphs = {icon_square,  icon_eraser, icon_linear, icon_box,
                                                             icon_ring,    icon_x_tool, icon_spray,  icon_fill,
                                                             icon_rainbow, icon_star,   size_letters};

void draw_bevel(Display& display, int x, int y, int width) {
    const int right = x + width - 1;
    const int bottom = y + button_height - 1;
    display.draw_line(x, y, right, y, 15);
    display.draw_line(x, y, x, bottom, 15);
    display.draw_line(right, bottom, x, bottom, 0);
    display.draw_line(right, bottom, right, y, 0);
}

void draw_glyph(Display& display, int x, int y, std::span<const GlyphOp> glyph) {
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

void draw_tool_buttons(Display& display) {
    for (std::size_t i = 0; i < tool_buttons.size(); ++i) {
        const ToolButton& button = tool_buttons[i];
        draw_bevel(display, button.x, button.y, button.width);
        draw_glyph(display, button.x, button.y, glyphs[i]);
    }
}

} // namespace ravelpix

#pragma once
#include <array>
#include <string_view>

#include "platform/display.hpp"
#include "platform/random.hpp"
#include "state/paint_state.hpp"
#include "tools/tool_glyphs.hpp"

namespace ravelpix {

// One stamp of a tool: where (canvas coordinates of the reference point), how big, what colour.
// Coordinates are ints: any size the entry takes, down to -32768, stays far inside the range.
struct Stamp {
    Display& display;
    Random& random;
    int cx, cy, s, colour;
};

using ShapeFunction = void (*)(const Stamp&);

void draw_square(const Stamp& stamp);
void draw_eraser(const Stamp& stamp);
void draw_linear(const Stamp& stamp);
void draw_box(const Stamp& stamp);
void draw_ring(const Stamp& stamp);
void draw_x_tool(const Stamp& stamp);
void draw_spray(const Stamp& stamp);
void draw_fill(const Stamp& stamp);
void draw_star(const Stamp& stamp);

// The top-left corner of a button on the tool panel, in screen pixels.
struct ButtonPlace {
    int x, y;
};

// All that a tool is: its code, its 8-character name, its button and the button's picture,
// and the shape it stamps.
struct ToolRow {
    ToolCode code;
    std::string_view name;
    ButtonPlace button;
    ButtonGlyph glyph;
    ShapeFunction shape;
};

inline constexpr std::array<ToolRow, 9> tool_catalogue = {{
    {ToolCode::square, "square  ", {300, 180}, glyphs::square, draw_square},
    {ToolCode::eraser, "eraser  ", {300, 197}, glyphs::eraser, draw_eraser},
    {ToolCode::linear, "linear  ", {300, 214}, glyphs::linear, draw_linear},
    {ToolCode::box, "box     ", {300, 231}, glyphs::box, draw_box},
    {ToolCode::ring, "ring    ", {300, 248}, glyphs::ring, draw_ring},
    {ToolCode::x_tool, "X tool  ", {317, 180}, glyphs::x_tool, draw_x_tool},
    {ToolCode::spray, "spray   ", {317, 197}, glyphs::spray, draw_spray},
    {ToolCode::fill, "fill    ", {317, 214}, glyphs::fill, draw_fill},
    {ToolCode::star, "star    ", {317, 248}, glyphs::star, draw_star},
}};

constexpr const ToolRow* tool_row(ToolCode code) {
    for (const ToolRow& row : tool_catalogue)
        if (row.code == code) return &row;
    return nullptr;
}

static_assert([] {
    for (const ToolRow& row : tool_catalogue)
        if (row.name.size() != 8) return false;
    return true;
}());

} // namespace ravelpix

#include "tools/tool_rendering.hpp"

#include "platform/rounding.hpp"
#include "tools/tool_state.hpp"

namespace ravelpix {

namespace {

// Coordinates are ints: any size the entry takes, down to -32768, stays far inside the range.
struct Stamp {
    Display& display;
    int cx, cy, s, colour;
};

void draw_ring(const Stamp& t) {
    // A negative size is no radius; the ring then draws nothing.
    if (t.s >= 0) t.display.draw_circle(t.cx, t.cy, t.s, t.colour);
}

void draw_square(const Stamp& t, int colour) {
    t.display.fill_box(t.cx - t.s, t.cy - t.s, t.cx + 4, t.cy + 4, colour);
}

void draw_linear(const Stamp& t) {
    t.display.draw_line(t.cx - t.s - 2, t.cy - 2, t.cx + 4, t.cy + 4, t.colour);
}

void draw_spray(const Stamp& t, Random& random) {
    const double r1 = random.random_unit();
    const double x = to_single(t.cx - r1 * t.s + 1);
    const double r2 = random.random_unit();
    const double y = to_single(t.cy - r2 * t.s + 1);
    t.display.set_pixel(round_half_even(x), round_half_even(y), t.colour);
}

void draw_x_tool(const Stamp& t) {
    t.display.draw_line(t.cx - t.s, t.cy - t.s, t.cx, t.cy, t.colour);
    t.display.draw_line(t.cx - t.s, t.cy, t.cx, t.cy - t.s, t.colour);
}

void draw_star(const Stamp& t) {
    const int X = t.cx - t.s;
    const int Y = t.cy - t.s;
    const int s = t.s;
    const double h = s / 2.0;
    const int left_in = round_half_even(X - h);
    const int right_in = round_half_even(X + h);
    const int top_in = round_half_even(Y - h);
    const int bottom_in = round_half_even(Y + h);
    struct Segment {
        int x1, y1, x2, y2;
    };
    const Segment lines[] = {
        {X, Y, X, top_in},           {X, Y, X, bottom_in},       {X, Y, right_in, Y},
        {X, Y, left_in, Y},          {X, Y, X - s, Y - s},       {X, Y, X + s, Y - s},
        {X, Y, X + s, Y + s},        {X, Y, X - s, Y + s},       {X + s, Y + s, X, bottom_in},
        {X + s, Y + s, right_in, Y}, {X - s, Y + s, left_in, Y}, {X - s, Y + s, X, bottom_in},
        {X + s, Y - s, right_in, Y}, {X + s, Y - s, X, top_in},  {X - s, Y - s, left_in, Y},
        {X - s, Y - s, X, top_in},
    };
    for (const Segment& line : lines)
        t.display.draw_line(line.x1, line.y1, line.x2, line.y2, t.colour);
}

void draw_box(const Stamp& t) {
    t.display.draw_box(t.cx - t.s, t.cy - t.s, t.cx + 4, t.cy + 4, t.colour);
}

} // namespace

void apply_tool(PaintState& state, Machine& machine) {
    state.canvas_x = static_cast<std::int16_t>(state.pointer_x - reference_offset_x);
    state.canvas_y = static_cast<std::int16_t>(state.pointer_y - reference_offset_y);
    rainbow_step(state, machine.random);
    const Stamp stamp{machine.display, state.canvas_x, state.canvas_y, state.tool_size, drawing_colour(state)};
    switch (state.current_tool) {
    case ToolCode::ring:
        draw_ring(stamp);
        break;
    case ToolCode::eraser:
        draw_square(stamp, 0);
        break;
    case ToolCode::square:
        draw_square(stamp, stamp.colour);
        break;
    case ToolCode::fill:
        machine.display.flood_fill(stamp.cx, stamp.cy, stamp.colour, stamp.colour);
        break;
    case ToolCode::linear:
        draw_linear(stamp);
        break;
    case ToolCode::spray:
        draw_spray(stamp, machine.random);
        break;
    case ToolCode::x_tool:
        draw_x_tool(stamp);
        break;
    case ToolCode::star:
        draw_star(stamp);
        break;
    case ToolCode::box:
        draw_box(stamp);
        break;
    }
}

} // namespace ravelpix

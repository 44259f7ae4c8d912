/*
 * Turns stamps into display calls, one function for each shape, and applies the current tool at
 * the pointer. apply_tool works out the canvas point and the colour, then calls the shape through
 * the tool's catalogue row. Several shapes grow up and left from the reference point as the size
 * rises, while their lower right corner stays put.
 */
#include "tools/tool_rendering.hpp"

#include "platform/rounding.hpp"
#include "tools/tool_catalogue.hpp"
#include "tools/tool_state.hpp"

namespace ravelpix {

void draw_ring(const Stamp& t) {
    // A negative size is no radius; the ring then draws nothing.
    if (t.s >= 0) t.display.draw_circle(t.cx, t.cy, t.s, t.colour);
}

namespace {

// Size 10 at (100, 100) fills from (90, 90) to (104, 104); the 4 pixels to the lower right do not
// depend on the size.
void stamp_square(const Stamp& t, int colour) {
    t.display.fill_box(t.cx - t.s, t.cy - t.s, t.cx + 4, t.cy + 4, colour);
}

} // namespace

void draw_square(const Stamp& t) {
    stamp_square(t, t.colour);
}

void draw_eraser(const Stamp& t) {
    stamp_square(t, 0);
}

void draw_fill(const Stamp& t) {
    t.display.flood_fill(t.cx, t.cy, t.colour, t.colour);
}

void draw_linear(const Stamp& t) {
    t.display.draw_line(t.cx - t.s - 2, t.cy - 2, t.cx + 4, t.cy + 4, t.colour);
}

// One draw for x, then one for y: swapping them would put the pixel elsewhere for the same seed.
// With r1 = 0.5, size 10 and cx = 100, x is 96.
void draw_spray(const Stamp& t) {
    Random& random = t.random;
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

// The star's centre lies a full size up and left of the reference point. Size 10 at (100, 100)
// gives centre (90, 90), diagonal tips at 80 and 100, and inner points at 85 and 95.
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

// The rainbow step must come before drawing_colour reads the state, or the stamp would use the
// previous pass's colour. It runs even when the code matches no tool and nothing is stamped.
void apply_tool(PaintState& state, Machine& machine) {
    state.canvas_x = static_cast<std::int16_t>(state.pointer_x - reference_offset_x);
    state.canvas_y = static_cast<std::int16_t>(state.pointer_y - reference_offset_y);
    rainbow_step(state, machine.random);
    if (const ToolRow* row = tool_row(state.current_tool))
        row->shape(
            {machine.display, machine.random, state.canvas_x, state.canvas_y, state.tool_size, drawing_colour(state)});
}

} // namespace ravelpix

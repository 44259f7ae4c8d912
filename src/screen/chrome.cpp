#include "screen/chrome.hpp"

#include <array>

#include "screen/palette.hpp"
#include "screen/tool_buttons.hpp"

namespace ravelpix {

namespace {

constexpr int title_bar_colour = 1;

struct FrameLine {
    int x1, y1, x2, y2, colour;
};

// In drawing order; where two lines meet, the later one colours the shared corner.
constexpr std::array<FrameLine, 28> frame_lines = {{
    // palette frame, raised
    {45, 245, 170, 245, 15},
    {45, 245, 45, 280, 15},
    {45, 280, 170, 280, 0},
    {170, 280, 170, 245, 0},
    // tool panel frame, raised
    {295, 175, 335, 175, 15},
    {295, 175, 295, 285, 15},
    {295, 285, 335, 285, 0},
    {335, 285, 335, 175, 0},
    // coordinate box, sunken
    {191, 255, 191, 288, 8},
    {191, 255, 264, 255, 8},
    {191, 288, 264, 288, 15},
    {264, 255, 264, 288, 15},
    // banner box, sunken
    {255, 31, 632, 31, 8},
    {255, 31, 255, 80, 8},
    {255, 80, 632, 80, 15},
    {632, 31, 632, 80, 15},
    // panel frame, sunken, L-shaped
    {40, 240, 280, 240, 8},
    {280, 240, 280, 120, 8},
    {280, 120, 600, 120, 8},
    {600, 120, 600, 293, 15},
    {600, 293, 40, 293, 15},
    {40, 293, 40, 240, 8},
    // prompt box, sunken
    {10, 300, 600, 300, 8},
    {10, 300, 10, 410, 8},
    {10, 410, 600, 410, 15},
    {600, 410, 600, 300, 15},
    // groove
    {10, 420, 600, 420, 8},
    {10, 421, 600, 421, 15},
}};

// Turns the cell backgrounds of the title text into the bar's colour, visiting rows 0 to 15
// and, last, the single pixel (0, 16).
void title_sweep(Display& display) {
    float x = 0;
    float y = 0;
    for (;;) {
        if (x == 640) {
            x = 0;
            y += 1;
        }
        const int px = static_cast<int>(x);
        const int py = static_cast<int>(y);
        if (display.read_pixel(px, py) == 0) display.set_pixel(px, py, title_bar_colour);
        x += 1;
        if (y == 16) return;
    }
}

} // namespace

void draw_chrome(PaintState& state, Display& display) {
    display.flood_fill(0, 0, background_colour);
    draw_tool_buttons(display);
    display.fill_box(0, 0, screen_width - 1, title_bar_bottom, title_bar_colour);
    state.file_name.assign(1, 'X');
    display.locate(1, 15);
    display.print_text(title_text, LineEnd::newline);
    title_sweep(display);
    draw_palette(display);
    for (const FrameLine& line : frame_lines)
        display.draw_line(line.x1, line.y1, line.x2, line.y2, line.colour);
    display.set_viewport(canvas_rect.left, canvas_rect.top, canvas_rect.right, canvas_rect.bottom, 15, 8);
}

void draw_banner(Display& display) {
    display.set_text_colour(2);
    for (int i = 0; i < 3; ++i) {
        display.locate(3 + i, 33);
        display.print_text(banner_lines[i], LineEnd::newline);
    }
    display.set_text_colour(15);
}

} // namespace ravelpix

#include "screen/status_panel.hpp"

#include <string_view>

namespace ravelpix {

void draw_status_panel(const PaintState& state, Machine& machine) {
    Display& display = machine.display;
    display.locate(12, 48);
    display.print_text("File Name:  ", LineEnd::none);
    // A longer name would wrap onto the next row, over the canvas; show what fits.
    display.print_text(std::string_view(state.file_name).substr(0, file_name_room), LineEnd::newline);
    display.locate(14, 48);
    display.print_text("Selected Color:  ", LineEnd::none);
    display.print_text(state.colour_name, LineEnd::newline);
    display.locate(16, 48);
    display.print_text("Tool Size:  ", LineEnd::none);
    display.print_number(state.tool_size, LineEnd::newline);
    display.locate(18, 48);
    display.print_text("Selected Tool:  ", LineEnd::none);
    display.print_text(state.tool_name, LineEnd::newline);
    display.locate(5, 71);
    display.print_text(machine.clock.clock_text(), LineEnd::newline);
    display.set_text_colour(15);
    display.locate(18, 25);
    display.print_text("Y = ", LineEnd::none);
    display.print_number(state.pointer_y, LineEnd::newline);
    display.locate(17, 25);
    display.print_text("X = ", LineEnd::none);
    display.print_number(state.pointer_x, LineEnd::newline);
}

} // namespace ravelpix

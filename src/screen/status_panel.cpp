/*
 * Prints the status fields at fixed text positions, each a label followed by its value. Two
 * overloads of print_field serve texts and numbers; draw_status_panel feeds them from the state
 * and takes the time from the machine's input.
 */
#include "screen/status_panel.hpp"

#include <string_view>

#include "platform/clock.hpp"
#include "platform/geometry.hpp"

namespace ravelpix {

namespace {

// The label leaves the line open, so the value follows it directly.
void print_field(Display& display, int row, int column, std::string_view label, std::string_view value) {
    display.locate(row, column);
    display.print_text(label, LineEnd::none);
    display.print_text(value, LineEnd::newline);
}

void print_field(Display& display, int row, int column, std::string_view label, std::int16_t value) {
    display.locate(row, column);
    display.print_text(label, LineEnd::none);
    display.print_number(value, LineEnd::newline);
}

} // namespace

// The file name's label fills 12 characters from column 48, so the name starts at column 60.
void draw_status_panel(const PaintState& state, Machine& machine) {
    Display& display = machine.display;
    // A longer name would wrap onto the next row, over the canvas; show what fits.
    print_field(display, 12, 48, "File Name:  ", std::string_view(state.file_name).substr(0, file_name_room));
    print_field(display, 14, 48, "Selected Color:  ", state.colour_name);
    print_field(display, 16, 48, "Tool Size:  ", state.tool_size);
    print_field(display, 18, 48, "Selected Tool:  ", state.tool_name);
    display.locate(clock_row, clock_column);
    display.print_text(format_clock(machine.input.clock()), LineEnd::newline);
    // Set after the fields above, which print in the text colour they find.
    display.set_text_colour(15);
    print_field(display, 18, 25, "Y = ", state.pointer_y);
    print_field(display, 17, 25, "X = ", state.pointer_x);
}

} // namespace ravelpix

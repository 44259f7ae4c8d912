/*
 * Changes the tool, colour and size held in the paint state, writing each tool or colour choice
 * together with its displayed name so the two agree.
 */
#include "tools/tool_state.hpp"

#include "platform/rounding.hpp"
#include "tools/colour_table.hpp"

namespace ravelpix {

void set_tool_defaults(PaintState& state) {
    state.colour_name = colour_entry(15).name;
    state.current_tool = ToolCode::square;
    state.tool_name = tool_name_of(ToolCode::square);
    state.current_colour = 15.0f;
    state.tool_size = 10;
}

void select_tool(PaintState& state, ToolCode code) {
    state.current_tool = code;
    state.tool_name = tool_name_of(code);
}

void select_colour(PaintState& state, int number) {
    state.current_colour = static_cast<float>(number);
    state.colour_name = colour_entry(number).name;
    state.rainbow_on = 0;
}

// The current colour stays as it was until the next rainbow_step.
void select_rainbow(PaintState& state) {
    state.rainbow_on = 1;
    state.colour_name = rainbow_name;
}

// Only the upper end is limited: 200 becomes 150, while negative values pass unchanged.
void set_tool_size(PaintState& state, std::int16_t value) {
    state.tool_size = value > max_tool_size ? max_tool_size : value;
}

// A draw of 0.5 stores 8.5, which drawing_colour rounds to the even 8.
void rainbow_step(PaintState& state, Random& random) {
    if (state.rainbow_on != 1) return;
    const double r = random.random_unit();
    state.current_colour = static_cast<float>(r * 15.0 + 1.0);
}

std::int16_t drawing_colour(const PaintState& state) {
    return static_cast<std::int16_t>(round_half_even(state.current_colour));
}

} // namespace ravelpix

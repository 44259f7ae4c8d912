#pragma once
#include <cstdint>
#include <string_view>

#include "platform/random.hpp"
#include "state/paint_state.hpp"
#include "tools/tool_catalogue.hpp"

namespace ravelpix {

inline constexpr std::int16_t max_tool_size = 150;
inline constexpr std::string_view rainbow_name = "rainbow ";

// The name of a tool as the status panel shows it; blanks for a code no tool has.
constexpr std::string_view tool_name_of(ToolCode code) {
    const ToolRow* row = tool_row(code);
    return row ? row->name : "        ";
}

void set_tool_defaults(PaintState& state);
void select_tool(PaintState& state, ToolCode code);
void select_colour(PaintState& state, int number);
void select_rainbow(PaintState& state);
void set_tool_size(PaintState& state, std::int16_t value);
void rainbow_step(PaintState& state, Random& random);
std::int16_t drawing_colour(const PaintState& state);

} // namespace ravelpix

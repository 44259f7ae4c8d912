#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "mainloop/paint_state.hpp"
#include "platform/random.hpp"

namespace ravelpix {

inline constexpr std::int16_t max_tool_size = 150;
inline constexpr std::string_view rainbow_name = "rainbow ";

struct ToolEntry {
    ToolCode code;
    std::string_view name;
};

inline constexpr std::array<ToolEntry, 9> tool_table = {{
    {ToolCode::square, "square  "},
    {ToolCode::eraser, "eraser  "},
    {ToolCode::linear, "linear  "},
    {ToolCode::box, "box     "},
    {ToolCode::ring, "ring    "},
    {ToolCode::x_tool, "X tool  "},
    {ToolCode::spray, "spray   "},
    {ToolCode::fill, "fill    "},
    {ToolCode::star, "star    "},
}};

constexpr std::string_view tool_name_of(ToolCode code) {
    for (const ToolEntry& entry : tool_table)
        if (entry.code == code) return entry.name;
    return "        ";
}

void set_tool_defaults(PaintState& state);
void select_tool(PaintState& state, ToolCode code);
void select_colour(PaintState& state, int number);
void select_rainbow(PaintState& state);
void set_tool_size(PaintState& state, std::int16_t value);
void rainbow_step(PaintState& state, Random& random);
std::int16_t drawing_colour(const PaintState& state);

} // namespace ravelpix

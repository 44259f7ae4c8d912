#pragma once
#include "platform/machine.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

// The pointer's hot spot sits this far right of and below the tool's reference point, and
// the canvas corner is at screen (50, 20).
inline constexpr int reference_offset_x = 55;
inline constexpr int reference_offset_y = 25;

// Stamps the current tool's shape once, at the pointer, on the canvas viewport.
void apply_tool(PaintState& state, Machine& machine);

} // namespace ravelpix

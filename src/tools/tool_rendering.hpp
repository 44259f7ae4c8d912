#pragma once
#include "platform/machine.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

// Stamps the current tool's shape once, at the pointer, on the canvas viewport.
void apply_tool(PaintState& state, Machine& machine);

} // namespace ravelpix

#pragma once
#include "platform/machine.hpp"
#include "platform/task.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

// Asks for a new tool size on the tool-size row of the status panel and takes it. False when
// the window was closed instead of a number given.
Task<bool> size_entry(PaintState& state, Machine& machine);

} // namespace ravelpix

#pragma once
#include "platform/display.hpp"
#include "platform/machine.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

// The two unmarked hot spots at the left end of the title bar.
inline constexpr PixelRect save_area{0, 4, 30, 16};
inline constexpr PixelRect quit_area{72, 4, 103, 16};

// Carries out the command of the region under the pointer, if any.
PassOutcome dispatch_commands(PaintState& state, Machine& machine);

} // namespace ravelpix

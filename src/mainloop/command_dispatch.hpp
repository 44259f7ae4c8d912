#pragma once
#include "platform/display.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

// The two unmarked hot spots at the left end of the title bar.
inline constexpr PixelRect save_area{0, 4, 30, 16};
inline constexpr PixelRect quit_area{72, 4, 103, 16};

// What a press on a region leaves to the pass: to end the run, or a question to ask.
enum class Command { none, quit, save_dialogue, size_entry };

// Carries out the command of the region under the pointer, if any; one that asks something
// is returned, for the pass to ask it.
Command dispatch_commands(PaintState& state);

} // namespace ravelpix

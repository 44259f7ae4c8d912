#pragma once
#include <optional>
#include <string>

#include "formats/image_program.hpp"
#include "platform/machine.hpp"
#include "platform/task.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

// How a dialogue ended: with the picture saved, answered without a save, or by a window close
// while it waited.
enum class DialogueEnd { saved, not_saved, window_closed };

// Asks whether to save and under which name, then writes the canvas as an image program to
// the name with ".bas" added. A failed save shows the file service's message at row 22 and
// loses nothing: the title-bar save returns to the main loop, the exit save asks again.
Task<DialogueEnd> run_save_dialogue(PaintState& state, Machine& machine, SaveVariant variant);

} // namespace ravelpix

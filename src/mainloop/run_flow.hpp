#pragma once
#include <string_view>

#include "mainloop/session.hpp"
#include "platform/machine.hpp"
#include "platform/task.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

inline constexpr std::string_view farewell_lines[4] = {
    "Thank you for using Ravelpixstudios!",
    "",
    "SITE: www.ravelpix.example",
    "EMAIL: studio@ravelpix.example",
};

// How a run ended: through the exit offer and the farewell, or by a window close during the
// exit offer, before the user answered it.
enum class RunEnd { finished, abandoned };

void start_up(PaintState& state, Machine& machine);
// The part of a pass after its pointer read and any question it asked: the tool, a dropped
// file, the key that waits. False when the run is to end. With a session, strokes and drops
// are recorded for undo, Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, and dropped files open.
bool finish_pass(PaintState& state, Machine& machine, Session* session);
// The exit save offer, the farewell screen and the wait for a key. Once the offer is answered
// with a save or a no, the recovery copy, if any, is no longer needed; any other answer keeps
// it, up to the canvas, for the host to say where the picture is.
Task<RunEnd> end_run(PaintState& state, Machine& machine, RecoveryCopy* recovery = nullptr);

// The whole life of the program: start-up, passes until one says stop, the end of the run.
// A window close in the loop or in one of its dialogues leads to the exit offer, as Escape
// would; a close during the offer abandons the run, one during the farewell ends it. With a
// session, an opened picture is on the canvas from the first pass.
Task<RunEnd> run_program(PaintState& state, Machine& machine, Session* session = nullptr);

} // namespace ravelpix

#pragma once
#include <string_view>

#include "mainloop/paint_state.hpp"
#include "platform/machine.hpp"

namespace ravelpix {

inline constexpr std::string_view farewell_lines[4] = {
    "Thank you for using Ravelpixstudios!",
    "",
    "SITE: www.ravelpix.example",
    "EMAIL: studio@ravelpix.example",
};

void start_up(PaintState& state, Machine& machine);
// One pass of the main loop; false when the loop must stop.
bool run_pass(PaintState& state, Machine& machine);
// The exit save offer, the farewell screen and the wait for a key.
void end_run(PaintState& state, Machine& machine);

// The whole life of the program: start-up, passes until one says stop, the end of the run.
// A window closed during an answer ends the loop as Escape would; closed during the exit
// offer or the farewell, it ends the program.
void run_program(PaintState& state, Machine& machine);

} // namespace ravelpix

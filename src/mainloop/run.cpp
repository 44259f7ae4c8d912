/*
 * Puts a run's parts together over one screen and state, then fills the session.
 */
#include "mainloop/run.hpp"

namespace ravelpix {

Run::Run(RunSetup setup)
    : machine(setup.file_calls ? Machine(framebuffer, *setup.file_calls) : Machine(framebuffer)),
      program(machine, run_program(state, machine, &session)) {
    // Not too late for the program: its task starts only at the first Program::run.
    session.opened = std::move(setup.opened);
    session.recovery = setup.recovery;
    session.read_picture = std::move(setup.read_picture);
    if (setup.digest) machine.output.watch(&session.made.emplace());
}

} // namespace ravelpix

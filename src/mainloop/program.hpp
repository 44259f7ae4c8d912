#pragma once
#include <optional>

#include "mainloop/run_flow.hpp"

namespace ravelpix {

// Where the program stands when a run of its passes stops.
struct Outcome {
    enum class Kind { wants_pass, wants_key, finished, abandoned };
    Kind kind = Kind::wants_pass;

    bool ended() const { return kind == Kind::finished || kind == Kind::abandoned; }
};

// The program, stepped: a host posts what arrived into the machine's input and asks for the
// passes that are due; the program runs them, and whatever its dialogues wait for, and
// stops where it can go no further. It never waits itself.
class Program {
  public:
    // The program is task, which waits for its passes and keys through machine's stepping.
    Program(Machine& machine, Task<RunEnd> task);

    // Runs up to passes passes, as far as the input allows. Keys for a dialogue that waits are
    // taken whatever the count, so 0 only answers what waits. Never called from inside a pass
    // (from something the program calls while it runs).
    Outcome run(long passes);
    long passes_run() const { return m_machine.stepping.passes_run(); }
    bool waits_for_key() const { return m_machine.stepping.need() == Stepping::Need::key; }
    // The pass it stopped in (or the start-up before the first) changed the screen: the pass
    // after it may draw what followed from that, such as a dropped picture's name.
    bool last_pass_drew() const {
        return m_machine.display.framebuffer().changes() != m_machine.stepping.screen_at_pass_start();
    }

  private:
    Machine& m_machine;
    Task<RunEnd> m_task;
    bool m_started = false;
    std::optional<RunEnd> m_end;
};

} // namespace ravelpix

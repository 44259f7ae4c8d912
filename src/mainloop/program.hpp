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
    Program(PaintState& state, Machine& machine, Session* session);

    // Runs up to passes passes, as far as the input allows. Keys for a dialogue that waits are
    // taken whatever the count, so 0 only answers what waits.
    Outcome run(long passes);
    long passes_run() const { return m_machine.stepping.passes_run(); }
    bool waits_for_key() const { return m_machine.stepping.need() == Stepping::Need::key; }

  private:
    Machine& m_machine;
    Task<RunEnd> m_task;
    bool m_started = false;
    std::optional<RunEnd> m_end;
};

} // namespace ravelpix

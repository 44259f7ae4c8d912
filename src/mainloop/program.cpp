/*
 * Steps the program's task from one call of run to the next, starting it on the first.
 */
#include "mainloop/program.hpp"

namespace ravelpix {

Program::Program(PaintState& state, Machine& machine, Session* session)
    : m_machine(machine), m_task(run_program(state, machine, session)) {}

Outcome Program::run(long passes) {
    Stepping& stepping = m_machine.stepping;
    if (!m_end) {
        stepping.allow(passes);
        if (!m_started) {
            m_started = true;
            // The first start needs no input check; later calls resume only if the stepping can go
            // on.
            m_task.start();
        } else if (stepping.can_go_on(m_machine.input)) {
            stepping.resume();
        }
        stepping.allow(0);
        // Once kept, the end answers every later call without touching the task.
        if (m_task.done()) m_end = m_task.result();
    }
    if (m_end) return {*m_end == RunEnd::finished ? Outcome::Kind::finished : Outcome::Kind::abandoned};
    return {stepping.need() == Stepping::Need::key ? Outcome::Kind::wants_key : Outcome::Kind::wants_pass};
}

} // namespace ravelpix

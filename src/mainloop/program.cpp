/*
 * Starts the program's task on the first run and resumes it on later ones, then tells from the
 * task's end or the stepping's need why it stopped.
 */
#include "mainloop/program.hpp"

namespace ravelpix {

Program::Program(Machine& machine, Task<RunEnd> task) : m_machine(machine), m_task(std::move(task)) {}

Outcome Program::run(long passes) {
    Stepping& stepping = m_machine.stepping;
    // Once the end is known, later calls leave the task alone and give the same outcome again.
    if (!m_end) {
        // Between runs the program always waits for something; only while it runs does it not.
        if (m_started && stepping.need() == Stepping::Need::nothing)
            programming_fault("Program::run was called from inside a pass");
        stepping.allow(passes);
        // The first run starts the task whatever the count, so run(0) already draws the start-up
        // screen.
        if (!m_started) {
            m_started = true;
            m_task.start();
        } else if (stepping.can_go_on(m_machine.input)) {
            stepping.resume();
        }
        stepping.allow(0);
        if (m_task.done())
            m_end = m_task.result();
        else if (stepping.need() == Stepping::Need::nothing)
            programming_fault("the program stopped without waiting for a pass or a key");
    }
    if (m_end) return {*m_end == RunEnd::finished ? Outcome::Kind::finished : Outcome::Kind::abandoned};
    return {stepping.need() == Stepping::Need::key ? Outcome::Kind::wants_key : Outcome::Kind::wants_pass};
}

} // namespace ravelpix

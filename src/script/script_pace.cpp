/*
 * Sorts a script's passes into active ones and the pauses between them. Commands must come in
 * script order, since each changes what the next pass counts as. Pass and idle lines are counted;
 * input lines make the next pass active and end the current pause.
 */
#include "script/script_pace.hpp"

namespace ravelpix {

void ScriptPace::passes(long count) {
    if (count <= 0) return;
    // The pass that takes in what came draws it; with a button down every pass may draw.
    if (m_input || m_buttons != 0) {
        // At the start, with no button down, a pass line of 5 counts 1 as active and leaves 4 for
        // a pause.
        const long drawing = m_buttons != 0 ? count : 1;
        m_active += drawing;
        count -= drawing;
        m_input = false;
        m_pausing = false;
    }
    if (count == 0) return;
    // Without input in between, passes join the last pause: 3 more turn that 4 into 7.
    if (!m_pausing) m_pauses.push_back(0);
    m_pauses.back() += count;
    m_pausing = true;
}

void ScriptPace::note(const ScriptCommand& command) {
    using K = ScriptCommand::Kind;
    switch (command.kind) {
    case K::pass:
        passes(command.count);
        return;
    case K::idle:
        passes(static_cast<long>(command.count) * command.each);
        return;
    case K::down:
        m_buttons = static_cast<std::uint16_t>(m_buttons | command.button);
        break;
    case K::up:
        m_buttons = static_cast<std::uint16_t>(m_buttons & ~command.button);
        break;
    case K::move:
    case K::key:
    case K::type:
    case K::close:
    case K::drop:
    case K::droptext:
    case K::dropped:
        break;
    case K::clock: // the clock may change in a pause
    case K::shot:
    case K::opened:
    case K::notice:
    case K::recording:
    case K::digest:
        return;
    }
    m_input = true;
    m_pausing = false;
}

ScriptPace pace_of(const std::vector<ScriptCommand>& commands) {
    ScriptPace pace;
    for (const ScriptCommand& command : commands)
        pace.note(command);
    return pace;
}

} // namespace ravelpix

/*
 * Plays a script into the program's input, a command at a time. feed takes steps until there is a
 * key or a granted pass, whichever the caller asks for, and finish plays what is left. Both go
 * through step, which keeps the held buttons, the clock and a running idle stretch between calls.
 */
#include "script/script_feed.hpp"

namespace ravelpix {

ScriptFeed::Fed ScriptFeed::step(Input& input, const Framebuffer& framebuffer) {
    // An idle stretch: each second the clock moves on, then that second's passes.
    if (m_idle_seconds > 0) {
        --m_idle_seconds;
        // 86399 is 23:59:59, so the next second wraps to 0.
        m_clock = (m_clock + 1) % 86400;
        input.set_clock(m_clock);
        m_granted += m_idle_each;
        return Fed::ready;
    }
    const std::optional<ScriptCommand> next = m_source.next();
    if (!next) {
        if (m_source.waiting()) return Fed::waiting;
        if (!m_source.error()) {
            m_ran_out = true;
            return Fed::ran_out;
        }
        m_error = describe(*m_source.error());
        return Fed::script_failed;
    }
    const ScriptCommand& command = *next;
    using K = ScriptCommand::Kind;
    switch (command.kind) {
    case K::move:
        input.move_pointer(command.x, command.y);
        break;
    case K::down:
        // The input is given the full set of held buttons, so pressing right while left is down
        // sends both bits.
        m_buttons = static_cast<std::uint16_t>(m_buttons | command.button);
        input.set_buttons(m_buttons);
        break;
    case K::up:
        m_buttons = static_cast<std::uint16_t>(m_buttons & ~command.button);
        input.set_buttons(m_buttons);
        break;
    case K::pass:
        m_granted += command.count;
        m_passes_granted = true;
        break;
    case K::key:
    case K::type:
        for (const Key& key : command.keys)
            input.post_key(key);
        break;
    case K::idle:
        // Nothing is granted yet: the next steps play one second each before another command is
        // read. "idle 3 2" takes three more steps and grants 6 passes.
        m_idle_seconds = command.count;
        m_idle_each = command.each;
        m_passes_granted = true;
        break;
    case K::clock:
        m_clock = command.count;
        input.set_clock(command.count);
        break;
    case K::shot:
        if (auto error = m_take_shot(command.text, framebuffer)) {
            m_error = std::move(*error);
            return Fed::shot_failed;
        }
        break;
    case K::close:
        input.post_key(close_request);
        break;
    case K::drop:
        input.post_drop(command.text);
        break;
    case K::droptext:
        input.post_drop({}, false);
        break;
    case K::dropped:
        // The empty path posted below makes reader() call take_dropped, which hands out these
        // pictures in the order they were queued.
        m_dropped.push_back(command.picture);
        input.post_drop({});
        break;
    case K::notice:
        // One before the first pass is the start's line, taken when the run was put together;
        // a later one was told in the pass that follows it.
        if (m_passes_granted) input.post_notice(command.text);
        break;
    case K::opened: // taken when the run was put together
    case K::recording: // taken when the script was checked
        break;
    case K::digest:
        if (m_check_digest)
            if (const std::optional<std::string> differs = m_check_digest(command.text)) {
                m_error = "line " + std::to_string(command.line) + ": did not replay exactly: " + *differs;
                return Fed::not_exact;
            }
        break;
    }
    return Fed::ready;
}

OpenedPicture ScriptFeed::take_dropped() {
    if (m_dropped.empty()) return {std::nullopt, {}, "no such file"};
    OpenedPicture opened = *m_dropped.front();
    m_dropped.pop_front();
    return opened;
}

// The returned function holds this, so the feed must outlive it and stay where it is.
PictureReader ScriptFeed::reader() {
    return [this](const std::string& path) { return path.empty() ? take_dropped() : open_picture(path); };
}

// While a key is wanted, passes met on the way still add up in m_granted for later.
ScriptFeed::Fed ScriptFeed::feed(Input& input, bool for_key, const Framebuffer& framebuffer) {
    while (for_key ? !input.key_waiting() : m_granted == 0)
        if (const Fed fed = step(input, framebuffer); fed != Fed::ready) return fed;
    return Fed::ready;
}

// Running out of script is the good end here and gives ready. With wait set, a source that has no
// line yet is waited for and tried again; otherwise waiting is returned.
ScriptFeed::Fed ScriptFeed::finish(Input& input, const Framebuffer& framebuffer, bool wait) {
    for (;;) {
        const Fed fed = step(input, framebuffer);
        if (fed == Fed::waiting && !wait) return fed;
        if (fed == Fed::waiting)
            wait_for_lines();
        else if (fed != Fed::ready)
            return fed == Fed::ran_out ? Fed::ready : fed;
    }
}

} // namespace ravelpix

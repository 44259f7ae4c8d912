/*
 * While m_playing holds, the script answers for pointer, keys, clock and drops, and once it is
 * false the window does; the flag starts true and is only ever set to false, so a takeover is
 * final.
 */
#include "host/player_host.hpp"

namespace ravelpix {

PointerSample PlayerHost::read_pointer() {
    // The window is read even while the script plays: its buttons show whether the person took
    // over, and returning this same sample keeps the click that did it.
    const PointerSample live = m_window.read_pointer();
    if (m_playing && (live.buttons != 0 || m_window.key_waiting())) m_playing = false;
    if (!m_playing) return live;
    try {
        const PointerSample played = m_script.read_pointer();
        // Moved only when the script moves it, so the person's own moves are not undone.
        if (played.screen_x != m_shown.screen_x || played.screen_y != m_shown.screen_y)
            m_window.move_pointer_to(played.screen_x, played.screen_y);
        m_shown = played;
        return played;
    } catch (const ScriptEnded&) {
        m_playing = false;
        return live;
    }
}

std::optional<HostKey> PlayerHost::poll_key() {
    return m_playing ? m_script.poll_key() : m_window.poll_key();
}

HostKey PlayerHost::wait_key() {
    if (m_playing && m_window.key_waiting()) m_playing = false;
    if (m_playing) {
        try {
            return m_script.wait_key();
        } catch (const ScriptEnded&) {
            // The caller is still owed a key, so control falls through to the window's wait.
            m_playing = false;
        }
    }
    return m_window.wait_key();
}

int PlayerHost::seconds_since_midnight() {
    return m_playing ? m_script.seconds_since_midnight() : m_window.seconds_since_midnight();
}

std::optional<std::string> PlayerHost::poll_drop() {
    return m_playing ? m_script.poll_drop() : m_window.poll_drop();
}

} // namespace ravelpix

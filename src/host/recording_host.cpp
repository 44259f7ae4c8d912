/*
 * Input calls go through to the inner host, and what they return is collected in m_pass. A pointer
 * read opens a new pass, so it first turns the collected one into script lines. Passes that bring
 * nothing new are only counted in m_pending_passes, and the count is written before the next other
 * line. The last pass has no read after it, so finish must be called while the file is still open.
 */
#include "host/recording_host.hpp"

#include "script/script.hpp"

#include "platform/clock.hpp"
#include "platform/key_codes.hpp"

namespace ravelpix {

namespace {

constexpr std::uint16_t button_bits[] = {left_button_bit, right_button_bit, middle_button_bit};
constexpr const char* button_names[] = {"left", "right", "middle"};

std::string key_line(const std::vector<HostKey>& keys) {
    std::string line = "key";
    for (const HostKey& key : keys)
        line += " " + key_word(key);
    return line;
}

} // namespace

RecordingHost::RecordingHost(Host& inner, std::FILE* out) : m_inner(inner), m_out(out) {
    write("# a ravelpix recording: replay it with ravelpix --script FILE");
}

void RecordingHost::write(const std::string& line) {
    std::fputs(line.c_str(), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

void RecordingHost::write_passes() {
    if (m_pending_passes == 0) return;
    write(m_pending_passes == 1 ? "pass" : "pass " + std::to_string(m_pending_passes));
    m_pending_passes = 0;
}

// A pass's lines: what must be in place before its pointer read (the pointer, the clock,
// drops, the key its poll took), the read itself as one more pass, then the keys its waits
// took, all in one line so that they are queued together at the first wait.
void RecordingHost::end_pass() {
    std::vector<std::string> before;
    if (m_pass.read) {
        const PointerSample& s = m_pass.sample;
        if (s.screen_x != m_written.screen_x || s.screen_y != m_written.screen_y)
            before.push_back("move " + std::to_string(s.screen_x) + " " + std::to_string(s.screen_y));
        for (std::size_t i = 0; i < std::size(button_bits); ++i) {
            const bool now = s.buttons & button_bits[i];
            // Only a changed button gives a line: left still held and right newly pressed gives
            // "down right" alone.
            if (now != static_cast<bool>(m_written.buttons & button_bits[i]))
                before.push_back(std::string(now ? "down " : "up ") + button_names[i]);
        }
        m_written = s;
    }
    if (m_pass.clock) {
        before.push_back("clock " + format_clock(*m_pass.clock));
        m_clock_written = *m_pass.clock;
    }
    for (const std::string& drop : m_pass.drops)
        before.push_back("drop " + drop);
    if (!m_pass.keys_before_waits.empty()) before.push_back(key_line(m_pass.keys_before_waits));
    if (!before.empty()) {
        // Earlier passes must replay before this pass's input takes effect: after three quiet
        // passes, a move to 10 20 gives "pass 3", then "move 10 20".
        write_passes();
        for (const std::string& line : before)
            write(line);
    }
    // Counted after its own lines, so they stand ahead of the pass that reads them.
    if (m_pass.read) ++m_pending_passes;
    if (!m_pass.keys_from_waits.empty()) {
        write_passes();
        write(key_line(m_pass.keys_from_waits));
    }
    m_pass = Pass{};
}

PointerSample RecordingHost::read_pointer() {
    end_pass();
    m_pass.read = true;
    m_pass.sample = m_inner.read_pointer();
    return m_pass.sample;
}

std::optional<HostKey> RecordingHost::poll_key() {
    const std::optional<HostKey> key = m_inner.poll_key();
    // A key polled after a wait joins the waits' keys, which keeps the keys in the order they were
    // taken.
    if (key) (m_pass.waited ? m_pass.keys_from_waits : m_pass.keys_before_waits).push_back(*key);
    return key;
}

HostKey RecordingHost::wait_key() {
    const HostKey key = m_inner.wait_key();
    m_pass.waited = true;
    m_pass.keys_from_waits.push_back(key);
    return key;
}

int RecordingHost::seconds_since_midnight() {
    const int seconds = m_inner.seconds_since_midnight();
    // m_clock_written starts at -1, so the first reading counts as new. A later second within the
    // same pass replaces the earlier one, so a pass writes at most one clock line.
    if (seconds != m_clock_written && (!m_pass.clock || *m_pass.clock != seconds)) m_pass.clock = seconds;
    return seconds;
}

std::optional<std::string> RecordingHost::poll_drop() {
    std::optional<std::string> path = m_inner.poll_drop();
    if (path) m_pass.drops.push_back(*path);
    return path;
}

void RecordingHost::finish() {
    end_pass();
    write_passes();
}

} // namespace ravelpix

#include "script/recorder.hpp"

#include "script/script.hpp"

#include "platform/clock.hpp"
#include "platform/key_codes.hpp"

namespace ravelpix {

namespace {

constexpr std::uint16_t button_bits[] = {left_button_bit, right_button_bit, middle_button_bit};
constexpr const char* button_names[] = {"left", "right", "middle"};

std::string key_line(const std::vector<Key>& keys) {
    std::string line = "key";
    for (const Key& key : keys)
        line += " " + key_word(key);
    return line;
}

} // namespace

Recorder::Recorder(std::FILE* out) : m_out(out) {
    write("# a ravelpix recording: replay it with ravelpix --script FILE");
}

void Recorder::write(const std::string& line) {
    std::fputs(line.c_str(), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

void Recorder::write_passes() {
    if (m_pending_passes == 0) return;
    write(m_pending_passes == 1 ? "pass" : "pass " + std::to_string(m_pending_passes));
    m_pending_passes = 0;
}

// A pass's lines: what must be in place before its pointer read (the pointer, the clock,
// drops, the key its poll took), the read itself as one more pass, then the keys its waits
// took, all in one line so that they are queued together at the first wait.
void Recorder::end_pass() {
    std::vector<std::string> before;
    if (m_pass.read) {
        const PointerSample& s = m_pass.sample;
        if (s.screen_x != m_written.screen_x || s.screen_y != m_written.screen_y)
            before.push_back("move " + std::to_string(s.screen_x) + " " + std::to_string(s.screen_y));
        for (std::size_t i = 0; i < std::size(button_bits); ++i) {
            const bool now = s.buttons & button_bits[i];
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
        write_passes();
        for (const std::string& line : before)
            write(line);
    }
    if (m_pass.read) ++m_pending_passes;
    if (!m_pass.keys_from_waits.empty()) {
        write_passes();
        write(key_line(m_pass.keys_from_waits));
    }
    m_pass = Pass{};
}

void Recorder::pointer_read(const PointerSample& sample) {
    end_pass();
    m_pass.read = true;
    m_pass.sample = sample;
}

void Recorder::key_taken(const Key& key, bool waited) {
    if (waited) m_pass.waited = true;
    (m_pass.waited ? m_pass.keys_from_waits : m_pass.keys_before_waits).push_back(key);
}

void Recorder::clock_read(int seconds) {
    if (seconds != m_clock_written && (!m_pass.clock || *m_pass.clock != seconds)) m_pass.clock = seconds;
}

void Recorder::drop_taken(const std::string& path) {
    m_pass.drops.push_back(path);
}

void Recorder::finish() {
    end_pass();
    write_passes();
}

} // namespace ravelpix

#include "script/recorder.hpp"

#include "script/script.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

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

Recorder::Recorder(std::FILE* out, std::string name, int pass_rate) : m_out(out), m_name(std::move(name)) {
    write("recording " + std::to_string(recording_format) + " " + std::to_string(pass_rate));
    write("# a ravelpix recording: replay it with ravelpix --script FILE");
}

Recorder::Recorder(const Recorder& other, std::FILE* out)
    : m_out(out), m_name(other.m_name), m_pass(other.m_pass), m_written(other.m_written),
      m_clock_written(other.m_clock_written), m_pending_passes(other.m_pending_passes),
      m_held_clock(other.m_held_clock), m_idle(other.m_idle), m_error(other.m_error) {
    // An idle line in the file already says its seconds so far: what follows it is new lines.
    if (m_idle.offset >= 0) m_idle = IdleRun{};
}

void Recorder::emit(const std::string& line) {
    if (m_error) return;
    if (std::fputs(line.c_str(), m_out) < 0 || std::fputc('\n', m_out) == EOF || std::fflush(m_out) != 0) {
        m_error = std::strerror(errno);
        std::fprintf(stderr, "ravelpix: cannot write the recording %s: %s; the run goes on unrecorded\n",
                     m_name.c_str(), m_error->c_str());
    }
}

void Recorder::write(const std::string& line) {
    flush_idle();
    emit(line);
}

// A clock line that only moves the clock on a second waits for the passes that follow it: the
// two may be one more second of an idle run.
void Recorder::write_clock(int seconds) {
    const bool next_second = m_clock_written >= 0 && seconds == (m_clock_written + 1) % 86400;
    if (m_held_clock || !next_second)
        write("clock " + format_clock(seconds));
    else
        m_held_clock = seconds;
    m_clock_written = seconds;
}

void Recorder::write_passes() {
    if (m_pending_passes == 0) return;
    const long passes = m_pending_passes;
    m_pending_passes = 0;
    if (!m_held_clock) {
        write(passes == 1 ? "pass" : "pass " + std::to_string(passes));
        return;
    }
    const int clock = *m_held_clock;
    m_held_clock.reset();
    if (m_idle.seconds > 0 && m_idle.each == passes && m_idle.seconds < 999999) {
        ++m_idle.seconds;
        write_idle_line();
        return;
    }
    flush_idle();
    m_idle = IdleRun{1, passes, clock, -1};
}

// Written once a run holds two seconds, then rewritten in place as it grows where the file
// allows it (its count has room to grow); elsewhere it waits for the run's end.
void Recorder::write_idle_line() {
    if (m_error || m_idle.seconds < 2) return;
    char line[64];
    std::snprintf(line, sizeof line, "idle %-6ld %ld", m_idle.seconds, m_idle.each);
    if (m_idle.offset < 0) {
        m_idle.offset = std::ftell(m_out);
        if (m_idle.offset >= 0) emit(line);
        return;
    }
    if (std::fseek(m_out, m_idle.offset, SEEK_SET) == 0) {
        emit(line);
        std::fseek(m_out, 0, SEEK_END);
    }
}

void Recorder::flush_idle() {
    IdleRun run = std::exchange(m_idle, IdleRun{});
    if (run.seconds == 1) {
        emit("clock " + format_clock(run.first_clock));
        emit(run.each == 1 ? "pass" : "pass " + std::to_string(run.each));
    } else if (run.seconds > 1 && run.offset < 0) {
        char line[64];
        std::snprintf(line, sizeof line, "idle %ld %ld", run.seconds, run.each);
        emit(line);
    }
    if (m_held_clock) emit("clock " + format_clock(*std::exchange(m_held_clock, std::nullopt)));
}

void Recorder::opened(const OpenedPicture& opened) {
    if (opened.picture) write("opened " + quoted(opened.name) + " " + picture_text(*opened.picture));
}

void Recorder::notice(const std::string& line) {
    write("notice " + quoted(line));
}

void Recorder::picture_read(const std::string& path, const OpenedPicture& opened) {
    if (m_pass.drops.empty()) return;
    // A refusal read back from a played recording brings the name it had there.
    const std::string name = opened.picture || !opened.name.empty() ? opened.name : shown_name(path);
    m_pass.drops.back() =
        "dropped " + quoted(name) + " " + (opened.picture ? picture_text(*opened.picture) : quoted(opened.error));
}

// A pass's lines: what must be in place before its pointer read (the pointer, the clock,
// drops and notices, the key its poll took), the read itself as one more pass, then the keys
// its waits took, all in one line so that they are queued together at the first wait.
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
    for (const std::string& drop : m_pass.drops)
        before.push_back(drop);
    for (const std::string& line : m_pass.notices)
        before.push_back("notice " + quoted(line));
    if (!m_pass.keys_before_waits.empty()) before.push_back(key_line(m_pass.keys_before_waits));
    if (!before.empty() || m_pass.clock) {
        write_passes();
        if (m_pass.clock) write_clock(*m_pass.clock);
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
    // Most passes take nothing new: the one before is one more of a run of passes.
    if (m_pass.read && m_pass.sample == m_written && sample == m_written && m_pass.holds_nothing_else()) {
        ++m_pending_passes;
        return;
    }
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

void Recorder::drop_taken(const Drop& drop) {
    m_pass.drops.push_back(drop.local ? "drop " + drop.path : "droptext");
}

void Recorder::notice_taken(const std::string& line) {
    m_pass.notices.push_back(line);
}

void Recorder::finish(const std::string& digest_line) {
    end_pass();
    write_passes();
    flush_idle();
    write(digest_line);
}

std::string Recorder::held_lines() const {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (!out) return {};
    {
        Recorder copy(*this, out);
        copy.end_pass();
        copy.write_passes();
        copy.flush_idle();
    }
    std::fclose(out);
    std::string lines(text, size);
    std::free(text);
    return lines;
}

} // namespace ravelpix

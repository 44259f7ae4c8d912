/*
 * Turns a recording that is still being written into messages, a line at a time. next() offers a
 * message for the line at the current offset, and sent() must follow once it is out; until then
 * the position stays and the line is offered again. An idle line can grow in place, so it may go
 * out in several parts, each with the seconds added since the last. The ids carry enough to let
 * resume_after() find the position again.
 */
#include "share/recording_follower.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/printable_text.hpp"

namespace ravelpix {

namespace {

struct Idle {
    long seconds;
    long each;
};

// An idle line as the recorder writes it ("idle SECONDS PASSES", the seconds padded so that
// they can grow in place).
std::optional<Idle> idle_line(std::string_view text) {
    // "idle 5   60" gives 5 seconds of 60 passes. Anything after the second number, or no space
    // before it, makes this an ordinary line.
    if (!text.starts_with("idle ")) return std::nullopt;
    text.remove_prefix(5);
    Idle idle{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), idle.seconds);
    if (error != std::errc{} || idle.seconds < 1) return std::nullopt;
    const char* at = end;
    while (at < text.data() + text.size() && *at == ' ')
        ++at;
    const auto [last, each_error] = std::from_chars(at, text.data() + text.size(), idle.each);
    if (at == end || each_error != std::errc{} || last != text.data() + text.size()) return std::nullopt;
    return idle;
}

} // namespace

RecordingFollower::RecordingFollower(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) m_error = "cannot read " + printable(path) + ": " + std::strerror(errno);
}

RecordingFollower::~RecordingFollower() {
    if (m_fd >= 0) ::close(m_fd);
}

// The line at m_offset once its line end is there. The file's size is taken before the line
// is read: what follows the line then was written after the line's last change.
std::optional<RecordingFollower::Line> RecordingFollower::read_line() {
    if (m_fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) {
        m_error = std::strerror(errno);
        return std::nullopt;
    }
    const long size = static_cast<long>(status.st_size);
    Line line;
    char buffer[4096];
    for (long at = m_offset; at < size;) {
        // pread takes its own offset, so reading a line again needs no seek, and only the callers
        // move m_offset.
        const ssize_t got = ::pread(m_fd, buffer, static_cast<std::size_t>(std::min<long>(sizeof buffer, size - at)), at);
        if (got < 0) {
            m_error = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) break;
        const std::string_view chunk(buffer, static_cast<std::size_t>(got));
        if (const std::size_t end = chunk.find('\n'); end != std::string_view::npos) {
            line.text.append(chunk.substr(0, end));
            // True when at least one byte stood after the line end at the time of the size check.
            line.followed = at + static_cast<long>(end) + 1 < size;
            return line;
        }
        line.text.append(chunk);
        at += got;
    }
    // The line end has not come yet; this is no error, and a later call reads the line from its
    // start again.
    return std::nullopt;
}

std::optional<RecordingMessage> RecordingFollower::next() {
    for (;;) {
        std::optional<Line> line = read_line();
        if (!line) return std::nullopt;
        // One more for the line end, which the text leaves out.
        m_pending_length = static_cast<long>(line->text.size()) + 1;
        const std::optional<Idle> idle = idle_line(line->text);
        if (!idle) {
            m_pending_idle = -1;
            m_pending_done = true;
            return RecordingMessage{std::to_string(m_line), std::move(line->text)};
        }
        // A line still changing is read again: a read that meets the rewrite halfway is not taken.
        if (!line->followed) {
            const std::optional<Line> again = read_line();
            if (!again || again->text != line->text) return std::nullopt;
        }
        if (idle->seconds > m_idle_sent) {
            m_pending_idle = idle->seconds;
            // Without a following line the seconds may still grow, so sent() then notes them but
            // stays on this line.
            m_pending_done = line->followed;
            return RecordingMessage{std::to_string(m_line) + "/" + std::to_string(idle->seconds),
                                    "idle " + std::to_string(idle->seconds - m_idle_sent) + " " +
                                        std::to_string(idle->each)};
        }
        // Nothing new to send: the last line is kept for its next growth, while a followed one is
        // final and stepped over.
        if (!line->followed) return std::nullopt;
        m_offset += m_pending_length;
        ++m_line;
        m_idle_sent = 0;
    }
}

// Commits the message next() gave last. Clearing the pending values at the end makes a second call
// change nothing.
void RecordingFollower::sent() {
    if (m_pending_idle >= 0) m_idle_sent = m_pending_idle;
    if (m_pending_done) {
        m_offset += m_pending_length;
        ++m_line;
        m_idle_sent = 0;
    }
    m_pending_idle = -1;
    m_pending_done = false;
}

// Counts the lines from the start of the file.
bool RecordingFollower::go_to_line(long number) {
    m_line = 1;
    m_offset = 0;
    m_idle_sent = 0;
    // Only complete lines are stepped over, so this fails when the file has fewer than number - 1
    // of them.
    while (m_line < number) {
        const std::optional<Line> line = read_line();
        if (!line) return false;
        m_offset += static_cast<long>(line->text.size()) + 1;
        ++m_line;
    }
    return true;
}

bool RecordingFollower::resume_after(const std::string& id) {
    m_pending_idle = -1;
    m_pending_done = false;
    if (id.empty()) return go_to_line(1);
    long line = 0;
    long seconds = -1;
    const char* end = id.data() + id.size();
    auto [at, error] = std::from_chars(id.data(), end, line);
    if (error != std::errc{} || line < 1) return false;
    if (at != end) {
        if (*at != '/') return false;
        const auto [last, seconds_error] = std::from_chars(at + 1, end, seconds);
        if (seconds_error != std::errc{} || last != end || seconds < 1) return false;
    }
    if (seconds < 0) return go_to_line(line + 1);
    if (!go_to_line(line)) return false;
    m_idle_sent = seconds;
    return true;
}

} // namespace ravelpix

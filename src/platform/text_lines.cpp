/*
 * Splits a file or a text in memory into lines with one loop. next() scans from m_at to m_end and
 * calls fill() when the two meet, so one line may gather over several fills.
 */
#include "platform/text_lines.hpp"

#include <cerrno>

namespace ravelpix {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::size_t buffer_size = 64 * 1024;

} // namespace

TextLines::TextLines(RegularFile& file, std::size_t max_kept, std::uint64_t max_bytes)
    : m_file(&file), m_buffer(buffer_size, '\0'), m_kept_limit(max_kept), m_max_bytes(max_bytes) {}

// The text is viewed, not copied, so it must outlive the reader; m_file stays null.
TextLines::TextLines(std::string_view text, std::size_t max_kept, std::uint64_t max_bytes)
    : m_text(text), m_kept_limit(max_kept), m_max_bytes(max_bytes) {}

bool TextLines::fill() {
    if (m_too_long || m_error) return false;
    std::string_view got = m_text;
    if (m_file) {
        const ssize_t read = m_file->read(m_buffer.data(), m_buffer.size());
        if (read < 0) {
            m_error = errno;
            return false;
        }
        got = std::string_view(m_buffer.data(), static_cast<std::size_t>(read));
    }
    // A text in memory is handed over whole, once: the next fill finds it empty and reports the
    // end.
    m_text = {};
    if (got.empty()) return false;
    m_at = got.data();
    m_end = m_at + got.size();
    m_bytes += got.size();
    if (m_bytes > m_max_bytes) {
        m_too_long = true;
        return false;
    }
    if (m_first) {
        m_first = false;
        if (got.starts_with(byte_order_mark)) m_at += byte_order_mark.size();
    }
    return true;
}

bool TextLines::next(TextLine& line) {
    line.text.clear();
    line.cut = false;
    bool begun = false;
    for (;;) {
        if (m_at == m_end && !fill()) {
            // Bytes left without a line end still make a last line, but "a\n" gives one line, not
            // a second empty one.
            if (!begun || m_too_long || m_error) return false;
            line.number = ++m_count;
            line.ended = false;
            return true;
        }
        // The "\n" of a "\r\n" may come only with the next buffer, so it is skipped here, and m_at
        // is checked again before more is read.
        if (m_after_cr) {
            m_after_cr = false;
            if (*m_at == '\n') {
                ++m_at;
                continue;
            }
        }
        const char* stop = m_at;
        while (stop != m_end && *stop != '\n' && *stop != '\r')
            ++stop;
        const auto length = static_cast<std::size_t>(stop - m_at);
        // Never wraps below zero: with a limit of 4, "abc" then "def" keeps "abcd" and sets cut.
        const std::size_t room = m_kept_limit - line.text.size();
        line.text.append(m_at, std::min(length, room));
        line.cut = line.cut || length > room;
        begun = begun || length > 0;
        m_at = stop;
        if (stop != m_end) {
            m_after_cr = *stop == '\r';
            ++m_at;
            line.number = ++m_count;
            line.ended = true;
            return true;
        }
    }
}

} // namespace ravelpix

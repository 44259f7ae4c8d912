#include "host/page_lines.hpp"

#include "script/script.hpp" // max_script_line
#include "script/script_reader.hpp"

namespace ravelpix {

void PageLines::put_line(bool ended) {
    // A line ends at "\n" or "\r\n", as the recorder writes them and editors keep them.
    if (ended && !m_pending.text.empty() && m_pending.text.back() == '\r') m_pending.text.pop_back();
    m_pending.ended = ended;
    const int number = m_pending.number;
    m_queue.put(std::move(m_pending));
    m_pending = TextLine{};
    m_pending.number = number + 1;
}

void PageLines::append(std::string_view bytes) {
    if (m_ended) return;
    if (m_pending.number == 0) m_pending.number = 1;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        const std::size_t room = max_script_line - m_pending.text.size();
        m_pending.text.append(piece.substr(0, room));
        if (piece.size() > room) m_pending.cut = true;
        if (end == std::string_view::npos) return;
        put_line(true);
        bytes.remove_prefix(end + 1);
    }
}

void PageLines::end() {
    if (m_ended) return;
    m_ended = true;
    // A last line without its line end did not come whole: the lines before it play, as a cut
    // file's do.
    if (!m_pending.text.empty() || m_pending.cut)
        m_queue.fail(describe(CutLine{m_pending.number, false}));
    else
        m_queue.end();
}

} // namespace ravelpix

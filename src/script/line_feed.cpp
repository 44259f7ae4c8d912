/*
 * Hands lines from the threads that put them to the script's thread, with one mutex over the
 * queue, the end flag and the error.
 */
#include "script/line_feed.hpp"

namespace ravelpix {

void LineQueue::put(TextLine line) {
    const std::lock_guard lock(m_mutex);
    if (m_ended) return;
    m_lines.push_back(std::move(line));
    m_changed.notify_all();
}

void LineQueue::end() {
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

void LineQueue::fail(std::string why) {
    const std::lock_guard lock(m_mutex);
    // The first ending stands: a failure after end() is dropped.
    if (m_ended) return;
    m_ended = true;
    m_error = std::move(why);
    m_changed.notify_all();
}

LineFeed::Next LineQueue::next(TextLine& line) {
    const std::lock_guard lock(m_mutex);
    // The queue is looked at before the flag, so lines put before an end or failure are still
    // delivered first.
    if (m_lines.empty()) return !m_ended ? Next::not_yet : m_error.empty() ? Next::ended : Next::failed;
    line = std::move(m_lines.front());
    m_lines.pop_front();
    return Next::line;
}

void LineQueue::wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_lines.empty() || m_ended; });
}

bool LineQueue::lines_waiting() {
    const std::lock_guard lock(m_mutex);
    return !m_lines.empty();
}

std::string LineQueue::error() {
    const std::lock_guard lock(m_mutex);
    return m_error;
}

} // namespace ravelpix

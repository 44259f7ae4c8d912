#include "host/pass_pacing.hpp"

namespace ravelpix {

PassPacing::PassPacing(int pass_rate, WallTime start) : m_rate(pass_rate), m_second(start.second) {
    if (m_rate > 0) m_index = due_in_second(start.nanosecond) - 1; // the first pass is due at once
}

long PassPacing::due_in_second(long nanosecond) const {
    // Pass i is due at floor(i * 1e9 / rate) ns, by nanosecond n when i < (n + 1) * rate / 1e9.
    const std::int64_t due =
        ((nanosecond + 1) * std::int64_t{m_rate} + nanoseconds_per_second - 1) / nanoseconds_per_second;
    return static_cast<long>(due < m_rate ? due : m_rate);
}

DuePasses PassPacing::take_due(WallTime now) {
    DuePasses due;
    due.runs = {DuePasses::Run{now.second - 1, 0}, DuePasses::Run{now.second, 0}};
    if (m_rate == 0) {
        due.runs[1].passes = 1;
        return due;
    }
    if (m_second > now.second + 1 || (m_second == now.second + 1 && m_index > 0))
        *this = PassPacing(m_rate, now); // the wall clock was set back
    if (m_second < now.second - 1) m_second = now.second - 1, m_index = 0;
    if (m_second == now.second - 1) {
        due.runs[0].passes = m_rate - m_index;
        m_second = now.second, m_index = 0;
    }
    if (m_second == now.second) {
        const long by_now = due_in_second(now.nanosecond);
        if (by_now > m_index) due.runs[1].passes = by_now - m_index, m_index = by_now;
        if (m_index == m_rate) ++m_second, m_index = 0;
    }
    return due;
}

WallTime PassPacing::next_due() const {
    if (m_rate == 0) return {m_second, 0}; // long past
    return {m_second, static_cast<long>(std::int64_t{m_index} * nanoseconds_per_second / m_rate)};
}

bool passes_idle(const Program& program, const Input& input) {
    return !program.last_pass_drew() && input.buttons().idle() && !input.key_waiting() && !input.drop_waiting() &&
           !input.pointer_unread();
}

} // namespace ravelpix

/*
 * Turns a count of seconds into clock text, and a moment into such a count in local time.
 */
#include "platform/clock.hpp"

namespace ravelpix {

std::string format_clock(int seconds_since_midnight) {
    // The second remainder brings negative counts into the day: -1 becomes 86399, shown as
    // 23:59:59.
    const int seconds = ((seconds_since_midnight % 86400) + 86400) % 86400;
    const int parts[3] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    std::string text = "00:00:00";
    for (int i = 0; i < 3; ++i) {
        text[static_cast<std::size_t>(3 * i)] = static_cast<char>('0' + parts[i] / 10);
        text[static_cast<std::size_t>(3 * i + 1)] = static_cast<char>('0' + parts[i] % 10);
    }
    return text;
}

int local_seconds_since_midnight(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

} // namespace ravelpix

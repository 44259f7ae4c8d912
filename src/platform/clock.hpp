#pragma once
#include <ctime>
#include <string>

namespace ravelpix {

// HH:MM:SS, eight characters.
std::string format_clock(int seconds_since_midnight);

// The local time of a moment, as the clock shows it: seconds since midnight.
int local_seconds_since_midnight(std::time_t when);

} // namespace ravelpix

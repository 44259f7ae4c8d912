#pragma once
#include <string>

namespace ravelpix {

// HH:MM:SS, eight characters.
std::string format_clock(int seconds_since_midnight);

} // namespace ravelpix

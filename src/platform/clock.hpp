#pragma once
#include <string>

#include "platform/host.hpp"

namespace ravelpix {

class Clock {
  public:
    explicit Clock(Host& host) : m_host(host) {}
    // HH:MM:SS, eight characters.
    std::string clock_text() const;

  private:
    Host& m_host;
};

std::string format_clock(int seconds_since_midnight);

} // namespace ravelpix

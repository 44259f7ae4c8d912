#pragma once
#include <stdexcept>
#include <string>

#include "platform/host.hpp"

namespace ravelpix {

inline constexpr char escape_key = 27;
inline constexpr char enter_key = 13;
inline constexpr char backspace_key = 8;

// The user closed the window while the program was waiting for an answer.
class WindowClosed : public std::runtime_error {
  public:
    WindowClosed() : std::runtime_error("window closed") {}
};

// A key as the program reads it: one character, or character 0 and a scan code.
struct Key {
    char character = 0;
    std::uint8_t scan_code = 0;
    bool extended() const { return character == 0; }
};

class Keyboard {
  public:
    explicit Keyboard(Host& host) : m_host(host) {}

    // "" when no key waits; else one character, or two (0 and the scan code) for a key
    // without a character. A close request reads as Escape, so it leads to the exit offer.
    std::string poll_key();

    // Waits for one key; a close request throws WindowClosed.
    Key wait_key();

  private:
    Host& m_host;
};

} // namespace ravelpix

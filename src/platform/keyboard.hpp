#pragma once
#include <cstdint>

#include "platform/host.hpp"
#include "platform/key_codes.hpp"

namespace ravelpix {

// A key as the program reads it: nothing, one character, a key without a character (its scan
// code), a letter with Ctrl (in capitals with Shift too), or the request to close the window,
// which every reader hands on like a key.
struct Key {
    enum class Kind { none, character, extended, control, close };
    Kind kind = Kind::none;
    char character = 0;
    std::uint8_t scan_code = 0;

    bool is(char c) const { return kind == Kind::character && character == c; }
    bool closes() const { return kind == Kind::close; }
    bool is_control(char letter) const { return kind == Kind::control && character == letter; }
};

class Keyboard {
  public:
    explicit Keyboard(Host& host) : m_host(host) {}

    // The key that waits, or Kind::none; never waits.
    Key poll_key();
    // Waits for one key.
    Key wait_key();

  private:
    Host& m_host;
};

} // namespace ravelpix

#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace ravelpix {

// What the pointer device reports once per pass: the position in screen pixels and the
// button word (bit 0 left, bit 1 right, bit 2 middle).
struct PointerSample {
    int screen_x = 0;
    int screen_y = 0;
    std::uint16_t buttons = 0;
};

inline constexpr std::uint16_t left_button_bit = 1;
inline constexpr std::uint16_t right_button_bit = 2;
inline constexpr std::uint16_t middle_button_bit = 4;

// One key from the host: a character code, an extended key given by its PC scan code, a
// letter typed with Ctrl held (the letter, in capitals when Shift was held too), or the
// request to close the window.
struct HostKey {
    enum class Kind { character, extended, control, close };
    Kind kind = Kind::character;
    std::uint8_t code = 0;
};

// The narrow seam between the program and the world: a window, or a script.
class Host {
  public:
    virtual ~Host() = default;
    // Once per pass; a host may show the screen and pace passes here.
    virtual PointerSample read_pointer() = 0;
    virtual void show_pointer() = 0;
    // A key that is waiting, or none; never waits.
    virtual std::optional<HostKey> poll_key() = 0;
    // Waits until a key is there, showing the screen meanwhile.
    virtual HostKey wait_key() = 0;
    // The time of day, in whole seconds since midnight.
    virtual int seconds_since_midnight() = 0;
    // The path of a file dropped onto the window since the last call, if any; never waits.
    virtual std::optional<std::string> poll_drop() { return std::nullopt; }
};

} // namespace ravelpix

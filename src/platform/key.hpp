#pragma once
#include <cstdint>
#include <optional>

namespace ravelpix {

// A key as it reaches the program: a character code (Latin-1), a key without a character
// given by its PC scan code, a letter typed with Ctrl (in capitals when Shift was held too),
// or the request to close the window, which every reader hands on like a key.
struct Key {
    enum class Kind : std::uint8_t { character, extended, control, close };
    Kind kind = Kind::character;
    std::uint8_t code = 0;

    char character() const { return static_cast<char>(code); }
    bool is(char c) const { return kind == Kind::character && character() == c; }
    bool closes() const { return kind == Kind::close; }
    bool is_control(char letter) const { return kind == Kind::control && character() == letter; }
    friend bool operator==(const Key&, const Key&) = default;
};

constexpr Key character_key(char character) {
    return {Key::Kind::character, static_cast<std::uint8_t>(character)};
}
constexpr Key extended_key(std::uint8_t code) {
    return {Key::Kind::extended, code};
}
inline constexpr Key close_request{Key::Kind::close, 0};

// The one rule for Ctrl with a letter, wherever the key comes from: a letter from a to z (in
// either case) is an editing key, in capitals with Shift; anything else is no key.
constexpr std::optional<Key> control_chord(char letter, bool shift) {
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    if (letter < 'a' || letter > 'z') return std::nullopt;
    return Key{Key::Kind::control, static_cast<std::uint8_t>(shift ? letter - 'a' + 'A' : letter)};
}

} // namespace ravelpix

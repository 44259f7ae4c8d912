#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The program's texts are Latin-1, one byte a character, as its font is; the world around it
// writes UTF-8.

namespace ravelpix {

std::string utf8_from_latin1(std::string_view latin1);

// One character of UTF-8 text: its code and how many bytes it takes, or no code when the
// bytes there are no well-formed UTF-8 (an overlong form, a surrogate, a stray continuation
// byte, a cut-short sequence); the length then covers the bytes to skip.
struct Utf8Character {
    std::optional<char32_t> code;
    std::size_t length;
};
Utf8Character next_utf8(std::string_view text, std::size_t at);

// The Latin-1 form of UTF-8 text, or nothing when it is not UTF-8 or holds a character
// outside Latin-1.
std::optional<std::string> latin1_from_utf8(std::string_view utf8);

} // namespace ravelpix

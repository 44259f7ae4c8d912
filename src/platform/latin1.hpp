#pragma once
#include <optional>
#include <string>
#include <string_view>

// The program's texts are Latin-1, one byte a character, as its font is; the world around it
// writes UTF-8.

namespace ravelpix {

std::string utf8_from_latin1(std::string_view latin1);

// The Latin-1 form of UTF-8 text, or nothing when it is not UTF-8 or holds a character
// outside Latin-1.
std::optional<std::string> latin1_from_utf8(std::string_view utf8);

} // namespace ravelpix

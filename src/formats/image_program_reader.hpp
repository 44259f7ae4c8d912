#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "formats/picture.hpp"
#include "platform/regular_file.hpp"

namespace ravelpix {

// Why a text is no image program: the line (from 1) and what was expected there; line 0 when
// it is the file as a whole (too long, unreadable).
struct ReadError {
    int line;
    std::string message;
};

// "line 12: expected ...", or the message alone for the file as a whole.
std::string describe(const ReadError& error);

// No image program is longer; a longer file is refused unread.
inline constexpr std::uint64_t max_image_program_size = 16 << 20;

// Reads an image program as ravelpix writes it, and as a user may have touched it: comment
// lines removed or added, statements in another letter case or indentation, assignments to
// xpos and ypos added (they do not move the picture here).
std::variant<Picture, ReadError> read_image_program(std::string_view text);
// The same from a file opened at its first byte.
std::variant<Picture, ReadError> read_image_program(RegularFile& file);

} // namespace ravelpix

#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "formats/picture.hpp"

namespace ravelpix {

// Why a text is no image program: the line (from 1) and what was expected there.
struct ReadError {
    int line;
    std::string message;
};

// Reads an image program as ravelpix writes it, and as a user may have touched it: comment
// lines removed or added, statements in another letter case or indentation, assignments to
// xpos and ypos added (they do not move the picture here).
std::variant<Picture, ReadError> read_image_program(std::string_view text);

} // namespace ravelpix

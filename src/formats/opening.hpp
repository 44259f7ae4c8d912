#pragma once
#include <functional>
#include <optional>
#include <string>

#include "formats/picture.hpp"
#include "platform/regular_file.hpp"

namespace ravelpix {

// A picture file as the program takes it in: the picture and the name the status panel shows
// for it, or why it cannot be had.
struct OpenedPicture {
    std::optional<Picture> picture;
    std::string name;  // Latin-1, capitals, no folder and no extension: "CAT" for pics/Cat.bas
    std::string error; // what is wrong with the file, for a message that names it
};

using PictureReader = std::function<OpenedPicture(const std::string& path)>;

// Reads an image program (as ravelpix or ravelpix-convert write it, read as tolerantly as the
// converter reads it) or a PNG (its top-left 201 x 201 pixels in the nearest screen colours).
OpenedPicture open_picture(const std::string& path);

// The image program part of that, on its own.
OpenedPicture open_image_program(const std::string& path);

// The two kinds of picture file, told apart by their content: a PNG by its signature, even
// a harmed one, anything else is an image program.
enum class PictureFormat { png, image_program };
// Looks at the first bytes of a file opened at its first byte, and leaves it there again.
PictureFormat picture_format(RegularFile& file);

// The name the status panel shows for a file: its name without folder and extension, in
// capitals, in Latin-1.
std::string shown_name(const std::string& path);

} // namespace ravelpix

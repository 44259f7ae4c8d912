#pragma once
#include <optional>
#include <string>
#include <variant>

#include "formats/colour_mapping.hpp"
#include "formats/image_program.hpp"
#include "formats/picture.hpp"

namespace ravelpix {

// The picture that the top-left 201 x 201 pixels of a PNG file show, or why the file cannot be
// read: "cannot read PATH: REASON".
std::variant<Picture, std::string> read_png_picture(const std::string& path, Mapping mapping);
// The same from a file opened at its first byte; path names it in the message.
std::variant<Picture, std::string> read_png_picture(RegularFile& file, const std::string& path, Mapping mapping);

// The image program that ravelpix itself would save for this picture.
std::optional<FileError> write_picture_program(const Picture& picture, const std::string& path, SaveVariant header);

// The picture as an indexed PNG in the screen colours, written as safely as a save.
std::optional<FileError> write_picture_png(const Picture& picture, const std::string& path);

// Whether two paths name one file: the same path, a link to it, or another name of it.
bool same_file(const std::string& a, const std::string& b);

} // namespace ravelpix

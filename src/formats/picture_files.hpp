#pragma once
#include <optional>
#include <string>

#include "formats/colour_mapping.hpp"
#include "formats/image_program.hpp"
#include "formats/picture.hpp"

namespace ravelpix {

// The picture that the top-left 201 x 201 pixels of a PNG file show; a PngError for a file
// that cannot be read.
Picture read_png_picture(const std::string& path, Mapping mapping);
Picture read_png_picture(RegularFile& file, const std::string& path, Mapping mapping);

// The image program that ravelpix itself would save for this picture.
std::optional<FileError> write_picture_program(const Picture& picture, const std::string& path, SaveVariant header);

// The picture as an indexed PNG in the screen colours, written as safely as a save.
std::optional<FileError> write_picture_png(const Picture& picture, const std::string& path);

// Whether two paths name one file: the same path, a link to it, or another name of it.
bool same_file(const std::string& a, const std::string& b);

} // namespace ravelpix

#pragma once
#include <optional>
#include <string>

#include "convert/colour_mapping.hpp"
#include "export/picture.hpp"
#include "export/save_dialogue.hpp"

namespace ravelpix {

// The image program that ravelpix itself would save for this picture.
std::optional<FileError> write_picture_program(const Picture& picture, const std::string& path, SaveVariant header);

void write_picture_png(const Picture& picture, const std::string& path);

} // namespace ravelpix

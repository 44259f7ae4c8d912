/*
 * Opens an image program and returns its picture with a name made from the path, or only an error
 * text. The name loses its folder and extension and is turned into Latin-1 capitals.
 */
#include <algorithm>

#include "formats/image_program_reader.hpp"
#include "formats/opening.hpp"
#include "platform/latin1.hpp"

namespace ravelpix {

std::string shown_name(const std::string& path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Only the last extension goes: "rose.old.bas" gives "rose.old". A leading dot is kept, so the
    // name never becomes empty here.
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    std::string shown;
    // Characters outside Latin-1 cannot be shown; they show as '?'.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto lead = static_cast<unsigned char>(name[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A character cut off at the end of the name must not reach past it.
        length = std::min(length, name.size() - i);
        const std::optional<std::string> character = latin1_from_utf8(std::string_view(name).substr(i, length));
        shown += character && character->size() == 1 ? (*character)[0] : '?';
        i += length - 1;
    }
    for (char& c : shown)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return shown;
}

OpenedPicture open_image_program(const std::string& path) {
    RegularFile file(path);
    if (!file.is_open()) return {std::nullopt, {}, file.error()};
    auto result = read_image_program(file);
    if (const auto* error = std::get_if<ReadError>(&result)) return {std::nullopt, {}, describe(*error)};
    return {std::get<Picture>(result), shown_name(path), {}};
}

} // namespace ravelpix

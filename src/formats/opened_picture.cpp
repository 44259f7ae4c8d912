#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/image_program_reader.hpp"
#include "formats/opening.hpp"
#include "platform/latin1.hpp"

namespace ravelpix {

namespace {

// The longest file that can hold an image program with comments added, and far more.
constexpr std::size_t max_program_size = 16 << 20;

} // namespace

std::string shown_name(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    std::string shown;
    // Characters outside Latin-1 cannot be shown; they show as '?'.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto lead = static_cast<unsigned char>(name[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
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
    // C's streams, not C++'s: the browser build would carry the whole locale library for them.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {std::nullopt, {}, std::strerror(errno)};
    std::string text;
    std::array<char, 8192> chunk;
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0 && text.size() <= max_program_size)
        text.append(chunk.data(), got);
    const int read_error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (read_error) return {std::nullopt, {}, std::strerror(read_error)};
    if (text.size() > max_program_size) return {std::nullopt, {}, "too long for an image program"};
    auto result = read_image_program(text);
    if (const auto* error = std::get_if<ReadError>(&result))
        return {std::nullopt, {}, "line " + std::to_string(error->line) + ": " + error->message};
    return {std::get<Picture>(result), shown_name(path), {}};
}

} // namespace ravelpix

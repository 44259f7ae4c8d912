#include "formats/opening.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "formats/colour_mapping.hpp"
#include "formats/png_reader.hpp"

namespace ravelpix {

namespace {

constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

} // namespace

OpenedPicture open_picture(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {std::nullopt, {}, std::strerror(errno)};
    char start[png_signature.size()];
    const std::size_t got = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    if (std::string_view(start, got) != png_signature) return open_image_program(path);
    PngReading reading = read_png(path, image_size, image_size);
    if (!reading.image) return {std::nullopt, {}, reading.error};
    return {picture_from_rgb(*reading.image, Mapping::nearest), shown_name(path), {}};
}

} // namespace ravelpix

#include "formats/opening.hpp"

#include <string_view>

#include "formats/colour_mapping.hpp"
#include "formats/image_program_reader.hpp"
#include "formats/png_reader.hpp"

namespace ravelpix {

namespace {

constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

} // namespace

PictureFormat picture_format(RegularFile& file) {
    std::string start(png_signature.size(), '\0');
    std::size_t have = 0;
    ssize_t got = 0;
    while (have < start.size() && (got = file.read(start.data() + have, start.size() - have)) > 0)
        have += static_cast<std::size_t>(got);
    file.rewind();
    start.resize(have);
    // A signature harmed on its way (a transfer in text mode) still says PNG: the PNG reader
    // then tells what is wrong with it, where an image program's first line would not.
    const bool png = start == png_signature || (!start.empty() && start[0] == png_signature[0]) ||
                     (start.size() >= 4 && start.compare(1, 3, "PNG") == 0);
    return png ? PictureFormat::png : PictureFormat::image_program;
}

OpenedPicture open_picture(const std::string& path) {
    RegularFile file(path);
    if (!file.is_open()) return {std::nullopt, {}, file.error()};
    if (picture_format(file) == PictureFormat::image_program) {
        auto result = read_image_program(file);
        if (const auto* error = std::get_if<ReadError>(&result)) return {std::nullopt, {}, describe(*error)};
        return {std::get<Picture>(result), shown_name(path), {}};
    }
    PngReading reading = read_png(file, image_size, image_size);
    if (!reading.image) return {std::nullopt, {}, reading.error};
    return {picture_from_rgb(*reading.image, Mapping::nearest), shown_name(path), {}};
}

} // namespace ravelpix

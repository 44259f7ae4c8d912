#include "formats/opening.hpp"

#include <string_view>

#include "formats/image_program_reader.hpp"
#include "formats/picture_files.hpp"
#include "formats/png_image.hpp"
#include "platform/printable_text.hpp"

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
    try {
        return {read_png_picture(file, path, Mapping::nearest), shown_name(path), {}};
    } catch (const PngError& error) {
        // The message names the file already; keep its reason.
        const std::string message = error.what();
        const std::string prefix = "cannot read " + printable(path) + ": ";
        return {std::nullopt, {}, message.starts_with(prefix) ? message.substr(prefix.size()) : message};
    } catch (const std::bad_alloc&) {
        return {std::nullopt, {}, "not enough memory to read it"};
    }
}

} // namespace ravelpix

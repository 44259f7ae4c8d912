#include "formats/opening.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "formats/picture_files.hpp"
#include "formats/png_image.hpp"

namespace ravelpix {

namespace {

constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

} // namespace

OpenedPicture open_picture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, {}, std::strerror(errno)};
    std::string start(png_signature.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    if (start != png_signature) return open_image_program(path);
    in.close();
    try {
        return {read_png_picture(path, Mapping::nearest), shown_name(path), {}};
    } catch (const PngError& error) {
        // The message names the file already; keep its reason.
        const std::string message = error.what();
        const std::string prefix = "cannot read " + path + ": ";
        return {std::nullopt, {}, message.starts_with(prefix) ? message.substr(prefix.size()) : message};
    } catch (const std::bad_alloc&) {
        return {std::nullopt, {}, "not enough memory to read it"};
    }
}

} // namespace ravelpix

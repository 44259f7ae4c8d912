/*
 * Reads PNG files into pictures, writes pictures as image programs or indexed PNGs, and compares
 * two paths by the file they reach. Both readers pass read_png's result through picture_of, which
 * maps the pixels or words the failure. The PNG writer encodes in memory before opening its
 * output, so an encoding failure leaves the file at path untouched.
 */
#include "formats/picture_files.hpp"

#include <sys/stat.h>

#include "formats/png_image.hpp"
#include "formats/png_reader.hpp"
#include "platform/printable_text.hpp"

namespace ravelpix {

namespace {

std::variant<Picture, std::string> picture_of(PngReading reading, const std::string& path, Mapping mapping) {
    if (!reading.image) return "cannot read " + printable(path) + ": " + reading.error;
    return picture_from_rgb(*reading.image, mapping);
}

} // namespace

std::variant<Picture, std::string> read_png_picture(const std::string& path, Mapping mapping) {
    return picture_of(read_png(path, image_size, image_size), path, mapping);
}

std::variant<Picture, std::string> read_png_picture(RegularFile& file, const std::string& path, Mapping mapping) {
    return picture_of(read_png(file, image_size, image_size), path, mapping);
}

std::optional<FileError> write_picture_program(const Picture& picture, const std::string& path, SaveVariant header) {
    OutputFile output;
    return save_image_program(output, picture, path, header);
}

std::optional<FileError> write_picture_png(const Picture& picture, const std::string& path) {
    const auto bytes = indexed_png_bytes(image_size, image_size, picture.pixels.data(), image_size);
    if (const auto* error = std::get_if<FileError>(&bytes)) return *error;
    OutputFile output;
    if (auto error = output.open_output(path)) return error;
    output.write_bytes(std::get<std::string>(bytes));
    return output.close_file();
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    // stat follows symbolic links, so a link matches its target. A path that cannot be examined
    // gives false, even against itself.
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    // Inode numbers are unique only within one device.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace ravelpix

/*
 * Writes a picture out in either of two formats, passing its pixels to the image program saver or
 * to the indexed PNG writer.
 */
#include "convert/conversion.hpp"

#include "host/png_image.hpp"

namespace ravelpix {

std::optional<FileError> write_picture_program(const Picture& picture, const std::string& path, SaveVariant header) {
    OutputFile output;
    return save_image_program(output, picture, path, header);
}

void write_picture_png(const Picture& picture, const std::string& path) {
    write_indexed_png(path, image_size, image_size, picture.pixels.data(), image_size);
}

} // namespace ravelpix

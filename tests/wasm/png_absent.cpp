// The browser build has no libpng (the page decodes PNGs itself), so its unit tests run
// without screenshots: every PNG call says so.
#include "formats/png_image.hpp"

namespace ravelpix {

std::optional<std::string> write_indexed_png(const std::string& path, int, int, const std::uint8_t*, int) {
    return "cannot write " + path + ": no PNG in the browser build";
}

std::optional<std::string> write_screen_png(const std::string& path, const Framebuffer&) {
    return "cannot write " + path + ": no PNG in the browser build";
}

std::string indexed_png_bytes(int, int, const std::uint8_t*, int) {
    throw PngError("no PNG in the browser build");
}

RgbImage read_png_rgb(const std::string& path, int, int) {
    throw PngError("cannot read " + path + ": no PNG in the browser build");
}

RgbImage read_png_rgb(RegularFile&, const std::string& path, int, int) {
    throw PngError("cannot read " + path + ": no PNG in the browser build");
}

} // namespace ravelpix

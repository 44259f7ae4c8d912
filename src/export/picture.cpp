#include "export/picture.hpp"

namespace ravelpix {

Picture read_canvas(const Display& display) {
    Picture picture;
    for (int y = 0; y < image_size; ++y)
        display.read_pixels(0, y, {picture.pixels.data() + y * image_size, image_size});
    // Outside the viewport a read gives -1; the writer takes its low digit, as it always has.
    for (std::uint8_t& pixel : picture.pixels)
        pixel = static_cast<std::uint8_t>(pixel & 15);
    return picture;
}

void draw_picture(Display& display, const Picture& picture) {
    for (int y = 0; y < image_size; ++y)
        display.put_pixels(0, y, {picture.pixels.data() + y * image_size, image_size});
}

} // namespace ravelpix

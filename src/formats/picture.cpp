/*
 * Moves a picture between the screen and its array of colour numbers, one row of image_size bytes
 * at a time.
 */
#include "formats/picture.hpp"

#include <algorithm>

namespace ravelpix {

Picture read_canvas(const Framebuffer& framebuffer) {
    Picture picture;
    // Framebuffer rows span the whole screen, hence the canvas_rect offsets.
    for (int y = 0; y < image_size; ++y)
        std::copy_n(framebuffer.row(canvas_rect.top + y) + canvas_rect.left, image_size, &picture.at(0, y));
    return picture;
}

void draw_picture(Display& display, const Picture& picture) {
    for (int y = 0; y < image_size; ++y)
        display.put_pixels(0, y, {picture.pixels.data() + y * image_size, image_size});
}

} // namespace ravelpix

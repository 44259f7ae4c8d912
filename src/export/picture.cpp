#include "export/picture.hpp"

namespace ravelpix {

Picture read_canvas(const Display& display) {
    Picture picture;
    for (int y = 0; y < image_size; ++y)
        for (int x = 0; x < image_size; ++x)
            picture.at(x, y) = static_cast<std::uint8_t>(display.read_pixel(x, y) & 15);
    return picture;
}

void draw_picture(Display& display, const Picture& picture) {
    for (int y = 0; y < image_size; ++y)
        for (int x = 0; x < image_size; ++x)
            display.set_pixel(x, y, picture.at(x, y));
}

} // namespace ravelpix

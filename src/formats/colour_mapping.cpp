/*
 * Turns an RGB image into screen colour numbers by looking up the nearest colour for each pixel.
 * The pixels are worked on as floats in reading order, because dithering adds each pixel's error
 * to neighbours not yet visited. Without dithering the working colours stay as they were copied.
 */
#include "formats/colour_mapping.hpp"

#include <algorithm>
#include <vector>

#include "platform/screen_colours.hpp"

namespace ravelpix {

int nearest_colour(int red, int green, int blue) {
    int best = 0;
    int best_distance = 0x7fffffff;
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb c = screen_rgb(colour);
        const int dr = red - c.red, dg = green - c.green, db = blue - c.blue;
        const int distance = dr * dr + dg * dg + db * db;
        // Only a strictly smaller distance wins, which keeps the lower number on a tie. The
        // largest possible distance, 3 * 255 * 255 = 195075, is far below the starting value.
        if (distance < best_distance) {
            best = colour;
            best_distance = distance;
        }
    }
    return best;
}

Picture picture_from_rgb(const RgbImage& image, Mapping mapping) {
    // The working colours, padded with black where the image ends.
    std::vector<float> work(static_cast<std::size_t>(image_size * image_size * 3), 0.0f);
    // Rows are read with the image's own width but stored with a width of 201, so both steps are
    // needed in the copy.
    for (int y = 0; y < std::min(image.height, image_size); ++y)
        for (int x = 0; x < std::min(image.width, image_size); ++x)
            for (int channel = 0; channel < 3; ++channel)
                work[static_cast<std::size_t>((y * image_size + x) * 3 + channel)] =
                    image.rgb[static_cast<std::size_t>((y * image.width + x) * 3 + channel)];

    Picture picture;
    // Neighbours mostly share their colour: the last answer is kept.
    int last_rgb = -1;
    int last_colour = 0;
    for (int y = 0; y < image_size; ++y) {
        for (int x = 0; x < image_size; ++x) {
            float* pixel = &work[static_cast<std::size_t>((y * image_size + x) * 3)];
            // Spread errors can push a value out of range, so it is clamped before rounding: 127.4
            // gives 127, 127.5 gives 128 and 260 gives 255.
            auto level = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
            const int rgb = level(pixel[0]) << 16 | level(pixel[1]) << 8 | level(pixel[2]);
            if (rgb != last_rgb) {
                last_rgb = rgb;
                last_colour = nearest_colour(rgb >> 16, rgb >> 8 & 255, rgb & 255);
            }
            const int colour = last_colour;
            picture.at(x, y) = static_cast<std::uint8_t>(colour);
            if (mapping != Mapping::dither) continue;
            // Floyd-Steinberg: the error goes right and to the row below.
            const Rgb chosen = screen_rgb(colour);
            // Taken from the unclamped value, so what the clamp cut off is passed on as well.
            const float error[3] = {pixel[0] - chosen.red, pixel[1] - chosen.green, pixel[2] - chosen.blue};
            auto spread = [&](int dx, int dy, float share) {
                const int nx = x + dx, ny = y + dy;
                // Shares that would leave the picture at the sides or the bottom are dropped; dy
                // is never negative, so the top needs no test.
                if (nx < 0 || nx >= image_size || ny >= image_size) return;
                float* target = &work[static_cast<std::size_t>((ny * image_size + nx) * 3)];
                for (int channel = 0; channel < 3; ++channel)
                    target[channel] += error[channel] * share;
            };
            // The four shares add up to 16/16: an error of 16 goes out as 7, 3, 5 and 1.
            spread(1, 0, 7.0f / 16);
            spread(-1, 1, 3.0f / 16);
            spread(0, 1, 5.0f / 16);
            spread(1, 1, 1.0f / 16);
        }
    }
    return picture;
}

} // namespace ravelpix

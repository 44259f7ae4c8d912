#pragma once
#include <cstdint>

#include "formats/picture.hpp"
#include "formats/png_reader.hpp"

namespace ravelpix {

// The screen colour nearest to an 8-bit RGB colour (squared distance; ties to the lower number).
int nearest_colour(int red, int green, int blue);

enum class Mapping { nearest, dither };

// The top-left 201 x 201 pixels of an image as colour numbers; what the image lacks is colour 0.
Picture picture_from_rgb(const RgbImage& image, Mapping mapping);

} // namespace ravelpix

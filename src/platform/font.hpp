#pragma once
#include <array>
#include <cstdint>

namespace ravelpix {

// One 8 x 16 glyph: a byte a row, the most significant bit the leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;

// Indexed by character code (Latin-1); generated at build time.
extern const std::array<Glyph, 256> font_glyphs;

} // namespace ravelpix

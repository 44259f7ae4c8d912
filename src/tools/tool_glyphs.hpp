/*
 * Describes button pictures as constant lists of strokes, each with a kind, four coordinates and a
 * colour. The tool catalogue takes them as spans, which only point at the arrays, so the arrays
 * must have static storage. Nothing is drawn here: whoever paints a button adds its corner to the
 * coordinates.
 */
#pragma once
#include <span>

// The pictures on the tool panel's buttons, as strokes relative to the button's corner.

namespace ravelpix {

struct GlyphOp {
    enum class Kind { line, box, fill, circle, pixel };
    Kind kind;
    int x1, y1, x2, y2; // circle: centre (x1, y1), radius x2
    int colour;
};

using ButtonGlyph = std::span<const GlyphOp>;

namespace glyphs {

using K = GlyphOp::Kind;

constexpr GlyphOp line(int x1, int y1, int x2, int y2) {
    return {K::line, x1, y1, x2, y2, 0};
}
// A pixel needs one point; the second pair repeats it so that both ends of the record agree.
constexpr GlyphOp dot(int x, int y) {
    return {K::pixel, x, y, x, y, 0};
}

inline constexpr GlyphOp square[] = {{K::fill, 5, 5, 10, 10, 0}};
inline constexpr GlyphOp eraser[] = {{K::fill, 5, 5, 10, 10, 15}};
inline constexpr GlyphOp linear[] = {line(5, 5, 10, 10)};
inline constexpr GlyphOp box[] = {{K::box, 5, 5, 10, 10, 0}};
// Centre 8 and radius 3 make the circle span 5 to 11 both ways.
inline constexpr GlyphOp ring[] = {{K::circle, 8, 8, 3, 0, 0}};
inline constexpr GlyphOp x_tool[] = {line(5, 5, 10, 10), line(10, 5, 5, 10)};
inline constexpr GlyphOp spray[] = {dot(6, 5),  dot(9, 5), dot(5, 6), dot(8, 6),  dot(6, 7),  dot(5, 8), dot(8, 8),
                                    dot(10, 8), dot(7, 9), dot(9, 9), dot(5, 10), dot(7, 10), dot(9, 10)};
inline constexpr GlyphOp fill[] = {line(5, 5, 5, 10), line(5, 5, 10, 5), line(5, 8, 10, 8)};
inline constexpr GlyphOp star[] = {line(5, 5, 10, 5), line(5, 5, 5, 7), line(5, 7, 10, 7), line(10, 7, 10, 10),
                                   line(5, 10, 10, 10)};
// Three bars, each two rows high, stacked without a gap from row 5 to row 10.
inline constexpr GlyphOp rainbow[] = {{K::fill, 5, 5, 10, 6, 1}, {K::fill, 5, 7, 10, 8, 4}, {K::fill, 5, 9, 10, 10, 2}};
inline constexpr GlyphOp size_letters[] = {
    // S
    line(5, 5, 10, 5), line(5, 5, 5, 7), line(5, 7, 10, 7), line(10, 7, 10, 10), line(5, 10, 10, 10),
    // I
    line(12, 5, 12, 10),
    // Z
    line(14, 5, 18, 5), line(19, 5, 14, 10), line(14, 10, 19, 10),
    // E
    line(21, 5, 26, 5), line(21, 5, 21, 10), line(21, 7, 23, 7), line(21, 10, 26, 10)};

} // namespace glyphs
} // namespace ravelpix

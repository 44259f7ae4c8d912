#pragma once
#include <cstddef>

// Where things stand on the 640 x 480 screen: the canvas and the picture it holds, the point
// the tools measure from, and the rows of the prompt box and the status panel where the
// program asks and tells. Everything that places the canvas or a prompt reads it from here.

namespace ravelpix {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;

// A rectangle of screen pixels, both corners included.
struct PixelRect {
    int left, top, right, bottom;
    constexpr bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    constexpr int width() const { return right - left + 1; }
    constexpr int height() const { return bottom - top + 1; }
};

inline constexpr PixelRect canvas_rect{50, 20, 250, 220};

// A picture is the canvas's pixels, no more and no less.
inline constexpr int image_size = 201;
static_assert(canvas_rect.width() == image_size && canvas_rect.height() == image_size);

// The tools take the pointer relative to a point five pixels inside the canvas corner, so the
// hot spot sits that far right of and below a shape's reference point.
inline constexpr int reference_offset_x = canvas_rect.left + 5;
inline constexpr int reference_offset_y = canvas_rect.top + 5;
static_assert(reference_offset_x == 55 && reference_offset_y == 25);

// The prompt box: a question, a name, and a row for progress and messages, all from one column.
inline constexpr int prompt_question_row = 20;
inline constexpr int prompt_name_row = 21;
inline constexpr int prompt_message_row = 22;
inline constexpr int prompt_column = 3;
// How many characters a prompt box row holds from that column to the box's right edge.
inline constexpr std::size_t prompt_width = 73;

// The status panel's clock, HH:MM:SS from this text cell on (rows and columns count from 1).
inline constexpr int clock_row = 5;
inline constexpr int clock_column = 71;
inline constexpr int clock_length = 8;

// The size entry reads its number on the tool-size row of the status panel.
inline constexpr int size_entry_row = 16;
inline constexpr int size_entry_column = 59;

} // namespace ravelpix

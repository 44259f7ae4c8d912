#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/framebuffer.hpp"

namespace ravelpix {

inline constexpr int text_columns = 80;
inline constexpr int text_rows = 30;
inline constexpr int cell_width = 8;
inline constexpr int cell_height = 16;

enum class LineEnd { none, newline };

// All pixels reach the framebuffer through the Display, which keeps track of the text cells.

// The display services of the 640 x 480, 16-colour mode: graphics through the viewport
// (clip rectangle and coordinate origin) and a text layer of 80 x 30 cells that ignores it.
// Every primitive clips silently; a colour number above 15 draws as 15.
class Display {
  public:
    explicit Display(Framebuffer& framebuffer);

    // A black screen, the whole screen as the viewport, the default text colour, the cursor home.
    void clear_screen();

    void set_pixel(int x, int y, int colour);
    int read_pixel(int x, int y) const;
    void draw_line(int x1, int y1, int x2, int y2, int colour);
    void draw_box(int x1, int y1, int x2, int y2, int colour);
    void fill_box(int x1, int y1, int x2, int y2, int colour);
    void draw_circle(int x, int y, double radius, int colour);
    void flood_fill(int x, int y, int colour);
    void flood_fill(int x, int y, int colour, int border);
    // A row of colour numbers from (x, y) rightwards, clipped like every primitive; reading
    // gives -1 (as 255) where the viewport ends, as read_pixel does.
    void put_pixels(int x, int y, std::span<const std::uint8_t> colours);
    void read_pixels(int x, int y, std::span<std::uint8_t> colours) const;
    void set_viewport(int x1, int y1, int x2, int y2, int fill, int border);
    void clear_viewport();

    // Text cells put back to a plain colour, whatever the viewport: printed text goes.
    void erase_cells(int row, int column, int rows, int columns, int colour);
    void locate(int row, int column);
    void set_text_colour(int colour);
    // The text goes to the printing as its two parts: a string_view passed by value crosses a
    // call through memory in wasm, which the status panel's many short prints would pay for.
    void print_text(std::string_view text, LineEnd end) { print_characters(text.data(), text.size(), end); }
    void print_number(std::int16_t value, LineEnd end);

    // Text-entry helpers: one cell at the cursor without the item wrap rule, and moving the
    // cursor back over it.
    void put_character(char character);
    void cursor_back();

    int cursor_row() const { return m_row; }
    int cursor_column() const { return m_column; }
    int text_colour() const { return m_text_colour; }
    const Framebuffer& framebuffer() const { return m_fb; }

  private:
    void plot(int screen_x, int screen_y, std::uint8_t colour);
    void fill_screen_rect(PixelRect rect, std::uint8_t colour);
    void print_characters(const char* text, std::size_t size, LineEnd end);
    void draw_cell(int row, int column, unsigned char character);
    void line_end();
    enum class Known { maybe_same, differs };
    void store_run(int screen_y, int left, int right, std::uint8_t colour, Known known = Known::maybe_same);
    void store_pixels(int screen_y, int left, const std::uint8_t* colours, int count);
    template <bool use_marks> void fill_segments(int seed_x, int seed_y, std::uint8_t colour, std::uint8_t border);

    Framebuffer& m_fb;
    PixelRect m_clip{0, 0, screen_width - 1, screen_height - 1};
    int m_origin_x = 0;
    int m_origin_y = 0;
    int m_row = 1;
    int m_column = 1;
    std::uint8_t m_text_colour = 15;
    // What each text cell holds, as (colour, character) + 1, while its pixels are exactly that
    // glyph; 0 once anything else drew there. Reprinting an unchanged status text is then free.
    std::array<std::uint16_t, text_columns * text_rows> m_cells{};
    std::vector<std::uint8_t> m_fill_marks;
    struct Segment {
        int y, left, right, dy;
    };
    std::vector<Segment> m_fill_segments;
};

// Colour numbers are checked where they enter the display.
constexpr std::uint8_t checked_colour(int colour) {
    return static_cast<std::uint8_t>(colour > 15 ? 15 : (colour < 0 ? 0 : colour));
}

} // namespace ravelpix

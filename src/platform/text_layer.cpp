#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/display.hpp"
#include "platform/font.hpp"

namespace ravelpix {

namespace {

static_assert(std::endian::native == std::endian::little, "cell rows are written as 64-bit words");

// A glyph row's eight bits spread into eight bytes of 0 or 1, leftmost pixel first in memory,
// so a row of a cell is one multiplication by the text colour and one store.
constexpr std::array<std::uint64_t, 256> spread_bits = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned pixel = 0; pixel < 8; ++pixel)
            if (bits & (0x80u >> pixel)) table[bits] |= std::uint64_t{1} << (8 * pixel);
    return table;
}();

} // namespace

void Display::locate(int row, int column) {
    m_row = std::clamp(row, 1, text_rows);
    m_column = std::clamp(column, 1, text_columns);
}

void Display::set_text_colour(int colour) {
    m_text_colour = checked_colour(colour);
}

void Display::draw_cell(int row, int column, unsigned char character) {
    std::uint16_t& cell = m_cells[static_cast<std::size_t>((row - 1) * text_columns + column - 1)];
    const auto holds = static_cast<std::uint16_t>((m_text_colour << 8 | character) + 1);
    if (cell == holds) return;
    cell = holds;
    const Glyph& glyph = font_glyphs[character];
    const int x = (column - 1) * cell_width;
    const int y = (row - 1) * cell_height;
    std::uint64_t difference = 0;
    std::uint8_t* target = m_fb.row(y) + x;
    for (int line = 0; line < cell_height; ++line, target += screen_width) {
        const std::uint64_t pixels = spread_bits[glyph[static_cast<std::size_t>(line)]] * m_text_colour;
        std::uint64_t old;
        std::memcpy(&old, target, sizeof old);
        difference |= old ^ pixels;
        std::memcpy(target, &pixels, sizeof pixels);
    }
    if (difference) m_fb.mark_changed(x, y, x + cell_width - 1, y + cell_height - 1);
}

// A line end never scrolls: on the last row the cursor stays there, so nothing printed can
// move the canvas.
void Display::line_end() {
    m_column = 1;
    m_row = std::min(m_row + 1, text_rows);
}

void Display::put_character(char character) {
    if (m_column > text_columns) line_end();
    draw_cell(m_row, m_column, static_cast<unsigned char>(character));
    ++m_column;
}

void Display::cursor_back() {
    if (m_column > 1) {
        --m_column;
    } else if (m_row > 1) {
        --m_row;
        m_column = text_columns;
    }
}

void Display::print_text(std::string_view text, LineEnd end) {
    const int columns_left = text_columns - m_column + 1;
    if (static_cast<int>(text.size()) > columns_left && m_column != 1) line_end();
    for (const char character : text) {
        if (m_column > text_columns) line_end();
        // Most of what is printed (the status panel, every pass) is there already.
        const auto holds = static_cast<std::uint16_t>((m_text_colour << 8 | static_cast<unsigned char>(character)) + 1);
        if (m_cells[static_cast<std::size_t>((m_row - 1) * text_columns + m_column - 1)] != holds)
            draw_cell(m_row, m_column, static_cast<unsigned char>(character));
        ++m_column;
    }
    if (end == LineEnd::newline) line_end();
}

void Display::print_number(std::int16_t value, LineEnd end) {
    // A space or minus sign, the digits, one space.
    std::array<char, 8> text{};
    int magnitude = value < 0 ? -static_cast<int>(value) : value;
    std::size_t pos = text.size();
    text[--pos] = ' ';
    do {
        text[--pos] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    text[--pos] = value < 0 ? '-' : ' ';
    print_text(std::string_view(text.data() + pos, text.size() - pos), end);
}

} // namespace ravelpix

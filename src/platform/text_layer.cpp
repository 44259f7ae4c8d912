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

// Four characters as four cells' 16-bit lanes, the first in the lowest, so four cells are
// compared at once.
std::uint64_t spread_characters(const char* text) {
    std::uint32_t four;
    std::memcpy(&four, text, sizeof four);
    std::uint64_t lanes = four;
    lanes = (lanes | lanes << 16) & 0x0000'FFFF'0000'FFFFu;
    return (lanes | lanes << 8) & 0x00FF'00FF'00FF'00FFu;
}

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
    auto pixels = [&](int line) { return spread_bits[glyph[static_cast<std::size_t>(line)]] * m_text_colour; };
    // The glyph's lines as far as the screen shows them already, then, from the first that
    // differs, the rest written over what is there.
    int line = 0;
    for (const std::uint8_t* shown = m_fb.row(y) + x; line < cell_height; ++line, shown += screen_width) {
        std::uint64_t old;
        std::memcpy(&old, shown, sizeof old);
        if (old != pixels(line)) break;
    }
    if (line == cell_height) return;
    std::uint8_t* target = m_fb.change({x, y, x + cell_width - 1, y + cell_height - 1}) + line * screen_width;
    for (; line < cell_height; ++line, target += screen_width) {
        const std::uint64_t glyph_line = pixels(line);
        std::memcpy(target, &glyph_line, sizeof glyph_line);
    }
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

void Display::print_characters(const char* text, std::size_t size, LineEnd end) {
    const int columns_left = text_columns - m_column + 1;
    if (static_cast<int>(size) > columns_left && m_column != 1) line_end();
    // What a cell holds once this text colour's character is drawn there, less the character.
    const auto colour_bits = static_cast<unsigned>(m_text_colour << 8) + 1;
    while (size > 0) {
        if (m_column > text_columns) line_end();
        // The part that fits on this row. Most of what is printed (the status panel, every
        // pass) is there already, so the cells are compared first and drawn only if they differ.
        const std::size_t run = std::min(size, static_cast<std::size_t>(text_columns - m_column + 1));
        const std::uint16_t* cells = &m_cells[static_cast<std::size_t>((m_row - 1) * text_columns + m_column - 1)];
        std::size_t i = 0;
        for (; i + 4 <= run; i += 4) {
            std::uint64_t held;
            std::memcpy(&held, cells + i, sizeof held);
            if (held == spread_characters(text + i) + colour_bits * 0x0001'0001'0001'0001u) continue;
            for (std::size_t j = i; j < i + 4; ++j)
                draw_cell(m_row, m_column + static_cast<int>(j), static_cast<unsigned char>(text[j]));
        }
        for (; i < run; ++i) {
            const auto character = static_cast<unsigned char>(text[i]);
            if (cells[i] != colour_bits + character) draw_cell(m_row, m_column + static_cast<int>(i), character);
        }
        m_column += static_cast<int>(run);
        text += run;
        size -= run;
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
    print_characters(text.data() + pos, text.size() - pos, end);
}

} // namespace ravelpix

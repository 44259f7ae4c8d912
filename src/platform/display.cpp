/*
 * Draws points, lines, boxes, circles, fills and rows of colours into a framebuffer, inside a
 * viewport. The drawing and reading calls add an origin to their coordinates and then keep to a
 * clip rectangle; set_viewport sets both and clear_screen resets them. Writes end in store_run or
 * store_pixels, which ask the framebuffer for the area they change and zero the text cells it
 * touches. Erasing text works in cells of the whole screen and ignores the viewport.
 */
#include "platform/display.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/rounding.hpp"

namespace ravelpix {

namespace {

// Puts two opposite corners in order, so callers may give them either way round.
PixelRect normalised(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Rectangles that do not meet give left > right or top > bottom. That is how an empty result is
// told, and callers test for it before drawing.
PixelRect intersection(PixelRect a, PixelRect b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Right and bottom are the last pixels inside, not one past them: a 640 x 480 screen ends at 639,
// 479.
constexpr PixelRect whole_screen{0, 0, screen_width - 1, screen_height - 1};

} // namespace

Display::Display(Framebuffer& framebuffer) : m_fb(framebuffer) {}

// The clip has to be widened before the fill, which would otherwise clear just the old viewport.
// Text rows and columns count from 1.
void Display::clear_screen() {
    m_clip = whole_screen;
    fill_screen_rect(whole_screen, 0);
    m_origin_x = 0;
    m_origin_y = 0;
    m_text_colour = 15;
    m_row = 1;
    m_column = 1;
}

// Every graphics pixel reaches the framebuffer here, so the change mark and the text-cell
// cache stay right without any caller's help. The flood fill, which paints only pixels of
// another colour, spares the look.
[[gnu::always_inline]] inline void Display::store_run(int screen_y, int left, int right, std::uint8_t colour,
                                                      Known known) {
    if (left == right) {
        // One pixel, as lines, circles and the title sweep draw them.
        if (m_fb.at(left, screen_y) == colour) return;
        *m_fb.change({left, screen_y, left, screen_y}) = colour;
        m_cells[static_cast<std::size_t>(screen_y / cell_height * text_columns + left / cell_width)] = 0;
        return;
    }
    const auto width = static_cast<std::size_t>(right - left + 1);
    const std::uint8_t* first = m_fb.row(screen_y) + left;
    // A run already wholly in this colour is left alone, so nothing is marked as changed and its
    // text cells stay valid. One differing pixel is enough to write the whole run.
    if (known == Known::maybe_same &&
        std::none_of(first, first + width, [colour](std::uint8_t p) { return p != colour; }))
        return;
    std::fill_n(m_fb.change({left, screen_y, right, screen_y}), width, colour);
    std::uint16_t* cells = &m_cells[static_cast<std::size_t>(screen_y / cell_height * text_columns)];
    // The last cell is included, hence the + 1: with cells 8 pixels wide, pixels 5 to 17 would
    // touch cells 0 to 2.
    std::fill(cells + left / cell_width, cells + right / cell_width + 1, std::uint16_t{0});
}

// The counterpart of store_run for a row of mixed colours. It neither clips nor checks, so the
// caller has to pass a run that lies on the screen and colours that are already valid.
void Display::store_pixels(int screen_y, int left, const std::uint8_t* colours, int count) {
    const auto width = static_cast<std::size_t>(count);
    if (std::equal(colours, colours + width, m_fb.row(screen_y) + left)) return;
    std::copy_n(colours, width, m_fb.change({left, screen_y, left + count - 1, screen_y}));
    std::uint16_t* cells = &m_cells[static_cast<std::size_t>(screen_y / cell_height * text_columns)];
    std::fill(cells + left / cell_width, cells + (left + count - 1) / cell_width + 1, std::uint16_t{0});
}

// Takes screen coordinates and drops points outside the clip, which lets lines and circles run
// past the viewport's edge without tests of their own.
void Display::plot(int screen_x, int screen_y, std::uint8_t colour) {
    if (screen_x < m_clip.left || screen_x > m_clip.right || screen_y < m_clip.top || screen_y > m_clip.bottom) return;
    store_run(screen_y, screen_x, screen_x, colour);
}

// Cells count from 1 and pixels from 0: row 2 with rows 1 covers the scan lines from cell_height
// to 2 * cell_height - 1. The runs go straight to store_run because fill_screen_rect would cut
// them to the viewport.
void Display::erase_cells(int row, int column, int rows, int columns, int colour) {
    if (rows <= 0 || columns <= 0) return;
    // Text is never clipped to the viewport, and neither is its erasing.
    const PixelRect cells{(column - 1) * cell_width, (row - 1) * cell_height, (column - 1 + columns) * cell_width - 1,
                          (row - 1 + rows) * cell_height - 1};
    const PixelRect r = intersection(cells, whole_screen);
    for (int y = r.top; y <= r.bottom; ++y)
        store_run(y, r.left, r.right, static_cast<std::uint8_t>(colour));
}

void Display::fill_screen_rect(PixelRect rect, std::uint8_t colour) {
    const PixelRect r = intersection(rect, m_clip);
    if (r.left > r.right || r.top > r.bottom) return;
    for (int y = r.top; y <= r.bottom; ++y)
        store_run(y, r.left, r.right, colour);
}

// The origin is the viewport's top left corner: with a viewport starting at 10, 20, the point 0, 0
// lands on screen pixel 10, 20.
void Display::set_pixel(int x, int y, int colour) {
    plot(x + m_origin_x, y + m_origin_y, checked_colour(colour));
}

// Outside the viewport the answer is -1, which no stored pixel can equal.
int Display::read_pixel(int x, int y) const {
    const int sx = x + m_origin_x;
    const int sy = y + m_origin_y;
    if (sx < m_clip.left || sx > m_clip.right || sy < m_clip.top || sy > m_clip.bottom) return -1;
    return m_fb.at(sx, sy);
}

void Display::draw_line(int x1, int y1, int x2, int y2, int colour) {
    const std::uint8_t c = checked_colour(colour);
    int x = x1 + m_origin_x;
    int y = y1 + m_origin_y;
    const int end_x = x2 + m_origin_x;
    const int end_y = y2 + m_origin_y;
    const PixelRect box = intersection(normalised(x, y, end_x, end_y), m_clip);
    // A line whose bounding box misses the viewport is dropped at once. One that merely crosses it
    // is still walked from end to end, with plot leaving out the pixels outside.
    if (box.left > box.right || box.top > box.bottom) return;

    const int dx = std::abs(end_x - x);
    const int dy = -std::abs(end_y - y);
    const int step_x = x < end_x ? 1 : -1;
    const int step_y = y < end_y ? 1 : -1;
    // Bresenham's line with one error term for all directions; dy is kept negative. From 0,0 to
    // 4,2 the error starts at 4 - 2 = 2 and the pixels are 0,0 1,1 2,1 3,2 4,2. Both ends are
    // drawn, and a line of no length is one pixel.
    int error = dx + dy;
    for (;;) {
        plot(x, y, c);
        if (x == end_x && y == end_y) break;
        // Both tests use the error as it was before this step, so x and y can move together on a
        // diagonal.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += step_x;
        }
        if (twice <= dx) {
            error += dx;
            y += step_y;
        }
    }
}

// Each edge is a rectangle one pixel thick and is clipped by itself, so a box partly outside the
// viewport shows its visible edges and gets no line along the viewport's border.
void Display::draw_box(int x1, int y1, int x2, int y2, int colour) {
    const std::uint8_t c = checked_colour(colour);
    const PixelRect r = normalised(x1 + m_origin_x, y1 + m_origin_y, x2 + m_origin_x, y2 + m_origin_y);
    fill_screen_rect({r.left, r.top, r.right, r.top}, c);
    fill_screen_rect({r.left, r.bottom, r.right, r.bottom}, c);
    fill_screen_rect({r.left, r.top, r.left, r.bottom}, c);
    fill_screen_rect({r.right, r.top, r.right, r.bottom}, c);
}

void Display::fill_box(int x1, int y1, int x2, int y2, int colour) {
    fill_screen_rect(normalised(x1 + m_origin_x, y1 + m_origin_y, x2 + m_origin_x, y2 + m_origin_y),
                     checked_colour(colour));
}

void Display::draw_circle(int x, int y, double radius, int colour) {
    const int r = round_half_even(radius);
    if (r < 0) return;
    const std::uint8_t c = checked_colour(colour);
    const int cx = x + m_origin_x;
    const int cy = y + m_origin_y;
    // Midpoint circle: one octant computed, eight mirrored.
    int dx = r;
    int dy = 0;
    int error = 1 - r;
    // For radius 3 the error starts at -2 and the octant is 3,0 then 3,1 then 2,2, where dy passes
    // dx and the loop ends. Radius 0 plots the centre alone.
    while (dx >= dy) {
        plot(cx + dx, cy + dy, c);
        plot(cx - dx, cy + dy, c);
        plot(cx + dx, cy - dy, c);
        plot(cx - dx, cy - dy, c);
        plot(cx + dy, cy + dx, c);
        plot(cx - dy, cy + dx, c);
        plot(cx + dy, cy - dx, c);
        plot(cx - dy, cy - dx, c);
        ++dy;
        if (error < 0) {
            error += 2 * dy + 1;
        } else {
            --dx;
            error += 2 * (dy - dx) + 1;
        }
    }
}

void Display::flood_fill(int x, int y, int colour) {
    flood_fill(x, y, colour, colour);
}

// A seed outside the viewport or on a border pixel paints nothing.
void Display::flood_fill(int x, int y, int colour, int border) {
    const int sx = x + m_origin_x;
    const int sy = y + m_origin_y;
    if (sx < m_clip.left || sx > m_clip.right || sy < m_clip.top || sy > m_clip.bottom) return;
    const std::uint8_t b = checked_colour(border);
    if (m_fb.at(sx, sy) == b) return;
    const std::uint8_t c = checked_colour(colour);
    // With another border colour a painted pixel still looks fillable, so that case needs the
    // marks to come to an end.
    if (c == b)
        fill_segments<false>(sx, sy, c, b);
    else
        fill_segments<true>(sx, sy, c, b);
}

// Span fill after Heckbert's seed fill: each stacked segment is a run of a row still to be
// scanned, with the direction it was reached from, so rows are not scanned twice. Never
// recursive. When the paint colour is the border colour, painted pixels stop the fill by
// themselves; otherwise a mark per pixel of the viewport remembers what is done.
template <bool use_marks>
void Display::fill_segments(int seed_x, int seed_y, std::uint8_t colour, std::uint8_t border) {
    const PixelRect clip = m_clip;
    // Marks come in whole screen rows, so a row's mark for x is at x.
    if constexpr (use_marks)
        m_fill_marks.assign(static_cast<std::size_t>(screen_width * (clip.bottom - clip.top + 1)), 0);
    // Rows count from the top of the viewport: with clip.top 50, row 52 starts at 2 *
    // screen_width.
    auto mark_row = [&](int y) { return m_fill_marks.data() + (y - clip.top) * screen_width; };
    auto fillable = [&](const std::uint8_t* row, const std::uint8_t* mark, int x) {
        if constexpr (use_marks)
            return row[x] != border && !mark[x];
        else
            return row[x] != border;
    };
    // A segment names the row it came from, and the row to scan is y + dy. Refusing rows outside
    // the viewport here means that the loop below needs no test of its own for y.
    auto push = [&](int y, int left, int right, int dy) {
        if (y + dy >= clip.top && y + dy <= clip.bottom) m_fill_segments.push_back({y, left, right, dy});
    };

    m_fill_segments.clear();
    // The two segments lead to the row below the seed and to the seed's own row. The second is on
    // top of the stack, so the seed's row is painted first.
    push(seed_y, seed_x, seed_x, 1);
    push(seed_y + 1, seed_x, seed_x, -1);
    while (!m_fill_segments.empty()) {
        const Segment segment = m_fill_segments.back();
        m_fill_segments.pop_back();
        const int y = segment.y + segment.dy;
        const std::uint8_t* row = m_fb.row(y);
        std::uint8_t* mark = use_marks ? mark_row(y) : nullptr;
        auto paint = [&](int from, int to) {
            if (from > to) return;
            store_run(y, from, to, colour, Known::differs);
            if constexpr (use_marks) std::fill(mark + from, mark + to + 1, std::uint8_t{1});
        };
        int x = segment.left;
        while (x >= clip.left && fillable(row, mark, x))
            --x;
        int left = x + 1;
        bool in_run = x < segment.left;
        if (in_run) {
            paint(left, segment.left);
            // A run wider than the segment it came from may lead round a corner, so the overhang
            // is sent back the other way. From a segment 10 to 20, a run 7 to 25 pushes 7 to 25
            // onward and 7 to 9 and 21 to 25 back.
            if (left < segment.left) push(y, left, segment.left - 1, -segment.dy);
            x = segment.left + 1;
        }
        for (;;) {
            if (in_run) {
                const int run_start = x;
                while (x <= clip.right && fillable(row, mark, x))
                    ++x;
                paint(run_start, x - 1);
                push(y, left, x - 1, segment.dy);
                if (x > segment.right + 1) push(y, segment.right + 1, x - 1, -segment.dy);
            }
            // x stands on a pixel that cannot be filled, so the search for the next run under the
            // segment starts one further on.
            for (++x; x <= segment.right && !fillable(row, mark, x); ++x) {
            }
            if (x > segment.right) break;
            left = x;
            in_run = true;
        }
    }
}

void Display::put_pixels(int x, int y, std::span<const std::uint8_t> colours) {
    const int sy = y + m_origin_y;
    if (sy < m_clip.top || sy > m_clip.bottom) return;
    int left = x + m_origin_x;
    int skip = 0;
    // Source colours left of the clip are skipped, not shifted: eight pixels from screen x 7 with
    // the clip at 10 give skip 3, right 14 and count 5.
    if (left < m_clip.left) {
        skip = m_clip.left - left;
        left = m_clip.left;
    }
    const int right = std::min(x + m_origin_x + static_cast<int>(colours.size()) - 1, m_clip.right);
    if (right < left) return;
    const int count = right - left + 1;
    const std::uint8_t* source = colours.data() + skip;
    if (std::all_of(source, source + count, [](std::uint8_t c) { return c <= 15; })) {
        store_pixels(sy, left, source, count);
        return;
    }
    // One screen row is room enough, as the clip set by set_viewport or clear_screen does not
    // reach past the screen.
    std::uint8_t checked[screen_width];
    for (int i = 0; i < count; ++i)
        checked[i] = checked_colour(source[i]);
    store_pixels(sy, left, checked, count);
}

// The row form of read_pixel, with 255 in place of -1 for pixels outside the viewport. The whole
// span is written, whatever part of it is visible.
void Display::read_pixels(int x, int y, std::span<std::uint8_t> colours) const {
    const int sy = y + m_origin_y;
    const int first = x + m_origin_x;
    const int count = static_cast<int>(colours.size());
    const int left = std::max(first, m_clip.left);
    const int right = std::min(first + count - 1, m_clip.right);
    if (sy < m_clip.top || sy > m_clip.bottom || right < left) {
        std::fill(colours.begin(), colours.end(), std::uint8_t{255});
        return;
    }
    std::fill(colours.begin(), colours.begin() + (left - first), std::uint8_t{255});
    std::copy_n(m_fb.row(sy) + left, right - left + 1, colours.begin() + (left - first));
    std::fill(colours.begin() + (right - first + 1), colours.end(), std::uint8_t{255});
}

// The corners are screen coordinates, not relative to the old origin. The clip is opened first
// because the old viewport would cut the fill, and because the border lies one pixel outside the
// new area: 10 to 210 has its border at 9 and 211.
void Display::set_viewport(int x1, int y1, int x2, int y2, int fill, int border) {
    const PixelRect area = normalised(x1, y1, x2, y2);
    m_clip = whole_screen;
    fill_screen_rect(area, checked_colour(fill));
    const std::uint8_t b = checked_colour(border);
    const PixelRect frame{area.left - 1, area.top - 1, area.right + 1, area.bottom + 1};
    fill_screen_rect({frame.left, frame.top, frame.right, frame.top}, b);
    fill_screen_rect({frame.left, frame.bottom, frame.right, frame.bottom}, b);
    fill_screen_rect({frame.left, frame.top, frame.left, frame.bottom}, b);
    fill_screen_rect({frame.right, frame.top, frame.right, frame.bottom}, b);
    // Set after the drawing, so that later calls cannot touch the border. The clip is cut to the
    // screen but the origin is not, so coordinates still count from the corner that was asked for.
    m_clip = intersection(area, whole_screen);
    m_origin_x = area.left;
    m_origin_y = area.top;
}

// Paints colour 0, whatever fill set_viewport was given, and leaves the origin, the clip and the
// text position as they are.
void Display::clear_viewport() {
    fill_screen_rect(m_clip, 0);
}

} // namespace ravelpix

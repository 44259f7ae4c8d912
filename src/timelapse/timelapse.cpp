#include "timelapse/timelapse.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/byte_runs.hpp"
#include "platform/display.hpp"

namespace ravelpix {

namespace {

// Rows of colour numbers, stride bytes apart.
struct Plane {
    const std::uint8_t* data;
    int stride;
    const std::uint8_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

// Where two rows of n pixels first and last differ, eight pixels at a time; n when they do not.
int first_difference(const std::uint8_t* p, const std::uint8_t* q, int n) {
    // A differing block ends the first loop with x at its start, and the byte loop finds the
    // pixel. With n 20 and a difference at 13, x goes 0, 8, then steps to 13.
    int x = 0;
    for (std::uint64_t a = 0, b = 0; x + 8 <= n; x += 8) {
        std::memcpy(&a, p + x, 8);
        std::memcpy(&b, q + x, 8);
        if (a != b) break;
    }
    while (x < n && p[x] == q[x])
        ++x;
    return x;
}

int last_difference(const std::uint8_t* p, const std::uint8_t* q, int n) {
    // The same search from the right end, giving -1 when the rows are equal or n is 0;
    // changed_rect() relies on that.
    int x = n;
    for (std::uint64_t a = 0, b = 0; x >= 8; x -= 8) {
        std::memcpy(&a, p + x - 8, 8);
        std::memcpy(&b, q + x - 8, 8);
        if (a != b) break;
    }
    while (x > 0 && p[x - 1] == q[x - 1])
        --x;
    return x - 1;
}

// Calls on_changed(x) for each x from `from` up to `to` where the rows differ, passing over
// eight equal pixels at a time: most of a frame's rectangle is as it was.
template <typename OnChanged>
void for_changed(const std::uint8_t* p, const std::uint8_t* q, int from, int to, OnChanged on_changed) {
    // `to` is exclusive; the last loop takes the fewer than eight pixels left over.
    int x = from;
    for (std::uint64_t a = 0, b = 0; x + 8 <= to; x += 8) {
        std::memcpy(&a, p + x, 8);
        std::memcpy(&b, q + x, 8);
        if (a == b) continue;
        for (int i = x; i < x + 8; ++i)
            if (p[i] != q[i]) on_changed(i);
    }
    for (; x < to; ++x)
        if (p[x] != q[x]) on_changed(x);
}

// The smallest rectangle within `within` that holds every pixel where a and b differ.
std::optional<PixelRect> changed_rect(Plane a, Plane b, const PixelRect& within) {
    const int width = within.width();
    // These starting values make the first differing row be searched over its full width.
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = within.top; y <= within.bottom; ++y) {
        const std::uint8_t* p = a.row(y) + within.left;
        const std::uint8_t* q = b.row(y) + within.left;
        if (std::memcmp(p, q, static_cast<std::size_t>(width)) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        // Just the part that could widen the rectangle is searched. If right is 40, the search
        // starts at 41, and a last difference at 5 there gives 46; no difference gives -1 and
        // leaves 40.
        left = std::min(left, first_difference(p, q, left));
        right = std::max(right, right + 1 + last_difference(p + right + 1, q + right + 1, width - right - 1));
    }
    if (top < 0) return std::nullopt;
    return PixelRect{within.left + left, top, within.left + right, bottom};
}

void copy_rect(Plane from, std::uint8_t* to, int to_stride, const PixelRect& rect) {
    for (int y = rect.top; y <= rect.bottom; ++y)
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * to_stride + rect.left, from.row(y) + rect.left,
                    static_cast<std::size_t>(rect.width()));
}

PixelRect joined(const PixelRect& a, const PixelRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The palette in the order that keeps frames' codes short: the pointer's position in the
// status panel, white on black, changes in nearly every frame of a stroke, and black is the
// canvas; a frame of those two, one more colour and the transparent index codes as one of a
// palette of four.
constexpr AnimatedGif::PaletteOrder palette_order{15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr std::array<std::uint8_t, 16> palette_index = [] {
    std::array<std::uint8_t, 16> index{};
    for (std::size_t i = 0; i < palette_order.size(); ++i)
        index[palette_order[i]] = static_cast<std::uint8_t>(i);
    return index;
}();

// The bits a frame of these palette indices (a bit each, one at least) is coded with: at least 2.
int code_bits_for(unsigned used) {
    const unsigned highest = static_cast<unsigned>(std::bit_width(used)) - 1;
    return std::max(2, static_cast<int>(std::bit_width(highest)));
}

// Unchanged pixels between two changed ones in a row that a frame may show rather than leave
// transparent: as many in a row as one of these, the last the most.
constexpr std::size_t gap_limits[] = {6, 8};
constexpr std::size_t max_gap = gap_limits[std::size(gap_limits) - 1];

constexpr PixelRect screen_rect{0, 0, screen_width - 1, screen_height - 1};
// Columns and rows count from 1 and the edges are inclusive, hence the subtractions. With cells 8
// wide, 5 cells from column 3 would span x 16 to 55.
constexpr PixelRect clock_cells{(clock_column - 1) * cell_width, (clock_row - 1) * cell_height,
                                (clock_column - 1 + clock_length) * cell_width - 1, clock_row* cell_height - 1};

} // namespace

Timelapse::Timelapse(TimelapseOptions options)
    : m_options(options), m_area(options.canvas_only ? canvas_rect : screen_rect),
      m_gif(m_area.width(), m_area.height(), palette_order) {
    if (inside(clock_cells, m_area))
        m_clock = PixelRect{clock_cells.left - m_area.left, clock_cells.top - m_area.top,
                            clock_cells.right - m_area.left, clock_cells.bottom - m_area.top};
    const auto size = static_cast<std::size_t>(m_area.width()) * static_cast<std::size_t>(m_area.height());
    m_written.assign(size, 0);
    m_latest.assign(size, 0);
    m_pending.assign(size, 0);
}

long Timelapse::pass_of_tick(long tick) const {
    // At 500 passes a second and speed 1, tick 3 falls on pass 30; at speed 4, on pass 120. The
    // product is formed in long long before dividing.
    return static_cast<long>(static_cast<long long>(tick) * frame_cs * m_options.pass_rate * m_options.speed / 100);
}

void Timelapse::show(const Framebuffer& framebuffer, long passes, const Framebuffer::Area& changed) {
    if (!changed.empty()) {
        const PixelRect rect{changed.left, changed.top, changed.right, changed.bottom};
        m_unseen = m_unseen ? joined(*m_unseen, rect) : rect;
    }
    bool sampled = false;
    for (; pass_of_tick(m_next_tick) <= passes; ++m_next_tick) {
        if (!sampled) sample(framebuffer, m_next_tick * frame_cs);
        sampled = true;
    }
}

void Timelapse::sample(const Framebuffer& framebuffer, long at_cs) {
    const Plane screen{framebuffer.data() + m_area.top * screen_width + m_area.left, screen_width};
    const int width = m_area.width();
    const PixelRect whole{0, 0, width - 1, m_area.height() - 1};
    const std::optional<PixelRect> unseen = unseen_in_area();
    m_unseen.reset();
    if (!m_started) {
        copy_rect(screen, m_latest.data(), width, whole);
        copy_rect(screen, m_pending.data(), width, whole);
        m_pending_rect = whole;
        m_pending_start_cs = at_cs;
        m_started = true;
        return;
    }
    if (!unseen) return;
    const std::optional<PixelRect> rect = changed_rect(screen, {m_latest.data(), width}, *unseen);
    if (!rect) return;
    copy_rect(screen, m_latest.data(), width, *rect);
    m_latest_rect = m_latest_differs ? joined(m_latest_rect, *rect) : *rect;
    m_latest_differs = true;
    if (m_clock && inside(*rect, *m_clock)) {
        // Past the cap the stretch is one frame whatever comes: its clock frames are dropped.
        if (at_cs - m_pending_start_cs > idle_cap_cs) {
            m_clock_frames.clear();
            return;
        }
        std::vector<std::uint8_t> clock(static_cast<std::size_t>(m_clock->width()) * m_clock->height());
        const PixelRect& c = *m_clock;
        for (int y = c.top; y <= c.bottom; ++y)
            std::memcpy(&clock[static_cast<std::size_t>((y - c.top) * c.width())],
                        &m_latest[static_cast<std::size_t>(y * width + c.left)], static_cast<std::size_t>(c.width()));
        m_clock_frames.push_back({at_cs, std::move(clock)});
        return;
    }
    settle(at_cs);
    copy_rect({m_latest.data(), width}, m_pending.data(), width, m_latest_rect);
    m_pending_rect = m_latest_rect;
    m_latest_differs = false;
    m_pending_start_cs = at_cs;
}

// Where the screen may have changed since the last sample, in the area's coordinates.
std::optional<PixelRect> Timelapse::unseen_in_area() const {
    if (!m_unseen) return std::nullopt;
    const PixelRect& unseen = *m_unseen;
    const PixelRect in{std::max(unseen.left, m_area.left) - m_area.left, std::max(unseen.top, m_area.top) - m_area.top,
                       std::min(unseen.right, m_area.right) - m_area.left,
                       std::min(unseen.bottom, m_area.bottom) - m_area.top};
    if (in.left > in.right || in.top > in.bottom) return std::nullopt;
    return in;
}

// Writes the pending frame and the clock frames after it, now that the next change of the
// screen (or the end) is known to come at end_cs.
void Timelapse::settle(long end_cs) {
    const long span = end_cs - m_pending_start_cs;
    // A stretch of 350 cs becomes one frame of 100 cs, and the rest of its time is left out.
    if (span > idle_cap_cs) {
        write(m_pending_rect, idle_cap_cs);
    } else {
        // A frame from 40 cs with clock changes at 60 and 80 and an end at 90 gives delays of 20,
        // 20 and 10. Samples lie at least frame_cs apart, so the lower bound matters for a run
        // ending right after its last change.
        const long next = m_clock_frames.empty() ? end_cs : m_clock_frames.front().start_cs;
        write(m_pending_rect, static_cast<int>(std::max<long>(next - m_pending_start_cs, frame_cs)));
        for (std::size_t i = 0; i < m_clock_frames.size(); ++i) {
            const ClockFrame& frame = m_clock_frames[i];
            const PixelRect& c = *m_clock;
            for (int y = c.top; y <= c.bottom; ++y)
                std::memcpy(&m_pending[static_cast<std::size_t>(y * m_area.width() + c.left)],
                            &frame.pixels[static_cast<std::size_t>((y - c.top) * c.width())],
                            static_cast<std::size_t>(c.width()));
            const long until = i + 1 < m_clock_frames.size() ? m_clock_frames[i + 1].start_cs : end_cs;
            write(c, static_cast<int>(std::max<long>(until - frame.start_cs, frame_cs)));
        }
    }
    m_clock_frames.clear();
}

// Writes what m_pending shows within rect, cut down to where it differs from the frames so far.
void Timelapse::write(const PixelRect& rect, int delay_cs) {
    const int width = m_area.width();
    const Plane pending{m_pending.data(), width};
    if (m_gif.frames() == 0) {
        write_shown(rect, delay_cs);
        copy_rect(pending, m_written.data(), width, rect);
        return;
    }
    const std::optional<PixelRect> changed = changed_rect(pending, {m_written.data(), width}, rect);
    const PixelRect frame = changed ? *changed : PixelRect{rect.left, rect.top, rect.left, rect.top};
    // A frame of one colour all over (a black stroke over black, a fill) is one run: nothing
    // codes shorter, transparent pixels least of all.
    const auto row_width = static_cast<std::size_t>(frame.width());
    const std::uint8_t colour = pending.row(frame.top)[frame.left];
    bool one_colour = true;
    for (int y = frame.top; y <= frame.bottom && one_colour; ++y)
        one_colour =
            pending.row(y)[frame.left] == colour && run_length(pending.row(y) + frame.left, row_width) == row_width;
    if (one_colour)
        write_shown(frame, delay_cs);
    else
        write_changes(frame, delay_cs);
    copy_rect(pending, m_written.data(), width, frame);
}

// A frame of every pixel as m_pending shows it, none transparent.
void Timelapse::write_shown(const PixelRect& frame, int delay_cs) {
    const Plane pending{m_pending.data(), m_area.width()};
    m_frame.resize(static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height()));
    std::uint8_t* out = m_frame.data();
    unsigned used = 0;
    for (int y = frame.top; y <= frame.bottom; ++y)
        for (int x = frame.left; x <= frame.right; ++x)
            used |= 1u << (*out++ = palette_index[pending.row(y)[x]]);
    m_gif.add_frame(frame, m_frame.data(), delay_cs, -1, code_bits_for(used));
}

// A frame of what changed, the pixels that stayed as they were in an index that no changed
// pixel has, made transparent: long runs of one code, which LZW packs tightly. A few of them
// between two changed ones in a row may pack tighter as what they show: see show_gaps.
void Timelapse::write_changes(const PixelRect& frame, int delay_cs) {
    const int width = m_area.width();
    const Plane pending{m_pending.data(), width};
    const Plane written{m_written.data(), width};
    unsigned used = 0;
    for (int y = frame.top; y <= frame.bottom; ++y)
        for_changed(pending.row(y), written.row(y), frame.left, frame.right + 1,
                    [&](int x) { used |= 1u << palette_index[pending.row(y)[x]]; });
    // Changes in all 16 colours leave the palette no index to be transparent.
    if (used == 0xFFFFu) {
        write_shown(frame, delay_cs);
        return;
    }
    const int transparent = std::countr_one(used);
    used |= 1u << transparent;
    const auto row_width = static_cast<std::size_t>(frame.width());
    m_frame.resize(row_width * static_cast<std::size_t>(frame.height()));
    m_gaps.clear();
    std::uint8_t* out = m_frame.data();
    for (int y = frame.top; y <= frame.bottom; ++y, out += row_width) {
        const std::uint8_t* now = pending.row(y);
        std::memset(out, transparent, row_width);
        for_changed(now, written.row(y), frame.left, frame.right + 1,
                    [&](int x) { out[x - frame.left] = palette_index[now[x]]; });
        // The short runs of the transparent index between two changed pixels.
        std::size_t x = run_length(out, row_width);
        while (x < row_width) {
            while (x < row_width && out[x] != transparent)
                ++x;
            const std::size_t gap = run_length(out + x, row_width - x);
            if (x + gap < row_width && gap <= max_gap)
                m_gaps.push_back({static_cast<std::size_t>(out - m_frame.data()) + x, gap, now + frame.left + x});
            x += gap;
        }
    }
    m_gif.add_frame(frame, m_frame.data(), delay_cs, transparent, show_gaps(transparent, used));
}

// Shows the gaps of m_frame up to one length after another while giflib codes the frame shorter
// so, and leaves the rest transparent; the bits the frame's codes start with.
int Timelapse::show_gaps(int transparent, unsigned used) {
    int code_bits = code_bits_for(used);
    if (m_gaps.empty()) return code_bits;
    long best = m_code_length.bytes(m_frame.data(), m_frame.size(), code_bits);
    std::size_t best_limit = 0;
    std::size_t shown = 0;
    for (const std::size_t limit : gap_limits) {
        for (const Gap& gap : m_gaps)
            if (gap.length > shown && gap.length <= limit)
                for (std::size_t i = 0; i < gap.length; ++i)
                    used |= 1u << (m_frame[gap.at + i] = palette_index[gap.shown[i]]);
        shown = limit;
        if (const long bytes = m_code_length.bytes(m_frame.data(), m_frame.size(), code_bits_for(used), best);
            bytes < best) {
            best = bytes;
            best_limit = limit;
            code_bits = code_bits_for(used);
        }
    }
    for (const Gap& gap : m_gaps)
        if (gap.length > best_limit) std::memset(&m_frame[gap.at], transparent, gap.length);
    return code_bits;
}

std::string Timelapse::finish(long passes, const Framebuffer& left) {
    const long end_cs = std::max(cs_of(passes), m_pending_start_cs);
    if (!m_started) sample(left, 0);
    settle(end_cs);
    // Whatever changed after the last look: the last frame is the screen the run left, held
    // (the frame before, when it shows that screen already).
    const int width = m_area.width();
    const PixelRect whole{0, 0, width - 1, m_area.height() - 1};
    copy_rect({left.data() + m_area.top * screen_width + m_area.left, screen_width}, m_pending.data(), width, whole);
    if (m_pending == m_written)
        m_gif.lengthen_last(m_options.hold_cs);
    else
        write(whole, std::max(m_options.hold_cs, frame_cs));
    return m_gif.finish();
}

long Timelapse::cs_of(long passes) const {
    const long long scale = static_cast<long long>(m_options.pass_rate) * m_options.speed;
    return static_cast<long>((static_cast<long long>(passes) * 200 + scale) / (2 * scale));
}

namespace {

// Whether a script's run lasts at most 30 s in the animation at a speed. In hundredths of a
// second times the passes of a second at that speed, so that nothing is rounded.
bool fits(const ScriptPace& pace, int pass_rate, int speed) {
    const long long per_second = static_cast<long long>(pass_rate) * speed;
    long long length = static_cast<long long>(pace.active()) * 100;
    for (const long pause : pace.pauses())
        length += std::min(static_cast<long long>(pause) * 100, Timelapse::idle_cap_cs * per_second);
    return length <= 3000 * per_second;
}

} // namespace

int default_timelapse_speed(const ScriptPace& pace, int pass_rate) {
    // The length only shrinks as the speed grows: the smallest speed that fits is searched for.
    int low = 1, high = 1;
    while (!fits(pace, pass_rate, high))
        low = high + 1, high *= 2;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (fits(pace, pass_rate, middle))
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

} // namespace ravelpix

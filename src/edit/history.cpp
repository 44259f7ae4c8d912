/*
 * Turns pairs of canvas pictures into xor changes and moves them between a done and an undone
 * queue. A recorded change empties the undone queue and then trims the done one from its old end.
 * Undo and redo both go through move_last, which applies the change to the canvas on the display
 * and hands back the file name to show.
 */
#include "edit/history.hpp"

#include <algorithm>
#include <cstring>

namespace ravelpix {

namespace {

constexpr std::size_t pixel_count = static_cast<std::size_t>(image_size) * image_size;
// Two pixels a byte, rounded up: 40401 pixels take 20201 bytes.
constexpr std::size_t packed_size = (pixel_count + 1) / 2;

} // namespace

History::Change History::difference(const Picture& before, const Picture& after) {
    Change change;
    // A stroke mostly changes a small part: whole words that are equal are passed over.
    const std::uint8_t* a = before.pixels.data();
    const std::uint8_t* b = after.pixels.data();
    std::size_t i = 0;
    for (; i + 8 <= pixel_count; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x == y) continue;
        for (std::size_t j = i; j < i + 8; ++j)
            if (a[j] != b[j]) {
                change.indexes.push_back(static_cast<std::uint16_t>(j));
                change.xors.push_back(static_cast<std::uint8_t>(a[j] ^ b[j]));
            }
        // A sparse entry takes three bytes, two of index and one of xor, so 6733 pixels (20199
        // bytes) stay sparse and 6734 go dense. Stopping early also makes the loop below end at
        // once.
        if (change.indexes.size() * 3 > packed_size) break;
    }
    // The words cover 40400 pixels; this takes the odd one left over.
    for (; i < pixel_count && change.indexes.size() * 3 <= packed_size; ++i)
        if (a[i] != b[i]) {
            change.indexes.push_back(static_cast<std::uint16_t>(i));
            change.xors.push_back(static_cast<std::uint8_t>(a[i] ^ b[i]));
        }
    if (change.indexes.size() * 3 <= packed_size) {
        change.indexes.shrink_to_fit();
        change.xors.shrink_to_fit();
    } else {
        change.indexes.clear();
        change.indexes.shrink_to_fit();
        change.dense = true;
        change.xors.assign(packed_size, 0);
        // The even pixel goes in the low four bits and the odd one in the high four, which needs
        // colour numbers below 16.
        for (std::size_t p = 0; p < pixel_count; ++p)
            change.xors[p / 2] |= static_cast<std::uint8_t>((a[p] ^ b[p]) << (p % 2 * 4));
    }
    return change;
}

History::Applied History::apply(const Change& change, Display& display, Direction direction) {
    Picture canvas = read_canvas(display.framebuffer());
    if (!change.dense) {
        for (std::size_t i = 0; i < change.indexes.size(); ++i)
            canvas.pixels[change.indexes[i]] ^= change.xors[i];
    } else {
        std::uint8_t* pixel = canvas.pixels.data();
        for (std::size_t i = 0; i < pixel_count / 2; ++i, pixel += 2) {
            pixel[0] ^= static_cast<std::uint8_t>(change.xors[i] & 15);
            pixel[1] ^= static_cast<std::uint8_t>(change.xors[i] >> 4);
        }
        if (pixel_count % 2) canvas.pixels[pixel_count - 1] ^= static_cast<std::uint8_t>(change.xors.back() & 15);
    }
    draw_picture(display, canvas);
    Applied applied;
    if (change.names) applied.file_name = direction == Direction::back ? change.names->before : change.names->after;
    return applied;
}

void History::begin_stroke(const Picture& canvas) {
    m_stroke = canvas;
}

void History::end_stroke(const Picture& canvas) {
    if (!m_stroke) return;
    const Picture before = *m_stroke;
    m_stroke.reset();
    record(before, canvas);
}

void History::record(const Picture& before, const Picture& after, std::optional<Names> names) {
    // Equal pictures are still recorded when there are names, so that undo can bring the old name
    // back.
    if (before == after && !names) return;
    Change change = difference(before, after);
    change.names = std::move(names);
    // Undone changes are xors against a canvas that the new change has replaced; applied now they
    // would give wrong pixels.
    for (const Change& dropped : m_undone)
        m_bytes -= dropped.size();
    m_undone.clear();
    m_bytes += change.size();
    m_done.push_back(std::move(change));
    trim();
}

void History::trim() {
    while (m_bytes > byte_budget && !m_done.empty()) {
        m_bytes -= m_done.front().size();
        m_done.pop_front();
    }
}

std::optional<History::Applied> History::move_last(std::deque<Change>& from, std::deque<Change>& to, Display& display,
                                                   Direction direction) {
    // During a stroke the canvas no longer matches the last recorded change, so nothing moves.
    // Otherwise m_bytes stays as it is, because it counts both queues.
    if (from.empty() || m_stroke) return std::nullopt;
    Change change = std::move(from.back());
    from.pop_back();
    const Applied applied = apply(change, display, direction);
    to.push_back(std::move(change));
    return applied;
}

std::optional<History::Applied> History::undo(Display& display) {
    return move_last(m_done, m_undone, display, Direction::back);
}

std::optional<History::Applied> History::redo(Display& display) {
    return move_last(m_undone, m_done, display, Direction::forth);
}

} // namespace ravelpix

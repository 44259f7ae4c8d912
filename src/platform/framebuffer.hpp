#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/geometry.hpp"

namespace ravelpix {

// The 640 x 480 screen as colour numbers, one byte a pixel. It remembers the rectangle of
// pixels that changed since the host last showed it, so an idle window is not redrawn and a
// busy one only where it changed. Only the Display writes it, and every write marks what it
// changes, so no drawing can leave a host's screen stale.
class Framebuffer {
  public:
    struct Area {
        int left, top, right, bottom; // both corners included; empty when left > right
        bool empty() const { return left > right; }
    };

    std::uint8_t at(int screen_x, int screen_y) const {
        return m_pixels[static_cast<std::size_t>(screen_y * screen_width + screen_x)];
    }
    const std::uint8_t* row(int screen_y) const { return &m_pixels[static_cast<std::size_t>(screen_y * screen_width)]; }
    const std::uint8_t* data() const { return m_pixels.data(); }

    bool changed() const { return !m_changed.empty(); }
    Area changed_area() const { return m_changed; }
    void clear_changed() { m_changed = nothing; }
    // How many writes have changed it: a pass after which it is the same drew nothing.
    std::uint64_t changes() const { return m_changes; }

  private:
    friend class Display;
    // The pixels of an area about to change, its top-left one first, rows screen_width apart.
    std::uint8_t* change(const PixelRect& area) {
        m_changed = {std::min(m_changed.left, area.left), std::min(m_changed.top, area.top),
                     std::max(m_changed.right, area.right), std::max(m_changed.bottom, area.bottom)};
        ++m_changes;
        return &m_pixels[static_cast<std::size_t>(area.top * screen_width + area.left)];
    }

    static constexpr Area whole{0, 0, screen_width - 1, screen_height - 1};
    static constexpr Area nothing{screen_width, screen_height, -1, -1};
    std::array<std::uint8_t, screen_width * screen_height> m_pixels{};
    Area m_changed = whole;
    std::uint64_t m_changes = 0;
};

} // namespace ravelpix

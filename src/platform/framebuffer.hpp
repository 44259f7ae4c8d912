#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/geometry.hpp"

namespace ravelpix {

// The 640 x 480 screen as colour numbers, one byte a pixel. It remembers the rectangle of
// pixels that changed since the host last showed it, so an idle window is not redrawn and a
// busy one only where it changed.
class Framebuffer {
  public:
    struct Area {
        int left, top, right, bottom; // both corners included; empty when left > right
        bool empty() const { return left > right; }
    };

    std::uint8_t at(int screen_x, int screen_y) const {
        return m_pixels[static_cast<std::size_t>(screen_y * screen_width + screen_x)];
    }
    std::uint8_t* row(int screen_y) { return &m_pixels[static_cast<std::size_t>(screen_y * screen_width)]; }
    const std::uint8_t* row(int screen_y) const { return &m_pixels[static_cast<std::size_t>(screen_y * screen_width)]; }
    const std::uint8_t* data() const { return m_pixels.data(); }

    void mark_changed(int left, int top, int right, int bottom) {
        m_changed = {std::min(m_changed.left, left), std::min(m_changed.top, top), std::max(m_changed.right, right),
                     std::max(m_changed.bottom, bottom)};
    }
    bool changed() const { return !m_changed.empty(); }
    Area changed_area() const { return m_changed; }
    void clear_changed() { m_changed = nothing; }

  private:
    static constexpr Area whole{0, 0, screen_width - 1, screen_height - 1};
    static constexpr Area nothing{screen_width, screen_height, -1, -1};
    std::array<std::uint8_t, screen_width * screen_height> m_pixels{};
    Area m_changed = whole;
};

} // namespace ravelpix

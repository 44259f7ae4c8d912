#pragma once
#include <array>
#include <cstdint>
#include <cstring>

namespace ravelpix {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;

// The 640 x 480 screen as colour numbers, one byte a pixel. It remembers whether any pixel
// changed since the host last showed it, so an idle window is not redrawn.
class Framebuffer {
  public:
    std::uint8_t at(int screen_x, int screen_y) const {
        return m_pixels[static_cast<std::size_t>(screen_y * screen_width + screen_x)];
    }
    std::uint8_t* row(int screen_y) { return &m_pixels[static_cast<std::size_t>(screen_y * screen_width)]; }
    const std::uint8_t* row(int screen_y) const { return &m_pixels[static_cast<std::size_t>(screen_y * screen_width)]; }
    const std::uint8_t* data() const { return m_pixels.data(); }

    void mark_changed() { m_changed = true; }
    bool changed() const { return m_changed; }
    void clear_changed() { m_changed = false; }

  private:
    std::array<std::uint8_t, screen_width * screen_height> m_pixels{};
    bool m_changed = true;
};

} // namespace ravelpix

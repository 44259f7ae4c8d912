#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/geometry.hpp"

typedef struct GifFileType GifFileType;

namespace ravelpix {

// An animated GIF in the 16 screen colours, built in memory: one global palette of exactly
// the screen colours in the order given (colour numbers by palette index), frames of palette
// indices that each cover a rectangle of the picture and stay in place for the next one to
// draw over ("do not dispose"), looping forever. The first step that fails (out of memory, a
// frame outside the picture) is kept as the GIF's error, and nothing is made after it.
class AnimatedGif {
  public:
    using PaletteOrder = std::array<std::uint8_t, 16>;
    static constexpr PaletteOrder screen_order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

    AnimatedGif(int width, int height, const PaletteOrder& order = screen_order);
    AnimatedGif(const AnimatedGif&) = delete;
    AnimatedGif& operator=(const AnimatedGif&) = delete;
    ~AnimatedGif();

    // The pixels of rect (in the picture's coordinates), its palette indices row by row, each
    // below 2^code_bits (2 to 4: the LZW codes start a bit wider), shown for delay_cs hundredths
    // of a second; giflib masks them to code_bits in place, which leaves them as they are.
    // Pixels of index `transparent` (none when -1) leave what the frames before showed there.
    void add_frame(const PixelRect& rect, std::uint8_t* pixels, int delay_cs, int transparent = -1, int code_bits = 4);
    // The last frame added stays more_cs hundredths of a second longer.
    void lengthen_last(int more_cs);
    // The whole file (nothing once error() says why it cannot be had); no frame can be added
    // after it.
    std::string finish();
    const std::optional<std::string>& error() const { return m_error; }

    int frames() const { return m_frames; }

  private:
    bool check(int result, const char* what);
    void fail(std::string why);

    GifFileType* m_gif = nullptr;
    std::string m_bytes;
    int m_width, m_height;
    int m_frames = 0;
    std::size_t m_last_delay_at = 0; // where the last frame's delay stands in m_bytes
    int m_last_delay_cs = 0;
    std::optional<std::string> m_error;
};

} // namespace ravelpix

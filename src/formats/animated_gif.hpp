#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/geometry.hpp"

typedef struct GifFileType GifFileType;

namespace ravelpix {

// An animated GIF in the 16 screen colours, built in memory: one global palette of exactly
// the screen colours (4-bit codes), frames that each cover a rectangle of the picture and stay
// in place for the next one to draw over ("do not dispose"), looping forever. The first step
// that fails (out of memory, a frame outside the picture) is kept as the GIF's error, and
// nothing is made after it.
class AnimatedGif {
  public:
    AnimatedGif(int width, int height);
    AnimatedGif(const AnimatedGif&) = delete;
    AnimatedGif& operator=(const AnimatedGif&) = delete;
    ~AnimatedGif();

    // The pixels of rect (in the picture's coordinates), its colour numbers row by row, shown
    // for delay_cs hundredths of a second; giflib masks them to 4 bits in place, which leaves
    // colour numbers as they are. Pixels of colour `transparent` (none when -1) leave what
    // the frames before showed there.
    void add_frame(const PixelRect& rect, std::uint8_t* pixels, int delay_cs, int transparent = -1);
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
    std::optional<std::string> m_error;
};

} // namespace ravelpix

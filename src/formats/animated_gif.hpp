#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/geometry.hpp"

typedef struct GifFileType GifFileType;

namespace ravelpix {

class GifError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An animated GIF in the 16 screen colours, built in memory: one global palette of exactly
// the screen colours (4-bit codes), frames that each cover a rectangle of the picture and stay
// in place for the next one to draw over ("do not dispose"), looping forever.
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
    // The whole file; no frame can be added after it.
    std::string finish();

    int frames() const { return m_frames; }

  private:
    void check(int result, const char* what);

    GifFileType* m_gif = nullptr;
    std::string m_bytes;
    int m_width, m_height;
    int m_frames = 0;
};

} // namespace ravelpix

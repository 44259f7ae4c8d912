#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/animated_gif.hpp"
#include "formats/gif_code_length.hpp"
#include "platform/framebuffer.hpp"
#include "script/script_pace.hpp"

namespace ravelpix {

struct TimelapseOptions {
    int pass_rate = 500;      // passes in a recorded second
    int speed = 1;            // the animation runs this many times faster than the recording
    bool canvas_only = false; // the 201 x 201 canvas instead of the whole screen
    int hold_cs = 200;        // how long the last frame, the screen the run left, stays
};

// Turns the screens a run shows, pass by pass, into an animated GIF. The animation looks at the
// screen every frame_cs hundredths of a second of its own time (so it never shows more than 50
// frames a second) and adds a frame only where the screen changed, covering only the rectangle
// that changed. A stretch in which nothing but the clock changes and which would stand longer
// than idle_cap_cs is one frame of that length: the clock then jumps.
//
// Feed it with show() after every pass, then finish(). It knows nothing of hosts: any host
// that runs passes can feed it.
class Timelapse {
  public:
    static constexpr int frame_cs = 2;
    static constexpr int idle_cap_cs = 100;
    static constexpr Framebuffer::Area everything{0, 0, screen_width - 1, screen_height - 1};

    explicit Timelapse(TimelapseOptions options);

    // The screen as it stands once `passes` passes of the run are done (0: before the first),
    // changed since the call before only within `changed`. Counts grow from call to call; a
    // count skipped over is taken to have shown this screen.
    void show(const Framebuffer& framebuffer, long passes, const Framebuffer::Area& changed = everything);
    // The run ended after `passes` passes, leaving the screen `left` (as it stood after its last
    // pass): the animation up to there, then that screen, held for hold_cs.
    std::string finish(long passes, const Framebuffer& left);
    // Why the GIF cannot be had (out of memory), once that is so.
    const std::optional<std::string>& error() const { return m_gif.error(); }

  private:
    struct ClockFrame {
        long start_cs;
        std::vector<std::uint8_t> pixels; // the clock's rectangle
    };

    void sample(const Framebuffer& framebuffer, long at_cs);
    std::optional<PixelRect> unseen_in_area() const;
    void settle(long end_cs);
    void write(const PixelRect& rect, int delay_cs);
    void write_shown(const PixelRect& frame, int delay_cs);
    void write_changes(const PixelRect& frame, int delay_cs);
    int show_gaps(int transparent, unsigned used);
    long pass_of_tick(long tick) const;
    long cs_of(long passes) const;

    TimelapseOptions m_options;
    PixelRect m_area;                 // the part of the screen the animation shows
    std::optional<PixelRect> m_clock; // the clock's cells, in the area's coordinates
    AnimatedGif m_gif;
    long m_next_tick = 0;
    // What the frames written so far show, the screen last sampled, and the frame that will
    // be written next once its length is known (the clock frames after it with it).
    std::vector<std::uint8_t> m_written, m_latest, m_pending;
    std::vector<std::uint8_t> m_frame; // the pixels of the frame being written
    // Unchanged pixels between two changed ones, which the frame may show rather than leave
    // transparent: where they start in m_frame, how many, and what they show.
    struct Gap {
        std::size_t at, length;
        const std::uint8_t* shown;
    };
    std::vector<Gap> m_gaps;
    GifCodeLength m_code_length;
    bool m_started = false;
    long m_pending_start_cs = 0;
    PixelRect m_pending_rect{}; // where m_pending may differ from m_written
    PixelRect m_latest_rect{};  // where m_latest may differ from m_pending
    bool m_latest_differs = false;
    // Where the screen may have changed since it was last sampled (none: nowhere).
    std::optional<PixelRect> m_unseen = PixelRect{0, 0, screen_width - 1, screen_height - 1};
    std::vector<ClockFrame> m_clock_frames;
};

// The smallest speed at which a script's run lasts at most 30 s (before the hold), each of its
// pauses counted as the 1 s at most that it lasts in the animation.
int default_timelapse_speed(const ScriptPace& pace, int pass_rate);

} // namespace ravelpix

#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <signal.h>
#include <string>

#include "host/display_watch.hpp"
#include "host/pass_pacing.hpp"
#include "host/window_layout.hpp"
#include "mainloop/run.hpp"
#include "script/script_feed.hpp"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace ravelpix {

class RecoveryCopy;

struct WindowOptions {
    int scale = 0; // 0: the largest that fits the desktop
    bool fullscreen = false;
    int pass_rate = default_pass_rate; // passes per second; 0: as fast as the machine runs
};

// How a run in the window came to its end.
struct WindowEnd {
    enum class Kind {
        finished,      // through the farewell
        abandoned,     // a close while the exit offer asked
        hangup,        // the terminal or session went away
        display_lost,  // the window or its display went away
        shot_failed,   // a screenshot of the played script could not be written
        script_failed, // the played script could no longer be read where it was read
        not_exact,     // through the farewell, but the played recording's run made something else
    };
    Kind kind = Kind::finished;
    std::string message;
};

// A real window: the framebuffer scaled by whole pixels into the window's own surface, the
// system cursor as the pointer, keys as the program's key codes. It posts what arrives into
// the program's input, runs the passes that fall due at the pass rate and shows the screen;
// between passes it sleeps. Hangups and termination requests arrive as events too: a
// termination request is a window close, a hangup ends the run; both write the recovery copy
// first, and the copy is kept up whatever the program waits for. It points into a run only
// while it runs it.
class SdlHost {
  public:
    SdlHost() = default;
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Opens the window; why it cannot, when it cannot.
    std::optional<std::string> open(const WindowOptions& options);

    // The run in this window until it ends. A played script, if any, gives the input at the
    // pace of the passes, the pointer shown where the script moves it, until the first key or
    // click of the person watching takes over (or the script ends): that key or click acts as
    // it would in any run. A played recording cut short says so under its name where it stops.
    WindowEnd run(Run& run, RecoveryCopy* recovery, ScriptFeed* played, const std::string& played_name = {});

  private:
    // Runs passes (0: only what a waiting dialogue can answer); an end when the run is over.
    std::optional<WindowEnd> step(Run& run, long passes);
    std::optional<WindowEnd> run_due(Run& run, DuePasses& due, long passes);
    std::optional<WindowEnd> play_passes(Run& run, long passes);
    std::optional<WindowEnd> play_pass(Run& run);
    bool person_acted() const;
    void stop_playing(Run& run);
    void played_out(Run& run);
    void pump_events();
    void handle(const SDL_Event& event);
    void read_signals();
    static WallTime wall_now();
    void update_layout();
    void present_if_due();
    void present();
    void draw_scaled(SDL_Surface* surface, const Framebuffer::Area& area);
    bool idle(const Run& run) const;
    void sleep(const Run& run, const Outcome& outcome);
    void sleep_until_input(int timeout_ms, int lines_fd);
    void move_pointer_to(int screen_x, int screen_y);
    static void display_lost(void* host);
    static void window_gone(void* host);

    Framebuffer* m_framebuffer = nullptr;
    RecoveryCopy* m_recovery = nullptr;
    ScriptFeed* m_played = nullptr;
    std::string m_played_name;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_shadow = nullptr; // for window surfaces that are not 4 bytes a pixel
    Input* m_target = nullptr;       // where what arrives is posted
    Input m_person;                  // what the person does while a script plays
    PointerSample m_shown{-1, -1, 0}; // where a played script last put the pointer
    bool m_cursor_shown = false;
    bool m_chord = false; // Alt or Super held with the last key press
    bool m_hangup = false;
    bool m_window_gone = false;
    WindowLayout m_layout;
    bool m_layout_changed = true;
    bool m_sdl_started = false;
    std::uint64_t m_frequency = 0;
    std::uint64_t m_present_interval = 0;
    std::uint64_t m_last_present = 0;
    int m_pass_rate = default_pass_rate;
    std::optional<PassPacing> m_pacing; // while a run runs
    std::uint64_t m_last_pump = 0;
    std::array<std::uint32_t, 16> m_pixel_values{};
    int m_signal_fd = -1;
    int m_display_fd = -1;
    bool m_signals_blocked = false;
    sigset_t m_saved_mask{};
    DisplayLoss m_display_loss{};
};

} // namespace ravelpix

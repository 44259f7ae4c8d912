#pragma once
#include <array>
#include <cstdint>
#include <signal.h>
#include <stdexcept>
#include <string>

#include "host/display_watch.hpp"
#include "host/window_layout.hpp"
#include "platform/framebuffer.hpp"
#include "platform/host.hpp"
#include "platform/key_codes.hpp"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace ravelpix {

class RecoveryCopy;

inline constexpr int default_pass_rate = 500;

struct WindowOptions {
    int scale = 0; // 0: the largest that fits the desktop
    bool fullscreen = false;
    int pass_rate = default_pass_rate; // passes per second; 0: as fast as the machine runs
};

class WindowError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The run cannot go on (a hangup, a second termination request): the recovery copy has been
// written and the program must end.
class RunAbandoned : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A real window: the framebuffer scaled by whole pixels into the window's own surface, the
// system cursor as the pointer, keys as the program's key codes. Hangups and termination
// requests arrive as events too: a termination request is a window close, a hangup ends the
// run; both write the recovery copy first.
class SdlHost : public Host {
  public:
    SdlHost(Framebuffer& framebuffer, const WindowOptions& options, RecoveryCopy* recovery);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    PointerSample read_pointer() override;
    void show_pointer() override;
    std::optional<HostKey> poll_key() override;
    HostKey wait_key() override;
    int seconds_since_midnight() override;
    std::optional<std::string> poll_drop() override;

    // Whether the person at the keyboard has typed a key the program has not read yet.
    bool key_waiting();
    // The system pointer to a screen pixel, as a played script moves it.
    void move_pointer_to(int screen_x, int screen_y);

  private:
    void pump_events();
    void handle(const SDL_Event& event);
    void read_signals();
    void update_layout();
    void present_if_due();
    void present();
    void draw_scaled(SDL_Surface* surface, const Framebuffer::Area& area);
    void pace();
    bool idle() const;
    std::uint64_t next_clock_second(std::uint64_t now) const;
    void sleep_until_input(int timeout_ms);
    static void display_lost(void* host);

    Framebuffer& m_framebuffer;
    RecoveryCopy* m_recovery;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_shadow = nullptr; // for window surfaces that are not 4 bytes a pixel
    KeyQueue m_keys;
    ArrivalQueue<std::string> m_drops;
    PointerSample m_pointer;
    PointerSample m_last_sample;
    ButtonLatch m_buttons;
    bool m_catching_up = false;
    bool m_chord = false; // Alt or Super held with the last key press
    WindowLayout m_layout;
    bool m_layout_changed = true;
    std::uint64_t m_frequency = 0;
    std::uint64_t m_present_interval = 0;
    std::uint64_t m_last_present = 0;
    std::uint64_t m_pass_interval = 0;
    std::uint64_t m_next_pass = 0;
    std::uint64_t m_last_pump = 0;
    std::array<std::uint32_t, 16> m_pixel_values{};
    int m_signal_fd = -1;
    int m_display_fd = -1;
    sigset_t m_saved_mask{};
    DisplayLoss m_display_loss{};
};

} // namespace ravelpix

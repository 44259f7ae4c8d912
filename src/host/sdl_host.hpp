#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/framebuffer.hpp"
#include "platform/host.hpp"
#include "platform/key_codes.hpp"

struct SDL_Window;
union SDL_Event;

namespace ravelpix {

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

// A real window: the framebuffer scaled by whole pixels into the window's own surface, the
// system cursor as the pointer, keys as the program's key codes.
class SdlHost : public Host {
  public:
    SdlHost(Framebuffer& framebuffer, const WindowOptions& options);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    PointerSample read_pointer() override;
    void show_pointer() override;
    std::optional<HostKey> poll_key() override;
    HostKey wait_key() override;
    int seconds_since_midnight() override;

  private:
    void pump_events();
    void handle(const SDL_Event& event);
    void set_pointer_from_window(int window_x, int window_y);
    void update_layout();
    void present_if_due();
    void present();
    void pace();

    Framebuffer& m_framebuffer;
    SDL_Window* m_window = nullptr;
    KeyQueue m_keys;
    PointerSample m_pointer;
    std::uint16_t m_pressed_since_read = 0;
    int m_scale = 1;
    int m_offset_x = 0;
    int m_offset_y = 0;
    bool m_layout_changed = true;
    std::uint64_t m_frequency = 0;
    std::uint64_t m_present_interval = 0;
    std::uint64_t m_last_present = 0;
    std::uint64_t m_pass_interval = 0;
    std::uint64_t m_next_pass = 0;
    std::uint64_t m_last_pump = 0;
    std::array<std::uint32_t, 16> m_pixel_values{};
};

} // namespace ravelpix

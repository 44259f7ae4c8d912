#include "host/sdl_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

#include "host/sdl_keys.hpp"
#include "keep/recovery.hpp"
#include "platform/screen_colours.hpp"

namespace ravelpix {

namespace {

std::uint16_t button_bit(std::uint8_t sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return left_button_bit;
    case SDL_BUTTON_RIGHT:
        return right_button_bit;
    case SDL_BUTTON_MIDDLE:
        return middle_button_bit;
    default:
        return 0;
    }
}

int desktop_scale() {
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 1;
    // Leave room for the window's frame.
    return std::max(1, std::min((bounds.w - 16) / screen_width, (bounds.h - 48) / screen_height));
}

// Drivers that open no window anyone can see; taken only when asked for by name.
bool shows_nothing(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                      std::strcmp(driver, "evdev") == 0);
}

sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        sigaddset(&set, signal);
    return set;
}

} // namespace

SdlHost::SdlHost(Framebuffer& framebuffer, const WindowOptions& options, RecoveryCopy* recovery)
    : m_framebuffer(framebuffer), m_recovery(recovery) {
    // Termination requests become events read in the passes, for every thread SDL starts.
    const sigset_t signals = termination_signals();
    pthread_sigmask(SIG_BLOCK, &signals, &m_saved_mask);
    m_signal_fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is small and paletted: the window's own surface in software, no GL stack.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that focuses the window acts like any other.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const char* asked_driver = std::getenv("SDL_VIDEODRIVER");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
    if (shows_nothing(SDL_GetCurrentVideoDriver()) && !(asked_driver && *asked_driver)) {
        SDL_Quit();
        throw WindowError("cannot open a window: no display was found (is DISPLAY or WAYLAND_DISPLAY set?)");
    }
    int scale = options.scale > 0 ? options.scale : desktop_scale();
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = screen_width * scale;
    int height = screen_height * scale;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    SDL_Rect desktop;
    if (options.fullscreen && SDL_GetDisplayBounds(0, &desktop) == 0) {
        // Asked for at the desktop's size too, so it fills the screen even without a window manager.
        x = desktop.x, y = desktop.y, width = desktop.w, height = desktop.h;
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    }
    m_window = SDL_CreateWindow("ravelpix", x, y, width, height, flags);
    if (!m_window) {
        const std::string error = SDL_GetError();
        SDL_Quit();
        throw WindowError("cannot open a window: " + error);
    }
    m_display_loss = {display_lost, this};
    watch_display(m_window, m_display_loss);
    m_display_fd = display_connection(m_window);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

    m_frequency = SDL_GetPerformanceFrequency();
    SDL_DisplayMode mode;
    const int refresh =
        SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    m_present_interval = m_frequency / static_cast<std::uint64_t>(refresh);
    m_pass_interval = options.pass_rate > 0 ? m_frequency / static_cast<std::uint64_t>(options.pass_rate) : 0;
    m_next_pass = SDL_GetPerformanceCounter();
    update_layout();
}

SdlHost::~SdlHost() {
    SDL_StopTextInput();
    if (m_shadow) SDL_FreeSurface(m_shadow);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_Quit();
    if (m_signal_fd >= 0) ::close(m_signal_fd);
    pthread_sigmask(SIG_SETMASK, &m_saved_mask, nullptr);
}

// Runs inside the display library, which cannot go on: keep the picture and end here.
void SdlHost::display_lost(void* context) {
    auto* host = static_cast<SdlHost*>(context);
    if (host->m_recovery) host->m_recovery->write_now(host->m_framebuffer);
    std::cerr << "ravelpix: the display went away\n";
    std::cerr << recovery_told(host->m_recovery);
    std::_Exit(recovery_status(host->m_recovery));
}

void SdlHost::show_pointer() {
    SDL_ShowCursor(SDL_ENABLE);
}

void SdlHost::read_signals() {
    if (m_signal_fd < 0) return;
    signalfd_siginfo info;
    while (::read(m_signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (m_recovery) m_recovery->write_now(m_framebuffer);
        if (info.ssi_signo == SIGHUP) {
            std::cerr << recovery_told(m_recovery);
            throw RunAbandoned("the terminal or session went away");
        }
        // A termination request takes the road of a window close: to the exit offer first.
        m_keys.push(close_request);
    }
}

void SdlHost::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        m_keys.push(close_request);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED)
            m_layout_changed = true;
        break;
    case SDL_MOUSEMOTION:
        m_pointer.screen_x = m_layout.screen_x(event.motion.x);
        m_pointer.screen_y = m_layout.screen_y(event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const std::uint16_t bit = button_bit(event.button.button);
        m_pointer.screen_x = m_layout.screen_x(event.button.x);
        m_pointer.screen_y = m_layout.screen_y(event.button.y);
        // A press on the bars around the picture acts on nothing until it is released.
        if (m_layout.shows_screen(event.button.x, event.button.y)) m_buttons.press(bit);
        break;
    }
    case SDL_MOUSEBUTTONUP: {
        const std::uint16_t bit = button_bit(event.button.button);
        m_pointer.screen_x = m_layout.screen_x(event.button.x);
        m_pointer.screen_y = m_layout.screen_y(event.button.y);
        m_buttons.release(bit);
        break;
    }
    case SDL_DROPFILE:
        if (event.drop.file) {
            m_drops.push(event.drop.file);
            SDL_free(event.drop.file);
        }
        break;
    case SDL_TEXTINPUT:
        // A letter typed with Alt or Super held is a chord, not text.
        if (!m_chord) queue_text(event.text.text, m_keys);
        break;
    case SDL_KEYDOWN:
        m_chord = is_chord(event.key.keysym.mod);
        if (const auto key = key_for_press(event.key.keysym.sym, event.key.keysym.mod)) m_keys.push(*key);
        break;
    default:
        break;
    }
}

void SdlHost::pump_events() {
    read_signals();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle(event);
    m_last_pump = SDL_GetPerformanceCounter();
}

// The layout follows the surface actually drawn into, which is what the pointer's window
// pixels refer to (a full-screen request that no window manager honours leaves it as it was).
void SdlHost::update_layout() {
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) return;
    m_layout = WindowLayout::for_surface(surface->w, surface->h);
    if (m_shadow) SDL_FreeSurface(m_shadow);
    m_shadow = nullptr;
    // A surface of another pixel size gets the picture through a 4-byte copy that SDL converts.
    if (surface->format->BytesPerPixel != 4)
        m_shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
    const SDL_PixelFormat* format = m_shadow ? m_shadow->format : surface->format;
    for (int i = 0; i < 16; ++i) {
        const Rgb c = screen_rgb(i);
        m_pixel_values[static_cast<std::size_t>(i)] = SDL_MapRGB(format, c.red, c.green, c.blue);
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (m_shadow) SDL_FillRect(m_shadow, nullptr, m_pixel_values[0]);
    m_layout_changed = false;
}

void SdlHost::draw_scaled(SDL_Surface* surface, const Framebuffer::Area& area) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const int scale = m_layout.scale;
    const int left = m_layout.offset_x + area.left * scale;
    const int width = std::min((area.right - area.left + 1) * scale, surface->w - left);
    for (int y = area.top; y <= area.bottom && width > 0; ++y) {
        const int target_y = m_layout.offset_y + y * scale;
        if (target_y + scale > surface->h) break;
        auto* target =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + target_y * surface->pitch) +
            left;
        const std::uint8_t* source = m_framebuffer.row(y) + area.left;
        for (int x = 0; x < width; ++x)
            target[x] = m_pixel_values[source[x / scale]];
        for (int copy = 1; copy < scale; ++copy)
            std::copy_n(
                target, width,
                reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target) + copy * surface->pitch));
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// Draws what changed since the last time, and shows only that part of the window.
void SdlHost::present() {
    const bool everything = m_layout_changed;
    if (m_layout_changed) update_layout();
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) return;
    const Framebuffer::Area area =
        everything ? Framebuffer::Area{0, 0, screen_width - 1, screen_height - 1} : m_framebuffer.changed_area();
    if (!area.empty()) {
        const int scale = m_layout.scale;
        SDL_Rect rect{m_layout.offset_x + area.left * scale, m_layout.offset_y + area.top * scale,
                      (area.right - area.left + 1) * scale, (area.bottom - area.top + 1) * scale};
        if (m_shadow) {
            draw_scaled(m_shadow, area);
            SDL_BlitSurface(m_shadow, &rect, surface, &rect);
        } else {
            draw_scaled(surface, area);
        }
        if (everything)
            SDL_UpdateWindowSurface(m_window);
        else
            SDL_UpdateWindowSurfaceRects(m_window, &rect, 1);
    }
    m_framebuffer.clear_changed();
    m_last_present = SDL_GetPerformanceCounter();
}

void SdlHost::present_if_due() {
    if (!m_framebuffer.changed() && !m_layout_changed) return;
    if (SDL_GetPerformanceCounter() - m_last_present < m_present_interval) return;
    present();
}

// Nothing happens while the buttons are up, no key or drop waits and the pointer stands: a
// pass then changes nothing but the clock.
bool SdlHost::idle() const {
    return m_buttons.idle() && m_keys.empty() && m_drops.empty() && m_pointer.screen_x == m_last_sample.screen_x &&
           m_pointer.screen_y == m_last_sample.screen_y && !m_framebuffer.changed() && m_display_fd >= 0;
}

// The performance counter at the next second of the wall clock, when the clock text changes.
std::uint64_t SdlHost::next_clock_second(std::uint64_t now) const {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    const std::uint64_t ns_left = 1000000000ull - static_cast<std::uint64_t>(wall.tv_nsec) + 1000000ull;
    return now + ns_left * m_frequency / 1000000000ull;
}

// Passes are due at a fixed rate. Between them the host sleeps: till the next pass, waking
// earlier to show a changed screen as soon as a refresh allows; or, while nothing happens,
// till input comes, a signal, or the clock's next second, after which the passes that fell
// due meanwhile run in one burst, with the input as it was, so every second still has its
// full count of passes.
void SdlHost::pace() {
    if (m_pass_interval == 0) return;
    for (;;) {
        const std::uint64_t now = SDL_GetPerformanceCounter();
        if (now >= m_next_pass) {
            m_next_pass += m_pass_interval;
            // A machine too slow for the pass rate is never made to catch up more than a second.
            if (now > m_next_pass + m_frequency) m_next_pass = now + m_pass_interval;
            m_catching_up = now >= m_next_pass;
            return;
        }
        std::uint64_t wake = m_next_pass;
        if (m_framebuffer.changed()) {
            const std::uint64_t due = m_last_present + m_present_interval;
            if (now >= due) {
                present();
                continue;
            }
            wake = std::min(wake, due);
        }
        if (idle()) {
            wake = std::max(wake, next_clock_second(now));
            sleep_until_input(static_cast<int>((wake - now) * 1000 / m_frequency) + 1);
            continue;
        }
        const std::uint64_t wait_ns = (wake - now) * 1000000000ull / m_frequency;
        timespec pause{static_cast<time_t>(wait_ns / 1000000000ull), static_cast<long>(wait_ns % 1000000000ull)};
        nanosleep(&pause, nullptr);
    }
}

PointerSample SdlHost::read_pointer() {
    pace();
    // Passes that fell due while nothing happened see the input as it was then. Unpaced, the
    // event queue is still read about once a millisecond.
    const bool paced = m_pass_interval != 0;
    if (paced ? !m_catching_up : SDL_GetPerformanceCounter() - m_last_pump > m_frequency / 1000) pump_events();
    present_if_due();
    PointerSample sample = m_pointer;
    sample.buttons = m_buttons.read();
    m_last_sample = sample;
    return sample;
}

std::optional<HostKey> SdlHost::poll_key() {
    return m_keys.pop();
}

bool SdlHost::key_waiting() {
    if (m_keys.empty()) pump_events();
    return !m_keys.empty();
}

void SdlHost::move_pointer_to(int screen_x, int screen_y) {
    const int scale = m_layout.scale;
    SDL_WarpMouseInWindow(m_window, m_layout.offset_x + screen_x * scale + scale / 2,
                          m_layout.offset_y + screen_y * scale + scale / 2);
    m_pointer.screen_x = screen_x;
    m_pointer.screen_y = screen_y;
}

std::optional<std::string> SdlHost::poll_drop() {
    return m_drops.pop();
}

// Waits on the display connection and the signals itself rather than in SDL's own wait, whose
// wake-up messages to the window can reach the server after the window is gone at the end of
// a run and fail there.
void SdlHost::sleep_until_input(int timeout_ms) {
    pollfd watched[2] = {{m_display_fd, POLLIN, 0}, {m_signal_fd, POLLIN, 0}};
    if (m_display_fd < 0) timeout_ms = std::min(timeout_ms, 5); // nothing to watch: look again soon
    ::poll(watched, 2, timeout_ms);
}

HostKey SdlHost::wait_key() {
    for (;;) {
        pump_events();
        if (!m_keys.empty()) {
            // Clicks made while answering are not commands.
            m_buttons.forget_presses();
            return *m_keys.pop();
        }
        present_if_due();
        int timeout_ms = 1000;
        if (m_framebuffer.changed()) {
            const std::uint64_t due = m_last_present + m_present_interval;
            const std::uint64_t now = SDL_GetPerformanceCounter();
            timeout_ms = due > now ? static_cast<int>((due - now) * 1000 / m_frequency) + 1 : 0;
        }
        sleep_until_input(timeout_ms);
    }
}

int SdlHost::seconds_since_midnight() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

} // namespace ravelpix

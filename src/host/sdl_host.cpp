#include "host/sdl_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "platform/screen_colours.hpp"

namespace ravelpix {

namespace {

struct ExtendedKey {
    SDL_Keycode sdl;
    std::uint8_t scan_code;
};

namespace sc = scan_code;
// The keys that have no character, by the scan codes the program knows them by.
constexpr ExtendedKey extended_keys[] = {
    {SDLK_UP, sc::up},         {SDLK_DOWN, sc::down},  {SDLK_LEFT, sc::left},      {SDLK_RIGHT, sc::right},
    {SDLK_HOME, sc::home},     {SDLK_END, sc::end},    {SDLK_PAGEUP, sc::page_up}, {SDLK_PAGEDOWN, sc::page_down},
    {SDLK_INSERT, sc::insert}, {SDLK_DELETE, sc::del}, {SDLK_F1, sc::f1},          {SDLK_F2, sc::f2},
    {SDLK_F3, sc::f3},         {SDLK_F4, sc::f4},      {SDLK_F5, sc::f5},          {SDLK_F6, sc::f6},
    {SDLK_F7, sc::f7},         {SDLK_F8, sc::f8},      {SDLK_F9, sc::f9},          {SDLK_F10, sc::f10},
    {SDLK_F11, sc::f11},       {SDLK_F12, sc::f12},
};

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

} // namespace

SdlHost::SdlHost(Framebuffer& framebuffer, const WindowOptions& options) : m_framebuffer(framebuffer) {
    // The picture is small and paletted: the window's own surface in software, no GL stack.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
    m_scale = options.scale > 0 ? options.scale : desktop_scale();
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = screen_width * m_scale;
    int height = screen_height * m_scale;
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
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();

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
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_Quit();
}

void SdlHost::show_pointer() {
    SDL_ShowCursor(SDL_ENABLE);
}

// The only place where window pixels become screen pixels.
void SdlHost::set_pointer_from_window(int window_x, int window_y) {
    m_pointer.screen_x = std::clamp((window_x - m_offset_x) / m_scale, 0, screen_width - 1);
    m_pointer.screen_y = std::clamp((window_y - m_offset_y) / m_scale, 0, screen_height - 1);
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
        set_pointer_from_window(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        set_pointer_from_window(event.button.x, event.button.y);
        m_pointer.buttons = static_cast<std::uint16_t>(m_pointer.buttons | button_bit(event.button.button));
        m_pressed_since_read = static_cast<std::uint16_t>(m_pressed_since_read | button_bit(event.button.button));
        break;
    case SDL_MOUSEBUTTONUP:
        set_pointer_from_window(event.button.x, event.button.y);
        m_pointer.buttons = static_cast<std::uint16_t>(m_pointer.buttons & ~button_bit(event.button.button));
        break;
    case SDL_TEXTINPUT: {
        // UTF-8; the text layer has the Latin-1 characters.
        const auto* text = reinterpret_cast<const unsigned char*>(event.text.text);
        for (std::size_t i = 0; text[i];) {
            unsigned code = text[i];
            std::size_t length = 1;
            if (code >= 0xC0 && code < 0xE0 && text[i + 1]) {
                code = ((code & 0x1F) << 6) | (text[i + 1] & 0x3F);
                length = 2;
            } else if (code >= 0x80) {
                code = 0xFFFF;
                while (text[i + length] && (text[i + length] & 0xC0) == 0x80)
                    ++length;
            }
            if (code >= 32 && code < 256 && code != 127)
                m_keys.push({HostKey::Kind::character, static_cast<std::uint8_t>(code)});
            i += length;
        }
        break;
    }
    case SDL_KEYDOWN: {
        const SDL_Keycode sym = event.key.keysym.sym;
        if (sym == SDLK_ESCAPE)
            m_keys.push(character_key(escape_key));
        else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)
            m_keys.push(character_key(enter_key));
        else if (sym == SDLK_BACKSPACE)
            m_keys.push(character_key(backspace_key));
        else if (sym == SDLK_TAB)
            m_keys.push(character_key(tab_key));
        else
            for (const ExtendedKey& key : extended_keys)
                if (key.sdl == sym) m_keys.push(extended_key(key.scan_code));
        break;
    }
    default:
        break;
    }
}

void SdlHost::pump_events() {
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
    m_scale = std::max(1, std::min(surface->w / screen_width, surface->h / screen_height));
    m_offset_x = std::max(0, (surface->w - screen_width * m_scale) / 2);
    m_offset_y = std::max(0, (surface->h - screen_height * m_scale) / 2);
    for (int i = 0; i < 16; ++i) {
        const Rgb c = screen_rgb(i);
        m_pixel_values[static_cast<std::size_t>(i)] = SDL_MapRGB(surface->format, c.red, c.green, c.blue);
    }
    SDL_FillRect(surface, nullptr, m_pixel_values[0]);
    m_layout_changed = false;
}

void SdlHost::present() {
    if (m_layout_changed) update_layout();
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface || surface->format->BytesPerPixel != 4) return;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const int scale = m_scale;
    const int visible_width = std::min(screen_width * scale, surface->w - m_offset_x);
    for (int y = 0; y < screen_height; ++y) {
        const int target_y = m_offset_y + y * scale;
        if (target_y + scale > surface->h) break;
        auto* target =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + target_y * surface->pitch) +
            m_offset_x;
        const std::uint8_t* source = m_framebuffer.row(y);
        for (int x = 0; x < visible_width; ++x)
            target[x] = m_pixel_values[source[x / scale]];
        for (int copy = 1; copy < scale; ++copy)
            std::copy_n(
                target, visible_width,
                reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target) + copy * surface->pitch));
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(m_window);
    m_framebuffer.clear_changed();
    m_last_present = SDL_GetPerformanceCounter();
}

void SdlHost::present_if_due() {
    if (!m_framebuffer.changed() && !m_layout_changed) return;
    if (SDL_GetPerformanceCounter() - m_last_present < m_present_interval) return;
    present();
}

// Sleeps until the next pass is due, waking earlier to show a changed screen as soon as a
// refresh allows, so a stroke is on screen within one refresh. A late pass does not make the
// next ones hurry.
void SdlHost::pace() {
    if (m_pass_interval == 0) return;
    for (;;) {
        const std::uint64_t now = SDL_GetPerformanceCounter();
        if (now >= m_next_pass) {
            m_next_pass = now - m_next_pass > m_pass_interval ? now + m_pass_interval : m_next_pass + m_pass_interval;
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
        const std::uint64_t wait_ns = (wake - now) * 1000000000ull / m_frequency;
        timespec pause{static_cast<time_t>(wait_ns / 1000000000ull), static_cast<long>(wait_ns % 1000000000ull)};
        nanosleep(&pause, nullptr);
    }
}

PointerSample SdlHost::read_pointer() {
    pace();
    // Unpaced, the event queue is still read about once a millisecond.
    if (m_pass_interval != 0 || SDL_GetPerformanceCounter() - m_last_pump > m_frequency / 1000) pump_events();
    present_if_due();
    PointerSample sample = m_pointer;
    // A click shorter than a pass still reads as down once.
    sample.buttons = static_cast<std::uint16_t>(sample.buttons | m_pressed_since_read);
    m_pressed_since_read = 0;
    return sample;
}

std::optional<HostKey> SdlHost::poll_key() {
    return m_keys.pop();
}

HostKey SdlHost::wait_key() {
    for (;;) {
        pump_events();
        if (!m_keys.empty()) {
            // Clicks made while answering are not commands.
            m_pressed_since_read = 0;
            return *m_keys.pop();
        }
        present_if_due();
        SDL_Event event;
        const int timeout_ms = m_framebuffer.changed() ? 5 : 100;
        if (SDL_WaitEventTimeout(&event, timeout_ms)) handle(event);
    }
}

int SdlHost::seconds_since_midnight() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

} // namespace ravelpix

#include "host/sdl_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

#include "host/sdl_keys.hpp"
#include "host/video_drivers.hpp"
#include "keep/recovery.hpp"
#include "platform/clock.hpp"
#include "platform/screen_colours.hpp"

namespace ravelpix {

namespace {

// Passes run at a look while a played script's lines wait to be carried out.
constexpr long catch_up_passes = 2000;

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

// SDL's video drivers in its own order, but only those worth trying; a driver asked for by
// name is SDL's to take. False when none could start.
bool start_video() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const DisplayVariables variables = display_variables();
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!worth_trying(driver, variables)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    }
    return false;
}

sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        sigaddset(&set, signal);
    return set;
}

} // namespace

std::optional<std::string> SdlHost::open(const WindowOptions& options) {
    // Termination requests become events read between passes, for every thread SDL starts.
    const sigset_t signals = termination_signals();
    pthread_sigmask(SIG_BLOCK, &signals, &m_saved_mask);
    m_signals_blocked = true;
    m_signal_fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is small and paletted: the window's own surface in software, no GL stack.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that focuses the window acts like any other.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    m_sdl_started = true;
    if (!start_video()) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        return "cannot open a window: " + (asked && *asked ? std::string(SDL_GetError())
                                                           : no_display_reason(display_variables()));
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
    if (!m_window) return std::string("cannot open a window: ") + SDL_GetError();
    m_display_loss = {display_lost, window_gone, this};
    watch_display(m_window, m_display_loss);
    m_display_fd = display_connection(m_window);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);

    m_frequency = SDL_GetPerformanceFrequency();
    SDL_DisplayMode mode;
    const int refresh =
        SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    m_present_interval = m_frequency / static_cast<std::uint64_t>(refresh);
    m_pass_rate = options.pass_rate;
    update_layout();
    return std::nullopt;
}

SdlHost::~SdlHost() {
    if (m_sdl_started) {
        SDL_StopTextInput();
        if (m_shadow) SDL_FreeSurface(m_shadow);
        if (m_window) destroy_watched_window(m_window);
        SDL_Quit();
    }
    if (m_signal_fd >= 0) ::close(m_signal_fd);
    if (m_signals_blocked) pthread_sigmask(SIG_SETMASK, &m_saved_mask, nullptr);
}

// Runs inside the display library, which cannot go on: keep the picture and end here.
void SdlHost::display_lost(void* context) {
    auto* host = static_cast<SdlHost*>(context);
    if (host->m_recovery && host->m_framebuffer) host->m_recovery->write_now(*host->m_framebuffer);
    std::cerr << "ravelpix: the display went away\n";
    std::cerr << recovery_told(host->m_recovery);
    std::_Exit(recovery_status(host->m_recovery));
}

void SdlHost::window_gone(void* context) {
    static_cast<SdlHost*>(context)->m_window_gone = true;
}

void SdlHost::read_signals() {
    if (m_signal_fd < 0) return;
    signalfd_siginfo info;
    while (::read(m_signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (m_recovery && m_framebuffer) m_recovery->write_now(*m_framebuffer);
        if (info.ssi_signo == SIGHUP) m_hangup = true;
        // A termination request takes the road of a window close: to the exit offer first.
        else m_target->post_key(close_request);
    }
}

void SdlHost::handle(const SDL_Event& event) {
    Input& input = *m_target;
    switch (event.type) {
    case SDL_QUIT:
        input.post_key(close_request);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED)
            m_layout_changed = true;
        break;
    case SDL_MOUSEMOTION:
        input.move_pointer(m_layout.screen_x(event.motion.x), m_layout.screen_y(event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
        input.move_pointer(m_layout.screen_x(event.button.x), m_layout.screen_y(event.button.y));
        // A press on the bars around the picture acts on nothing until it is released.
        if (m_layout.shows_screen(event.button.x, event.button.y)) input.press(button_bit(event.button.button));
        break;
    case SDL_MOUSEBUTTONUP:
        input.move_pointer(m_layout.screen_x(event.button.x), m_layout.screen_y(event.button.y));
        input.release(button_bit(event.button.button));
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        if (event.drop.file) {
            input.post_drop(event.drop.file, event.type == SDL_DROPFILE);
            SDL_free(event.drop.file);
        }
        break;
    case SDL_TEXTINPUT:
        // A letter typed with Alt or Super held is a chord, not text.
        if (!m_chord) post_text(event.text.text, input);
        break;
    case SDL_KEYDOWN:
        m_chord = is_chord(event.key.keysym.mod);
        if (const auto key = key_for_press(event.key.keysym.sym, event.key.keysym.mod)) input.post_key(*key);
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
        const std::uint8_t* source = m_framebuffer->row(y) + area.left;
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
        everything ? Framebuffer::Area{0, 0, screen_width - 1, screen_height - 1} : m_framebuffer->changed_area();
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
    m_framebuffer->clear_changed();
    m_last_present = SDL_GetPerformanceCounter();
}

void SdlHost::present_if_due() {
    if (!m_framebuffer->changed() && !m_layout_changed) return;
    if (SDL_GetPerformanceCounter() - m_last_present < m_present_interval) return;
    present();
}

WallTime SdlHost::wall_now() {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    return {wall.tv_sec, wall.tv_nsec};
}

// Runs the first `passes` of the passes due (taking them from due), each with the clock at
// the second it fell due in.
std::optional<WindowEnd> SdlHost::run_due(Run& run, DuePasses& due, long passes) {
    for (DuePasses::Run& part : due.runs) {
        const long now = std::min(passes, part.passes);
        if (now == 0) continue;
        part.passes -= now;
        passes -= now;
        run.machine.input.set_clock(local_seconds_since_midnight(static_cast<std::time_t>(part.second)));
        if (std::optional<WindowEnd> end = step(run, now)) return end;
    }
    return std::nullopt;
}

// The passes to come change nothing but the clock, and what the last ones drew is shown.
bool SdlHost::idle(const Run& run) const {
    return !m_played && passes_idle(run.program, *m_target) && !run.framebuffer.changed() && m_display_fd >= 0;
}

void SdlHost::move_pointer_to(int screen_x, int screen_y) {
    const int scale = m_layout.scale;
    SDL_WarpMouseInWindow(m_window, m_layout.offset_x + screen_x * scale + scale / 2,
                          m_layout.offset_y + screen_y * scale + scale / 2);
}

// The person pressed a button or a key while a script played.
bool SdlHost::person_acted() const {
    return !m_person.buttons().idle() || m_person.key_waiting();
}

// The person takes over from the played script: what they did meanwhile is the input now.
void SdlHost::stop_playing(Run& run) {
    m_played->abandon();
    m_played = nullptr;
    run.machine.input.take_over(m_person);
    m_target = &run.machine.input;
}

// The played script has run out: the person goes on from there, told at once where a recording
// cut short stops.
void SdlHost::played_out(Run& run) {
    if (m_played->cut()) std::cerr << "ravelpix: " << m_played_name << ": " << describe(*m_played->cut()) << "\n";
    stop_playing(run);
}

std::optional<WindowEnd> SdlHost::play_passes(Run& run, long passes) {
    // Behind the lines that have come (a session watched from its start), as fast as it runs.
    if (m_played && m_played->behind()) passes = std::max(passes, catch_up_passes);
    std::optional<WindowEnd> end;
    for (; !end && passes > 0; --passes) {
        end = m_played ? play_pass(run) : step(run, 1);
        if (m_played && m_played->waiting()) break;
    }
    return end;
}

// One pass of a played script, once its commands have given it one; an end when a shot of it
// cannot be written.
std::optional<WindowEnd> SdlHost::play_pass(Run& run) {
    Input& input = run.machine.input;
    const ScriptFeed::Fed fed = m_played->feed(input, false, run.framebuffer);
    if (fed == ScriptFeed::Fed::waiting) {
        // The pass has not come yet; the person takes over at once all the same.
        if (!person_acted()) return std::nullopt;
        stop_playing(run);
        return step(run, 1);
    }
    if (fed == ScriptFeed::Fed::shot_failed) return WindowEnd{WindowEnd::Kind::shot_failed, m_played->error()};
    if (fed == ScriptFeed::Fed::script_failed) return WindowEnd{WindowEnd::Kind::script_failed, m_played->error()};
    if (fed == ScriptFeed::Fed::ran_out) {
        played_out(run);
        return step(run, 1);
    }
    // Moved only when the script moves it, so the person's own moves are not undone.
    if (input.pointer_x() != m_shown.screen_x || input.pointer_y() != m_shown.screen_y) {
        m_shown = {input.pointer_x(), input.pointer_y(), 0};
        move_pointer_to(m_shown.screen_x, m_shown.screen_y);
    }
    return step(run, 1);
}

std::optional<WindowEnd> SdlHost::step(Run& run, long passes) {
    Input& input = run.machine.input;
    if (m_played && person_acted()) stop_playing(run);
    const long before = run.program.passes_run();
    Outcome outcome = run.program.run(passes);
    if (m_played) {
        m_played->used(run.program.passes_run() - before);
        // A dialogue waits: the script's keys answer it at once, as long as it has some.
        while (outcome.kind == Outcome::Kind::wants_key && m_played && !m_person.key_waiting()) {
            const ScriptFeed::Fed fed = m_played->feed(input, true, run.framebuffer);
            if (fed == ScriptFeed::Fed::waiting) break;
            if (fed == ScriptFeed::Fed::shot_failed) return WindowEnd{WindowEnd::Kind::shot_failed, m_played->error()};
            if (fed == ScriptFeed::Fed::script_failed) return WindowEnd{WindowEnd::Kind::script_failed, m_played->error()};
            if (fed == ScriptFeed::Fed::ran_out) {
                played_out(run);
                break;
            }
            outcome = run.program.run(0);
        }
    }
    if (run.machine.pointer_shown && !m_cursor_shown) {
        SDL_ShowCursor(SDL_ENABLE);
        m_cursor_shown = true;
    }
    if (outcome.kind == Outcome::Kind::finished) {
        // A recording played to its end: what is left of it, its digest line among it.
        const ScriptFeed::Fed fed = m_played ? m_played->finish(input, run.framebuffer) : ScriptFeed::Fed::ready;
        if (fed == ScriptFeed::Fed::not_exact) return WindowEnd{WindowEnd::Kind::not_exact, m_played->error()};
        if (fed == ScriptFeed::Fed::shot_failed) return WindowEnd{WindowEnd::Kind::shot_failed, m_played->error()};
        if (fed == ScriptFeed::Fed::script_failed) return WindowEnd{WindowEnd::Kind::script_failed, m_played->error()};
        return WindowEnd{WindowEnd::Kind::finished, {}};
    }
    if (outcome.kind == Outcome::Kind::abandoned) return WindowEnd{WindowEnd::Kind::abandoned, {}};
    return std::nullopt;
}

// Sleeps until there is something to do: the next pass, a screen to show, input, a signal,
// or, while nothing happens or a dialogue waits for a key, the clock's next second. The
// screen is shown as the program last drew it before any longer sleep.
void SdlHost::sleep(const Run& run, const Outcome& outcome) {
    const bool waits = outcome.kind == Outcome::Kind::wants_key;
    // A played script answers at once; the person's key at the next look.
    if (waits && m_played && !m_played->waiting()) return;
    const WallTime now = wall_now();
    const bool paced = m_pass_rate > 0;
    const bool idle_now = !waits && paced && idle(run);
    // No pass runs before the line a played feed waits for: its descriptor wakes the loop when
    // it comes. Without one, lines still to come are looked for every few milliseconds.
    const bool feed_waits = m_played && m_played->waiting();
    const int lines_fd = feed_waits ? m_played->ready_fd() : -1;
    std::int64_t wait_ns = waits || lines_fd >= 0 ? nanoseconds_per_second
                           : paced                ? nanoseconds_between(now, m_pacing->next_due())
                                                  : 0;
    if (feed_waits && lines_fd < 0) wait_ns = std::min(wait_ns, nanoseconds_per_second / 500);
    // Just after the clock's next second, so that its first pass is due.
    if (idle_now) wait_ns = std::max(wait_ns, nanoseconds_between(now, WallTime{now.second + 1, 1000000}));
    if (wait_ns <= 0) return;
    if (run.framebuffer.changed()) {
        const std::uint64_t counter = SDL_GetPerformanceCounter();
        const std::uint64_t due = m_last_present + m_present_interval;
        if (counter >= due)
            present();
        else
            wait_ns = std::min(wait_ns, static_cast<std::int64_t>((due - counter) * 1000000000ull / m_frequency));
    }
    if (waits || idle_now || lines_fd >= 0) {
        sleep_until_input(static_cast<int>(wait_ns / 1000000) + 1, lines_fd);
        return;
    }
    timespec pause{static_cast<time_t>(wait_ns / nanoseconds_per_second),
                   static_cast<long>(wait_ns % nanoseconds_per_second)};
    nanosleep(&pause, nullptr);
}

// Waits on the display connection and the signals itself (and a played feed's lines, when
// lines_fd is one) rather than in SDL's own wait, whose wake-up messages to the window can
// reach the server after the window is gone at the end of a run and fail there.
void SdlHost::sleep_until_input(int timeout_ms, int lines_fd) {
    pollfd watched[3] = {{m_display_fd, POLLIN, 0}, {m_signal_fd, POLLIN, 0}, {lines_fd, POLLIN, 0}};
    if (m_display_fd < 0) timeout_ms = std::min(timeout_ms, 5); // nothing to watch: look again soon
    ::poll(watched, 3, timeout_ms);
}

WindowEnd SdlHost::run(Run& run, RecoveryCopy* recovery, ScriptFeed* played, const std::string& played_name) {
    // Nothing of the run is kept past it: what comes after (a display lost as the window
    // closes) finds no run to write a copy of.
    struct Attached {
        SdlHost& host;
        ~Attached() {
            host.m_framebuffer = nullptr;
            host.m_recovery = nullptr;
            host.m_played = nullptr;
            host.m_target = nullptr;
            host.m_pacing.reset();
        }
    } attached{*this};
    m_framebuffer = &run.framebuffer;
    m_recovery = recovery;
    m_played = played;
    m_played_name = played_name;
    m_target = played ? &m_person : &run.machine.input;
    m_pacing.emplace(m_pass_rate, wall_now());
    if (!m_played)
        run.machine.input.set_clock(local_seconds_since_midnight(static_cast<std::time_t>(wall_now().second)));
    Outcome outcome = run.program.run(0); // start-up, up to the first pass
    for (;;) {
        const std::uint64_t now = SDL_GetPerformanceCounter();
        DuePasses due = outcome.kind == Outcome::Kind::wants_pass ? m_pacing->take_due(wall_now()) : DuePasses{};
        std::optional<WindowEnd> end;
        // Passes that fell due while nothing happened see the input as it was then, so every
        // second still has its full count of passes; the last of them sees what arrived.
        if (due.total() > 1 && !m_played) end = run_due(run, due, due.total() - 1);
        // Unpaced, the events are still read about once a millisecond.
        if (!end && (m_pass_rate != 0 || now - m_last_pump > m_frequency / 1000)) pump_events();
        if (!end && m_hangup) end = WindowEnd{WindowEnd::Kind::hangup, "the terminal or session went away"};
        if (!end && m_window_gone)
            end = WindowEnd{WindowEnd::Kind::display_lost, "the window was closed by another program"};
        if (!end && due.total() > 0) end = m_played ? play_passes(run, due.total()) : run_due(run, due, due.total());
        if (!end && run.program.waits_for_key()) end = step(run, 0);
        if (end) {
            if (!m_window_gone) present();
            return *end;
        }
        // Kept whatever the program waits for, a dialogue's key included.
        if (m_recovery) m_recovery->keep(run.framebuffer);
        outcome = run.program.run(0);
        present_if_due();
        sleep(run, outcome);
    }
}

} // namespace ravelpix

#include "host/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <bit>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include "host/page_input.hpp"
#include "platform/clock.hpp"
#include "platform/screen_colours.hpp"

namespace ravelpix {

namespace {

// The changed part of the screen is put on the canvas straight from the program's memory,
// so the clock's second costs its own few cells. The ImageData is a view made anew each
// time, as the memory may have grown (and moved) since the last. The page only writes the
// canvas: kept in memory rather than on the graphics card (willReadFrequently), it costs
// WebKitGTK a third less for an idle second.
EM_JS(void, show_screen, (const std::uint32_t* pixels, int left, int top, int right, int bottom), {
    if (!Module.screenContext)
        Module.screenContext = document.getElementById("screen").getContext("2d", { willReadFrequently: true });
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 480 * 4), 640, 480);
    Module.screenContext.putImageData(image, 0, 0, left, top, right - left + 1, bottom - top + 1);
    if (!Module.framesShown) window.ravelpixFirstFrame = performance.now();
    Module.framesShown = (Module.framesShown || 0) + 1;
});

EM_JS(double, now_ms, (), { return performance.now(); });
EM_JS(double, wall_ms, (), { return Date.now(); });

WallTime wall_now() {
    const auto ms = static_cast<std::int64_t>(wall_ms());
    return {ms / 1000, static_cast<long>(ms % 1000 * 1000000)};
}

int clock_at(std::int64_t second) {
    return local_seconds_since_midnight(static_cast<std::time_t>(second));
}

static_assert(std::endian::native == std::endian::little, "a canvas pixel is written as one 32-bit word");

// Each colour number as the canvas's four bytes, red, green, blue and an opaque alpha.
constexpr std::array<std::uint32_t, 16> canvas_colours = [] {
    std::array<std::uint32_t, 16> words{};
    for (std::size_t i = 0; i < 16; ++i) {
        const Rgb c = screen_rgb(static_cast<int>(i));
        words[i] = 0xFF00'0000u | std::uint32_t{c.blue} << 16 | std::uint32_t{c.green} << 8 | c.red;
    }
    return words;
}();

} // namespace

WebHost::WebHost(int pass_rate, bool stepping, PictureReader read_picture)
    : m_pass_rate(pass_rate), m_stepping(stepping), m_read_picture(std::move(read_picture)),
      m_pacing(pass_rate, wall_now()) {}

void WebHost::new_run() {
    // A run starts with the unsaved picture of an earlier visit if the page brought one back
    // from the browser's storage (only the first run of a visit can find one), or with the one
    // the run before left unsaved.
    std::optional<OpenedPicture> brought_back = brought_back_picture();
    std::string notice = "The unsaved picture of your last visit was brought back.";
    if (!brought_back && m_keeping) {
        brought_back = m_keeping->left_unsaved();
        notice = "The picture was not saved; it is here again.";
    }
    const bool restoring = brought_back.has_value();
    const Picture base = restoring ? *brought_back->picture : Picture{};
    auto fresh = std::make_unique<Run>(RunSetup{&m_file_calls, std::move(brought_back), nullptr, m_read_picture});
    if (restoring) fresh->session.start_notice = notice;
    auto keeping = std::make_unique<PageKeeping>(fresh->framebuffer, fresh->state.file_name, base, restoring);
    fresh->session.recovery = keeping->copy();
    if (m_run) {
        m_passes_before += m_run->program.passes_run();
        // The pointer, the buttons and what waits are the page's, whichever run reads them.
        fresh->machine.input.take_over(m_run->machine.input);
        fresh->machine.input.set_clock(m_run->machine.input.clock());
    }
    m_run = std::move(fresh);
    m_keeping = std::move(keeping);
    m_file_calls.keep_for(m_keeping.get());
    tell_page_run_started(*m_keeping);
    m_show_all = true;
    if (!m_stepping) m_run->machine.input.set_clock(clock_at(wall_now().second));
    m_run->program.run(0);
}

// The page brings up the on-screen keyboard while the program waits for a key.
void WebHost::tell_waiting() {
    if (waiting_for_key() == m_told_waiting) return;
    m_told_waiting = waiting_for_key();
    tell_page_waiting(m_told_waiting);
}

void WebHost::start() {
    new_run();
    tell_waiting();
    present();
    m_pacing = PassPacing(m_pass_rate, wall_now());
    if (!m_stepping) schedule();
}

void WebHost::run_granted() {
    for (;;) {
        const long before = m_run->program.passes_run();
        const Outcome outcome = m_run->program.run(m_granted);
        m_granted -= m_run->program.passes_run() - before;
        if (!outcome.ended()) break;
        // The farewell's key ended the run: the next one starts at once.
        new_run();
    }
    m_granted = 0;
}

void WebHost::advance() {
    const double started = now_ms();
    run_granted();
    m_last_run_ms = now_ms() - started;
    tell_waiting();
    present();
}

void WebHost::present() {
    if (!m_show_all && !m_run->framebuffer.changed()) return;
    const Framebuffer::Area area = m_show_all ? Framebuffer::Area{0, 0, screen_width - 1, screen_height - 1}
                                              : m_run->framebuffer.changed_area();
    const Framebuffer& screen = m_run->framebuffer;
    for (int y = area.top; y <= area.bottom; ++y) {
        const std::uint8_t* colours = screen.row(y);
        std::uint32_t* pixels = &m_canvas_pixels[static_cast<std::size_t>(y * screen_width)];
        for (int x = area.left; x <= area.right; ++x)
            pixels[x] = canvas_colours[colours[x]];
    }
    show_screen(m_canvas_pixels.data(), area.left, area.top, area.right, area.bottom);
    m_run->framebuffer.clear_changed();
    m_show_all = false;
}

void WebHost::step(long passes) {
    m_granted += passes;
    advance();
}

// Runs the passes that are due in real time, each with the clock at the second it fell due
// in, and what a waiting dialogue can answer.
void WebHost::run_due() {
    const DuePasses due = m_pacing.take_due(wall_now());
    for (const DuePasses::Run& part : due.runs) {
        if (part.passes == 0) continue;
        input().set_clock(clock_at(part.second));
        if (!waiting_for_key()) m_granted = part.passes;
        run_granted();
    }
    advance();
}

int WebHost::on_frame(double, void* data) {
    auto* host = static_cast<WebHost*>(data);
    host->m_frame_asked = false;
    host->run_due();
    host->schedule();
    return EM_FALSE;
}

void WebHost::on_timeout(void* data) {
    auto* host = static_cast<WebHost*>(data);
    host->m_timeout = 0;
    host->run_due();
    host->schedule();
}

// While the passes to come change nothing but the clock, the page sleeps till its next second
// (what the passes drew is shown already). A dialogue waiting for a key sleeps till input
// comes.
void WebHost::schedule() {
    if (m_frame_asked || m_timeout) return;
    const Input& in = input();
    if (waiting_for_key() && !in.key_waiting()) return;
    if (passes_idle(m_run->program, in)) {
        const WallTime now = wall_now();
        const std::int64_t wait_ns = nanoseconds_between(now, WallTime{now.second + 1, 1000000});
        m_timeout = emscripten_set_timeout(on_timeout, static_cast<double>(wait_ns) / 1e6, this);
        return;
    }
    m_frame_asked = true;
    emscripten_request_animation_frame(on_frame, this);
}

// Before input is taken in: the passes that fell due while the page slept see the input as
// it was then, so every second still has its full count of passes.
void WebHost::before_input() {
    if (m_stepping || m_frame_asked) return;
    if (m_timeout) emscripten_clear_timeout(m_timeout), m_timeout = 0;
    run_due();
}

// After input came: the passes go on from the next frame; in the stepping mode, what a
// waiting dialogue can answer is answered at once.
void WebHost::after_input() {
    if (m_stepping) {
        if (waiting_for_key() && input().key_waiting()) advance();
        return;
    }
    schedule();
}

void WebHost::drop(std::string path) {
    before_input();
    input().post_drop(std::move(path));
    after_input();
}

void WebHost::pointer_event(int screen_x, int screen_y, int button, bool down, bool up) {
    before_input();
    Input& in = input();
    in.move_pointer(std::clamp(screen_x, 0, screen_width - 1), std::clamp(screen_y, 0, screen_height - 1));
    const std::uint16_t bit = button == 0 ? left_button_bit : button == 2 ? right_button_bit : middle_button_bit;
    if (down) in.press(bit);
    if (up) in.release(bit);
    after_input();
}

void WebHost::key_event(const Key& key) {
    before_input();
    input().post_key(key);
    after_input();
}

} // namespace ravelpix

#include "host/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include "host/page_input.hpp"
#include "platform/screen_colours.hpp"

namespace ravelpix {

namespace {

// The page keeps one ImageData of the screen; the part of it that changed is repainted from
// the colour numbers and put on the canvas, so the clock's second costs its own few cells.
EM_JS(void, show_screen, (const std::uint8_t* pixels, const std::uint8_t* palette, int left, int top, int right,
                          int bottom), {
    const canvas = document.getElementById("screen");
    if (!Module.screenImage) Module.screenImage = canvas.getContext("2d").createImageData(640, 480);
    const image = Module.screenImage;
    const data = image.data;
    for (let y = top; y <= bottom; ++y)
        for (let i = y * 640 + left, end = y * 640 + right; i <= end; ++i) {
            const c = HEAPU8[pixels + i] * 3;
            data[4 * i] = HEAPU8[palette + c];
            data[4 * i + 1] = HEAPU8[palette + c + 1];
            data[4 * i + 2] = HEAPU8[palette + c + 2];
            data[4 * i + 3] = 255;
        }
    canvas.getContext("2d").putImageData(image, 0, 0, left, top, right - left + 1, bottom - top + 1);
    if (!Module.framesShown) window.ravelpixFirstFrame = performance.now();
    Module.framesShown = (Module.framesShown || 0) + 1;
});

EM_JS(double, now_ms, (), { return performance.now(); });
EM_JS(double, wall_ms, (), { return Date.now(); });
EM_JS(int, local_seconds, (), {
    const d = new Date();
    return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds();
});

constexpr std::array<std::uint8_t, 48> palette_bytes = [] {
    std::array<std::uint8_t, 48> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        const Rgb c = screen_rgb(static_cast<int>(i));
        bytes[3 * i] = c.red;
        bytes[3 * i + 1] = c.green;
        bytes[3 * i + 2] = c.blue;
    }
    return bytes;
}();

} // namespace

WebHost::WebHost(int pass_rate, bool stepping, PictureReader read_picture)
    : m_pass_rate(pass_rate), m_stepping(stepping), m_read_picture(std::move(read_picture)) {}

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
    if (!m_stepping) m_run->machine.input.set_clock(local_seconds());
    m_run->program.run(0);
}

// The page brings up the on-screen keyboard while the program waits for a key, and shows Undo
// and Redo usable only while the program would take their keys as an edit that changes something.
void WebHost::tell_page() {
    const History& history = m_run->session.history;
    const bool waiting = waiting_for_key();
    const Controls now{waiting, !waiting && history.can_undo(), !waiting && history.can_redo()};
    if (now.waiting != m_told.waiting) tell_page_waiting(now.waiting);
    if (now.can_undo != m_told.can_undo || now.can_redo != m_told.can_redo) tell_page_history(now.can_undo, now.can_redo);
    m_told = now;
}

void WebHost::start() {
    new_run();
    tell_page();
    present();
    m_next_pass_ms = now_ms();
    if (!m_stepping) schedule();
}

void WebHost::advance() {
    const double started = now_ms();
    for (;;) {
        const long before = m_run->program.passes_run();
        const Outcome outcome = m_run->program.run(m_granted);
        m_granted -= m_run->program.passes_run() - before;
        if (!outcome.ended()) break;
        // The farewell's key ended the run: the next one starts at once.
        new_run();
    }
    m_granted = 0;
    m_last_run_ms = now_ms() - started;
    tell_page();
    present();
}

void WebHost::present() {
    if (!m_show_all && !m_run->framebuffer.changed()) return;
    const Framebuffer::Area area = m_show_all ? Framebuffer::Area{0, 0, screen_width - 1, screen_height - 1}
                                              : m_run->framebuffer.changed_area();
    show_screen(m_run->framebuffer.data(), palette_bytes.data(), area.left, area.top, area.right, area.bottom);
    m_run->framebuffer.clear_changed();
    m_show_all = false;
}

void WebHost::step(long passes) {
    m_granted += passes;
    advance();
}

// The passes due since the last that ran, at the pass rate, never more than a second's worth.
long WebHost::passes_due(double now) {
    const double pass_ms = 1000.0 / m_pass_rate;
    if (m_next_pass_ms < now - 1000.0) m_next_pass_ms = now - 1000.0;
    long due = 0;
    for (; m_next_pass_ms <= now; m_next_pass_ms += pass_ms)
        ++due;
    return due;
}

// Runs the passes that are due in real time, then asks for what comes next.
void WebHost::run_due() {
    Input& in = input();
    const long due = passes_due(now_ms());
    in.set_clock(local_seconds());
    if (!waiting_for_key()) m_granted = due;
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

// While the buttons are up, nothing waits and the pointer stands, a pass changes nothing but
// the clock: the page then sleeps till the next second (what the passes drew is shown
// already). A dialogue waiting for a key sleeps till input comes.
void WebHost::schedule() {
    if (m_frame_asked || m_timeout) return;
    const Input& in = input();
    if (waiting_for_key() && !in.key_waiting()) return;
    const bool idle = in.buttons().idle() && !in.key_waiting() && !in.drop_waiting() && !in.pointer_unread();
    if (idle) {
        m_timeout = emscripten_set_timeout(on_timeout, 1001.0 - std::fmod(wall_ms(), 1000.0), this);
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

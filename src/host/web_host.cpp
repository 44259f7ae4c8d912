#include "host/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <bit>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/page_input.hpp"
#include "platform/clock.hpp"
#include "platform/latin1.hpp"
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

// The page's UTF-8 in the program's Latin-1: a character the font has not shows as '?'.
std::string shown_latin1(std::string_view utf8) {
    std::string text;
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Character character = next_utf8(utf8, at);
        text += character.code && *character.code <= 0xFF ? static_cast<char>(*character.code) : '?';
        at += std::max<std::size_t>(character.length, 1);
    }
    return text;
}

// A text for the prompt box's two rows, broken at a blank before the row ends (and cut at the
// end of the second).
std::string prompt_lines(const std::string& text) {
    if (text.size() <= prompt_width) return text;
    std::size_t cut = text.rfind(' ', prompt_width);
    if (cut == std::string::npos || cut == 0) cut = prompt_width;
    const std::size_t rest = text.find_first_not_of(' ', cut);
    return text.substr(0, cut) + "\n" + (rest == std::string::npos ? "" : text.substr(rest, prompt_width));
}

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
    // from the browser's storage (only the first run of a visit can find one): where the
    // recording of its run came with it, that run goes on where it stood. A run also starts
    // with the picture the run before left unsaved.
    std::unique_ptr<PageRun> page;
    if (std::optional<OpenedPicture> kept = brought_back_picture()) {
        if (::access(PageKeeping::restore_recording_path, F_OK) == 0)
            page = replayed_page_run(run_setup(), PageKeeping::restore_recording_path, *kept->picture);
        constexpr const char* brought_back = "The unsaved picture of your last visit was brought back.";
        if (page)
            page->run->machine.input.post_notice(brought_back);
        else
            page = fresh_page_run(run_setup(), std::move(kept), brought_back);
    } else if (m_page) {
        if (std::optional<OpenedPicture> left = m_page->keeping->left_unsaved())
            page = fresh_page_run(run_setup(), std::move(left), "The picture was not saved; it is here again.");
    }
    ::unlink(PageKeeping::restore_recording_path);
    begin(page ? std::move(page) : fresh_page_run(run_setup(), std::nullopt, {}));
}

void WebHost::begin(std::unique_ptr<PageRun> page) {
    if (m_page) {
        m_passes_before += run().program.passes_run();
        // The pointer, the buttons and what waits are the page's, whichever run reads them.
        Input& fresh = page->run->machine.input;
        fresh.take_over(target());
        if (!page->player) fresh.set_clock(input().clock());
    }
    m_page = std::move(page);
    m_file_calls.keep_for(m_page->keeping.get());
    tell_page_run_started(*m_page->keeping);
    m_show_all = true;
    if (!m_stepping && !m_page->player) input().set_clock(clock_at(wall_now().second));
    run().program.run(0);
}

void WebHost::play(const std::string& path) {
    before_input();
    std::variant<std::unique_ptr<PageRun>, std::string> made = playing_page_run(run_setup(), path, now_ms());
    if (auto* why = std::get_if<std::string>(&made))
        target().post_notice(prompt_lines("Cannot Play " + shown_name(path) + ": " + *why));
    else
        begin(std::move(std::get<std::unique_ptr<PageRun>>(made)));
    tell_page();
    after_input();
}

void WebHost::play_fed(std::string name) {
    before_input();
    m_fed = std::make_unique<FedRecording>(std::move(name));
    start_fed();
    after_input();
}

void WebHost::feed(std::string_view bytes, bool ended) {
    before_input();
    PageLines* lines = m_fed ? m_fed->lines.get() : m_page->player ? m_page->player->lines() : nullptr;
    if (lines) {
        lines->append(bytes);
        if (ended) lines->end();
        if (m_fed) start_fed();
    }
    after_input();
}

// The run a fed recording plays starts once its start has come; one that cannot be played says why.
void WebHost::start_fed() {
    auto started = started_page_run(run_setup(), *m_fed, now_ms());
    if (std::holds_alternative<std::monostate>(started)) return;
    m_fed.reset();
    if (auto* why = std::get_if<std::string>(&started))
        target().post_notice(prompt_lines(*why));
    else
        begin(std::move(std::get<std::unique_ptr<PageRun>>(started)));
    tell_page();
}

void WebHost::faster() {
    if (m_page->player) m_page->player->faster(now_ms());
    tell_page();
}

// The person has the run from here on; a recording that could not be played on says why, and
// one that ran out where it was cut short says so.
void WebHost::stop_playing(PagePlayer::Played played) {
    PagePlayer& player = *m_page->player;
    if (played == PagePlayer::Played::failed) input().take_over(player.person());
    if (const std::string trouble = player.trouble(); !trouble.empty()) input().post_notice(prompt_lines(trouble));
    m_page->player.reset();
}

// The page brings up the on-screen keyboard while the program waits for a key, shows Undo and
// Redo usable only while the program would take their keys as an edit that changes something,
// and, while a recording plays, Faster and a pointer where the recording puts it.
void WebHost::tell_page() {
    const History& history = run().session.history;
    const bool waiting = waiting_for_key();
    const bool playing = m_page->player != nullptr;
    const Controls now{waiting,
                       !waiting && history.can_undo(),
                       !waiting && history.can_redo(),
                       playing ? m_page->player->speed() : 0,
                       playing ? input().pointer_x() : -1,
                       playing ? input().pointer_y() : -1};
    if (now.waiting != m_told.waiting) tell_page_waiting(now.waiting);
    if (now.can_undo != m_told.can_undo || now.can_redo != m_told.can_redo) tell_page_history(now.can_undo, now.can_redo);
    if (now.playing != m_told.playing || now.pointer_x != m_told.pointer_x || now.pointer_y != m_told.pointer_y)
        tell_page_playing(now.playing, now.pointer_x, now.pointer_y);
    m_told = now;
}

void WebHost::start() {
    new_run();
    tell_page();
    present();
    m_pacing = PassPacing(m_pass_rate, wall_now());
    if (!m_stepping) schedule();
}

void WebHost::run_granted() {
    for (;;) {
        bool ended = false;
        if (PagePlayer* player = m_page->player.get()) {
            const PagePlayer::Played played = player->play(run(), m_granted);
            m_granted = 0;
            if (played == PagePlayer::Played::playing) break;
            if (played == PagePlayer::Played::ended) {
                // What the recording's end found goes into the next run's prompt box.
                const std::string trouble = player->trouble();
                new_run();
                if (!trouble.empty()) input().post_notice(prompt_lines(trouble));
                continue;
            }
            stop_playing(played);
        } else {
            const long before = run().program.passes_run();
            const Outcome outcome = run().program.run(m_granted);
            m_granted -= run().program.passes_run() - before;
            ended = outcome.ended();
        }
        if (!ended) break;
        // The farewell's key ended the run: the next one starts at once.
        new_run();
    }
    m_granted = 0;
}

void WebHost::advance() {
    const double started = now_ms();
    run_granted();
    m_last_run_ms = now_ms() - started;
    tell_page();
    present();
}

void WebHost::present() {
    const Framebuffer& framebuffer = run().framebuffer;
    if (!m_show_all && !framebuffer.changed()) return;
    const Framebuffer::Area area = m_show_all ? Framebuffer::Area{0, 0, screen_width - 1, screen_height - 1}
                                              : framebuffer.changed_area();
    for (int y = area.top; y <= area.bottom; ++y) {
        const std::uint8_t* colours = framebuffer.row(y);
        std::uint32_t* pixels = &m_canvas_pixels[static_cast<std::size_t>(y * screen_width)];
        for (int x = area.left; x <= area.right; ++x)
            pixels[x] = canvas_colours[colours[x]];
    }
    show_screen(m_canvas_pixels.data(), area.left, area.top, area.right, area.bottom);
    run().framebuffer.clear_changed();
    m_show_all = false;
}

void WebHost::step(long passes) {
    m_granted += passes;
    advance();
}

// Runs the passes that are due in real time, each with the clock at the second it fell due
// in, and what a waiting dialogue can answer.
void WebHost::run_due() {
    // Taken while a recording plays too, so the run the person takes over goes on from now.
    const DuePasses due = m_pacing.take_due(wall_now());
    if (m_page->player) {
        // A recording that plays has a pace and a clock of its own.
        m_granted = m_page->player->passes_due(now_ms());
        run_granted();
    } else {
        for (const DuePasses::Run& part : due.runs) {
            if (part.passes == 0) continue;
            input().set_clock(clock_at(part.second));
            if (!waiting_for_key()) m_granted = part.passes;
            run_granted();
        }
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
    if (m_page->player) {
        m_frame_asked = true;
        emscripten_request_animation_frame(on_frame, this);
        return;
    }
    if (waiting_for_key() && !in.key_waiting()) return;
    if (passes_idle(run().program, in)) {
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
    target().post_drop(std::move(path));
    after_input();
}

void WebHost::notice(const std::string& utf8) {
    before_input();
    // One text is broken into the box's two rows; "first\nsecond" names them.
    std::string line = shown_latin1(utf8);
    if (line.find('\n') == std::string::npos) line = prompt_lines(line);
    target().post_notice(std::move(line));
    after_input();
}

bool WebHost::keep_recording() {
    ::mkdir(PageKeeping::copy_folder, 0700);
    return write_page_file(kept_recording_path, m_page->recording->so_far());
}

void WebHost::download_recording() {
    hand_over(m_page->recording_with_digest(), download_name(run().state.file_name, ".script"), "text/plain");
}

void WebHost::download_timelapse(const TimelapseMaker& make) {
    // Read from a file, as ravelpix --timelapse reads a recording.
    constexpr const char* path = "/keep/timelapse.script";
    ::mkdir(PageKeeping::copy_folder, 0700);
    std::variant<ScriptSource, std::string> source = std::string("the page has no room for the recording");
    if (write_page_file(path, m_page->recording_with_digest())) source = open_script(path);
    ::unlink(path);
    if (auto* why = std::get_if<std::string>(&source)) {
        target().post_notice(prompt_lines("Cannot make the time-lapse: " + *why));
        return;
    }
    hand_over(make(std::move(std::get<ScriptSource>(source))), download_name(run().state.file_name, ".gif"), "image/gif");
}

void WebHost::pointer_event(int screen_x, int screen_y, int button, bool down, bool up) {
    before_input();
    Input& in = target();
    in.move_pointer(std::clamp(screen_x, 0, screen_width - 1), std::clamp(screen_y, 0, screen_height - 1));
    const std::uint16_t bit = button == 0 ? left_button_bit : button == 2 ? right_button_bit : middle_button_bit;
    if (down) in.press(bit);
    if (up) in.release(bit);
    after_input();
}

void WebHost::key_event(const Key& key) {
    before_input();
    target().post_key(key);
    after_input();
}

} // namespace ravelpix

#include "host/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <unistd.h>

#include "host/page_input.hpp"
#include "platform/screen_colours.hpp"

namespace ravelpix {

namespace {

// The page keeps one ImageData of the screen and repaints it from the colour numbers.
EM_JS(void, show_screen, (const std::uint8_t* pixels, const std::uint8_t* palette), {
    const canvas = document.getElementById("screen");
    if (!Module.screenImage) Module.screenImage = canvas.getContext("2d").createImageData(640, 480);
    const image = Module.screenImage;
    const data = image.data;
    for (let i = 0, n = 640 * 480; i < n; ++i) {
        const c = HEAPU8[pixels + i] * 3;
        data[4 * i] = HEAPU8[palette + c];
        data[4 * i + 1] = HEAPU8[palette + c + 1];
        data[4 * i + 2] = HEAPU8[palette + c + 2];
        data[4 * i + 3] = 255;
    }
    canvas.getContext("2d").putImageData(image, 0, 0);
    if (!Module.framesShown) window.ravelpixFirstFrame = performance.now();
    Module.framesShown = (Module.framesShown || 0) + 1;
});

EM_JS(void, download_file, (const char* path, const char* name), {
    const bytes = FS.readFile(UTF8ToString(path));
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], {
        type:
            "text/plain"
    }));
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
});

EM_JS(double, now_ms, (), { return performance.now(); });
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

WebHost::WebHost(Framebuffer& framebuffer, int pass_rate, bool stepping)
    : m_framebuffer(framebuffer), m_pass_ms(pass_rate > 0 ? 1000.0 / pass_rate : 0), m_stepping(stepping) {
    m_next_pass_ms = now_ms();
}

void WebHost::present() {
    if (!m_framebuffer.changed()) return;
    show_screen(m_framebuffer.data(), palette_bytes.data());
    m_framebuffer.clear_changed();
}

// A save goes to the page as a download once it is whole and in place (not as the temporary
// file it is written as), and then away: the page's file system keeps nothing.
int DownloadingFileCalls::rename(const std::string& from, const std::string& to) {
    const int result = SystemFileCalls::rename(from, to);
    if (result != 0) return result;
    download_file(to.c_str(), to.substr(to.find_last_of('/') + 1).c_str());
    ::unlink(to.c_str());
    return 0;
}

void WebHost::yield(int ms) {
    present();
    m_blocked = true;
    emscripten_sleep(static_cast<unsigned>(ms));
    m_blocked = false;
}

PointerSample WebHost::read_pointer() {
    if (m_stepping) {
        // A run of granted passes is timed from its first pass to the end of its last.
        if (m_granted == 0) {
            if (m_run_started_ms >= 0) m_last_run_ms = now_ms() - m_run_started_ms;
            while (m_granted == 0)
                yield(4);
            m_run_started_ms = now_ms();
        }
        --m_granted;
    } else if (m_pass_ms > 0) {
        // Passes fall due at the pass rate; those due run back to back between frames.
        for (;;) {
            const double now = now_ms();
            if (now >= m_next_pass_ms) {
                m_next_pass_ms = std::max(m_next_pass_ms + m_pass_ms, now - 1000.0);
                break;
            }
            yield(static_cast<int>(m_next_pass_ms - now) + 1);
        }
    }
    ++m_passes_run;
    PointerSample sample = m_pointer;
    sample.buttons = m_buttons.read();
    return sample;
}

std::optional<HostKey> WebHost::poll_key() {
    return m_keys.pop();
}

HostKey WebHost::wait_key() {
    m_waiting = true;
    tell_page_waiting(true);
    while (m_keys.empty())
        yield(8);
    m_waiting = false;
    tell_page_waiting(false);
    m_buttons.forget_presses();
    return *m_keys.pop();
}

int WebHost::seconds_since_midnight() {
    return m_stepping ? m_clock : local_seconds();
}

std::optional<std::string> WebHost::poll_drop() {
    return m_drops.pop();
}

void WebHost::pointer_event(int css_x, int css_y, int css_scale, int button, bool down, bool up) {
    const int scale = std::max(1, css_scale);
    m_pointer.screen_x = std::clamp(css_x / scale, 0, screen_width - 1);
    m_pointer.screen_y = std::clamp(css_y / scale, 0, screen_height - 1);
    const std::uint16_t bit = button == 0 ? left_button_bit : button == 2 ? right_button_bit : middle_button_bit;
    if (down) m_buttons.press(bit);
    if (up) m_buttons.release(bit);
}

} // namespace ravelpix

// ravelpix on a web page: the program on the browser host, one run after another.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <memory>
#include <unistd.h>

#include "formats/opening.hpp"
#include "host/web_host.hpp"
#include "mainloop/run_flow.hpp"
#include "platform/latin1.hpp"

using namespace ravelpix;

namespace {

EM_JS(int, page_wants_steps, (), { return new URLSearchParams(location.search).has("step") ? 1 : 0; });
EM_JS(void, page_ready, (void* host), {
    Module.ravelpixHost = host;
    if (Module.onRavelpixReady) Module.onRavelpixReady();
});

int css_scale() {
    double width = 0, height = 0;
    emscripten_get_element_css_size("#screen", &width, &height);
    return std::max(1, static_cast<int>(width / screen_width + 0.5));
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void* data) {
    auto* host = static_cast<WebHost*>(data);
    host->pointer_event(static_cast<int>(event->targetX), static_cast<int>(event->targetY), css_scale(), event->button,
                        type == EMSCRIPTEN_EVENT_MOUSEDOWN, false);
    return EM_TRUE;
}

// A release anywhere on the page ends the press; the position is the canvas's to tell.
EM_BOOL on_release(int, const EmscriptenMouseEvent* event, void* data) {
    static_cast<WebHost*>(data)->release(event->button);
    return EM_FALSE;
}

struct NamedKey {
    const char* name;
    HostKey key;
};
constexpr NamedKey page_keys[] = {
    {"Escape", character_key(escape_key)},        {"Enter", character_key(enter_key)},
    {"Backspace", character_key(backspace_key)},  {"Tab", character_key(tab_key)},
    {"ArrowUp", extended_key(scan_code::up)},     {"ArrowDown", extended_key(scan_code::down)},
    {"ArrowLeft", extended_key(scan_code::left)}, {"ArrowRight", extended_key(scan_code::right)},
    {"Home", extended_key(scan_code::home)},      {"End", extended_key(scan_code::end)},
    {"PageUp", extended_key(scan_code::page_up)}, {"PageDown", extended_key(scan_code::page_down)},
    {"Insert", extended_key(scan_code::insert)},  {"Delete", extended_key(scan_code::del)},
    {"F1", extended_key(scan_code::f1)},          {"F2", extended_key(scan_code::f2)},
    {"F3", extended_key(scan_code::f3)},          {"F4", extended_key(scan_code::f4)},
    {"F5", extended_key(scan_code::f5)},          {"F6", extended_key(scan_code::f6)},
    {"F7", extended_key(scan_code::f7)},          {"F8", extended_key(scan_code::f8)},
    {"F9", extended_key(scan_code::f9)},          {"F10", extended_key(scan_code::f10)},
    {"F11", extended_key(scan_code::f11)},        {"F12", extended_key(scan_code::f12)},
};

EM_BOOL on_key(int, const EmscriptenKeyboardEvent* event, void* data) {
    auto* host = static_cast<WebHost*>(data);
    for (const NamedKey& named : page_keys)
        if (std::strcmp(event->key, named.name) == 0) {
            host->key_event(named.key);
            return EM_TRUE;
        }
    const std::optional<std::string> text = latin1_from_utf8(event->key);
    if (!text || text->size() != 1) return EM_FALSE; // Shift, Control and the like
    const char c = (*text)[0];
    if (event->ctrlKey && !event->altKey && !event->metaKey) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower < 'a' || lower > 'z') return EM_FALSE;
        host->key_event(control_key(event->shiftKey ? static_cast<char>(lower - 'a' + 'A') : lower));
        return EM_TRUE;
    }
    // A chord is not text.
    if (event->altKey || event->metaKey || event->ctrlKey) return EM_FALSE;
    if (static_cast<unsigned char>(c) < 32) return EM_FALSE;
    host->key_event(character_key(c));
    return EM_TRUE;
}

// A file the page put in the file system for the program is read as the desktop reads a
// dropped file, and then goes: the page's file system keeps nothing.
OpenedPicture open_dropped(const std::string& path) {
    OpenedPicture opened = open_picture(path);
    ::unlink(path.c_str());
    return opened;
}

} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void ravelpix_step(WebHost* host, int passes) {
    host->grant_passes(passes);
}
EMSCRIPTEN_KEEPALIVE double ravelpix_passes(WebHost* host) {
    return static_cast<double>(host->passes_run());
}
EMSCRIPTEN_KEEPALIVE double ravelpix_last_run_ms(WebHost* host) {
    return host->last_run_ms();
}
EMSCRIPTEN_KEEPALIVE int ravelpix_waiting(WebHost* host) {
    return host->waiting_for_key() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int ravelpix_settled(WebHost* host) {
    return host->settled() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void ravelpix_set_clock(WebHost* host, int seconds) {
    host->set_clock(seconds);
}
EMSCRIPTEN_KEEPALIVE void ravelpix_drop(WebHost* host, const char* path) {
    host->drop(path);
}
}

int main() {
    auto framebuffer = std::make_unique<Framebuffer>();
    WebHost host(*framebuffer, 500, page_wants_steps() != 0);
    DownloadingFileCalls file_calls;
    emscripten_set_mousedown_callback("#screen", &host, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &host, EM_TRUE, on_release);
    emscripten_set_mousemove_callback("#screen", &host, EM_TRUE, on_mouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &host, EM_TRUE, on_key);
    page_ready(&host);
    // The end of a run shows the farewell; a key then starts a new run.
    for (;;) {
        Machine machine(*framebuffer, host, file_calls);
        PaintState state;
        Session session;
        session.read_picture = open_dropped;
        run_program(state, machine, &session);
    }
}

// ravelpix on a web page: the program on the browser host, one run after another.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <memory>

#include "formats/colour_mapping.hpp"
#include "formats/opening.hpp"
#include "host/web_host.hpp"
#include "platform/key_codes.hpp"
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

EM_BOOL on_key(int, const EmscriptenKeyboardEvent* event, void* data) {
    auto* host = static_cast<WebHost*>(data);
    for (const NamedKey& named : named_keys)
        if (!named.dom_name.empty() && named.dom_name == event->key) {
            host->key_event(named.key);
            return EM_TRUE;
        }
    const std::optional<std::string> text = latin1_from_utf8(event->key);
    if (!text || text->size() != 1) return EM_FALSE; // Shift, Control and the like
    const char c = (*text)[0];
    if (event->ctrlKey && !event->altKey && !event->metaKey) {
        const std::optional<Key> key = control_chord(c, event->shiftKey);
        if (key) host->key_event(*key);
        return key ? EM_TRUE : EM_FALSE;
    }
    // A chord is not text.
    if (event->altKey || event->metaKey || event->ctrlKey) return EM_FALSE;
    if (static_cast<unsigned char>(c) < 32) return EM_FALSE;
    host->key_event(character_key(c));
    return EM_TRUE;
}

// A dropped or opened file: the page puts it in /drops. A PNG the page has already decoded
// into raw RGBA (NAME.png.rgba: width and height as 32-bit numbers, then the pixels), since
// the browser reads PNGs as a viewer shows them.
OpenedPicture open_on_page(const std::string& path) {
    if (path.size() > 5 && path.substr(path.size() - 5) == ".rgba") {
        OpenedPicture opened;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) return {std::nullopt, {}, "cannot be read"};
        std::uint32_t size[2] = {0, 0};
        if (std::fread(size, 4, 2, file) == 2 && size[0] <= 201 && size[1] <= 201) {
            const auto width = static_cast<int>(size[0]);
            const auto height = static_cast<int>(size[1]);
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
            if (std::fread(rgba.data(), 1, rgba.size(), file) == rgba.size())
                opened.picture = picture_from_rgb(over_black(width, height, rgba.data()), Mapping::nearest);
        }
        std::fclose(file);
        if (!opened.picture) opened.error = "not a picture the page could read";
        opened.name = shown_name(path.substr(0, path.size() - 5));
        return opened;
    }
    return open_image_program(path);
}

} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void ravelpix_step(WebHost* host, int passes) {
    host->step(passes);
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

// The page's host lives as long as the page: main returns and the browser's events and
// frames drive it from then on.
int main() {
    auto* host = new WebHost(500, page_wants_steps() != 0, open_on_page);
    emscripten_set_mousedown_callback("#screen", host, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, host, EM_TRUE, on_release);
    emscripten_set_mousemove_callback("#screen", host, EM_TRUE, on_mouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, host, EM_TRUE, on_key);
    host->start();
    page_ready(host);
    return 0;
}

// What the page's own script hands the program: pointer and key events it has already read
// from the browser (mouse, touch, pen, hardware and on-screen keyboards alike).
#include "host/page_input.hpp"

#include <emscripten.h>

#include <iterator>
#include <optional>
#include <string>

#include "host/web_host.hpp"
#include "platform/key.hpp"
#include "platform/key_codes.hpp"

namespace ravelpix {

namespace {

EM_JS(void, page_waiting, (int waiting), {
    if (Module.onRavelpixWaiting) Module.onRavelpixWaiting(waiting !== 0);
});

EM_JS(void, page_history, (int can_undo, int can_redo), {
    if (Module.onRavelpixHistory) Module.onRavelpixHistory(can_undo !== 0, can_redo !== 0);
});

EM_JS(void, page_playing, (int speed, int x, int y), {
    if (Module.onRavelpixPlaying) Module.onRavelpixPlaying(speed, x, y);
});

EM_JS(void, page_named_keys, (const char* names), {
    if (Module.onRavelpixNamedKeys) Module.onRavelpixNamedKeys(UTF8ToString(names).split("\n"));
});

} // namespace

void tell_page_waiting(bool waiting) {
    page_waiting(waiting ? 1 : 0);
}

void tell_page_history(bool can_undo, bool can_redo) {
    page_history(can_undo ? 1 : 0, can_redo ? 1 : 0);
}

void tell_page_playing(int speed, int screen_x, int screen_y) {
    page_playing(speed, screen_x, screen_y);
}

void tell_page_named_keys() {
    std::string names;
    for (const NamedKey& named : named_keys) {
        names += named.dom_name;
        names += '\n';
    }
    page_named_keys(names.c_str());
}

} // namespace ravelpix

using namespace ravelpix;

extern "C" {

// A pointer at screen pixel (x, y); phase 0 only moves it, 1 presses button (0 left, 1 middle,
// 2 right) there, 2 releases it there.
EMSCRIPTEN_KEEPALIVE void ravelpix_post_pointer(WebHost* host, int x, int y, int button, int phase) {
    host->pointer_event(x, y, button, phase == 1, phase == 2);
}

// A key: kind 0 a character (its Latin-1 code), 1 the key at place `code` of the table of
// named keys (as told by tell_page_named_keys), 2 Ctrl with a letter ('Z' for Ctrl+Shift+Z).
EMSCRIPTEN_KEEPALIVE void ravelpix_post_key(WebHost* host, int kind, int code) {
    const auto byte = static_cast<std::uint8_t>(code);
    if (kind == 0) host->key_event(character_key(static_cast<char>(byte)));
    if (kind == 1 && code >= 0 && code < static_cast<int>(std::size(named_keys))) host->key_event(named_keys[code].key);
    if (kind == 2) {
        const auto letter = static_cast<char>(byte);
        if (const std::optional<Key> key = control_chord(letter, letter >= 'A' && letter <= 'Z')) host->key_event(*key);
    }
}
}

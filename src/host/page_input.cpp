// What the page's own script hands the program: pointer and key events it has already read
// from the browser (mouse, touch, pen, hardware and on-screen keyboards alike).
#include "host/page_input.hpp"

#include <emscripten.h>

#include <optional>

#include "host/web_host.hpp"
#include "platform/key.hpp"

namespace ravelpix {

namespace {

EM_JS(void, page_waiting, (int waiting), {
    if (Module.onRavelpixWaiting) Module.onRavelpixWaiting(waiting !== 0);
});

EM_JS(void, page_history, (int can_undo, int can_redo), {
    if (Module.onRavelpixHistory) Module.onRavelpixHistory(can_undo !== 0, can_redo !== 0);
});

} // namespace

void tell_page_waiting(bool waiting) {
    page_waiting(waiting ? 1 : 0);
}

void tell_page_history(bool can_undo, bool can_redo) {
    page_history(can_undo ? 1 : 0, can_redo ? 1 : 0);
}

} // namespace ravelpix

using namespace ravelpix;

extern "C" {

// A pointer at screen pixel (x, y); phase 0 only moves it, 1 presses button (0 left, 1 middle,
// 2 right) there, 2 releases it there.
EMSCRIPTEN_KEEPALIVE void ravelpix_post_pointer(WebHost* host, int x, int y, int button, int phase) {
    host->pointer_event(x, y, button, phase == 1, phase == 2);
}

// A key: kind 0 a character (Latin-1 code, Enter 13, Backspace 8, Escape 27), 1 a key without
// a character (its PC scan code), 2 Ctrl with a letter ('Z' for Ctrl+Shift+Z).
EMSCRIPTEN_KEEPALIVE void ravelpix_post_key(WebHost* host, int kind, int code) {
    const auto byte = static_cast<std::uint8_t>(code);
    if (kind == 0) host->key_event(character_key(static_cast<char>(byte)));
    if (kind == 1) host->key_event(extended_key(byte));
    if (kind == 2) {
        const auto letter = static_cast<char>(byte);
        if (const std::optional<Key> key = control_chord(letter, letter >= 'A' && letter <= 'Z')) host->key_event(*key);
    }
}
}

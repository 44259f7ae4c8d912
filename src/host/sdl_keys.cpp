#include "host/sdl_keys.hpp"

namespace ravelpix {

namespace {

struct KeyMapping {
    SDL_Keycode sdl;
    std::uint8_t scan_code;
};

namespace sc = scan_code;

constexpr KeyMapping extended_keys[] = {
    {SDLK_UP, sc::up},         {SDLK_DOWN, sc::down},  {SDLK_LEFT, sc::left},      {SDLK_RIGHT, sc::right},
    {SDLK_HOME, sc::home},     {SDLK_END, sc::end},    {SDLK_PAGEUP, sc::page_up}, {SDLK_PAGEDOWN, sc::page_down},
    {SDLK_INSERT, sc::insert}, {SDLK_DELETE, sc::del}, {SDLK_F1, sc::f1},          {SDLK_F2, sc::f2},
    {SDLK_F3, sc::f3},         {SDLK_F4, sc::f4},      {SDLK_F5, sc::f5},          {SDLK_F6, sc::f6},
    {SDLK_F7, sc::f7},         {SDLK_F8, sc::f8},      {SDLK_F9, sc::f9},          {SDLK_F10, sc::f10},
    {SDLK_F11, sc::f11},       {SDLK_F12, sc::f12},
};

// The keypad without Num Lock: the keys printed under the digits.
constexpr KeyMapping keypad_keys[] = {
    {SDLK_KP_7, sc::home},   {SDLK_KP_8, sc::up},       {SDLK_KP_9, sc::page_up}, {SDLK_KP_4, sc::left},
    {SDLK_KP_6, sc::right},  {SDLK_KP_1, sc::end},      {SDLK_KP_2, sc::down},    {SDLK_KP_3, sc::page_down},
    {SDLK_KP_0, sc::insert}, {SDLK_KP_PERIOD, sc::del},
};

} // namespace

std::optional<HostKey> key_for_press(SDL_Keycode key, Uint16 modifiers) {
    switch (key) {
    case SDLK_ESCAPE:
        return character_key(escape_key);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return character_key(enter_key);
    case SDLK_BACKSPACE:
        return character_key(backspace_key);
    case SDLK_TAB:
        return character_key(tab_key);
    default:
        break;
    }
    // Ctrl with a letter, with or without Shift: the editing keys.
    if ((modifiers & KMOD_CTRL) && !(modifiers & (KMOD_ALT | KMOD_GUI)) && key >= SDLK_a && key <= SDLK_z) {
        const char letter = static_cast<char>('a' + (key - SDLK_a));
        return control_key((modifiers & KMOD_SHIFT) ? static_cast<char>(letter - 'a' + 'A') : letter);
    }
    for (const KeyMapping& mapping : extended_keys)
        if (mapping.sdl == key) return extended_key(mapping.scan_code);
    if (!(modifiers & KMOD_NUM))
        for (const KeyMapping& mapping : keypad_keys)
            if (mapping.sdl == key) return extended_key(mapping.scan_code);
    return std::nullopt;
}

bool is_chord(Uint16 modifiers) {
    // AltGr types characters on many layouts; it is no chord.
    return (modifiers & (KMOD_ALT | KMOD_GUI)) && !(modifiers & KMOD_MODE);
}

void queue_text(std::string_view utf8, KeyQueue& keys) {
    const auto* text = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    for (std::size_t i = 0; i < size;) {
        unsigned code = text[i];
        std::size_t length = 1;
        if (code >= 0xC0 && code < 0xE0 && i + 1 < size && (text[i + 1] & 0xC0) == 0x80) {
            code = ((code & 0x1F) << 6) | (text[i + 1] & 0x3F);
            length = 2;
        } else if (code >= 0x80) {
            code = 0xFFFF;
            while (i + length < size && (text[i + length] & 0xC0) == 0x80)
                ++length;
        }
        if (code >= 32 && code < 256 && code != 127) keys.push(character_key(static_cast<char>(code)));
        i += length;
    }
}

} // namespace ravelpix

#include "host/sdl_keys.hpp"

#include <SDL_keyboard.h>

#include "platform/latin1.hpp"

namespace ravelpix {

namespace {

namespace sc = scan_code;

// The keypad without Num Lock: the keys printed under the digits.
struct KeypadKey {
    SDL_Keycode sdl;
    std::uint8_t scan_code;
};
constexpr KeypadKey keypad_keys[] = {
    {SDLK_KP_7, sc::home},   {SDLK_KP_8, sc::up},       {SDLK_KP_9, sc::page_up}, {SDLK_KP_4, sc::left},
    {SDLK_KP_6, sc::right},  {SDLK_KP_1, sc::end},      {SDLK_KP_2, sc::down},    {SDLK_KP_3, sc::page_down},
    {SDLK_KP_0, sc::insert}, {SDLK_KP_PERIOD, sc::del},
};

} // namespace

std::optional<Key> key_for_press(SDL_Keycode key, Uint16 modifiers) {
    if (key == SDLK_KP_ENTER) return character_key(enter_key);
    // Ctrl with a letter, with or without Shift: the editing keys.
    if ((modifiers & KMOD_CTRL) && !(modifiers & (KMOD_ALT | KMOD_GUI)) && key >= SDLK_a && key <= SDLK_z)
        return control_chord(static_cast<char>('a' + (key - SDLK_a)), (modifiers & KMOD_SHIFT) != 0);
    const std::string_view name = SDL_GetKeyName(key);
    if (!name.empty())
        for (const NamedKey& named : named_keys)
            if (named.sdl_name == name) return named.key;
    if (!(modifiers & KMOD_NUM))
        for (const KeypadKey& keypad : keypad_keys)
            if (keypad.sdl == key) return extended_key(keypad.scan_code);
    return std::nullopt;
}

bool is_chord(Uint16 modifiers) {
    // AltGr types characters on many layouts; it is no chord.
    return (modifiers & (KMOD_ALT | KMOD_GUI)) && !(modifiers & KMOD_MODE);
}

void post_text(std::string_view utf8, Input& input) {
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Character c = next_utf8(utf8, i);
        if (c.code && *c.code >= 32 && *c.code < 256 && *c.code != 127)
            input.post_key(character_key(static_cast<char>(*c.code)));
        i += c.length;
    }
}

} // namespace ravelpix

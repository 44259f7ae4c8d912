#pragma once
#include <SDL_keycode.h>

#include <optional>
#include <string_view>

#include "platform/input.hpp"
#include "platform/key_codes.hpp"

namespace ravelpix {

// The key a key press stands for when it brings no text: Escape, Enter, Backspace, Tab, the
// keys without a character, a letter with Ctrl (and maybe Shift), and, with Num Lock off, the
// keypad's keys as the keys printed on them. Nothing for a key that types text (its text
// comes as text) or means nothing here.
std::optional<Key> key_for_press(SDL_Keycode key, Uint16 modifiers);

// Whether a press with these modifiers is a chord (Alt or Super held), whose text is no text.
bool is_chord(Uint16 modifiers);

// Typed text, UTF-8, as Latin-1 characters; characters outside Latin-1 are dropped.
void post_text(std::string_view utf8, Input& input);

} // namespace ravelpix

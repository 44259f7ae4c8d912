#pragma once
#include <cstdint>
#include <string_view>

#include "platform/key.hpp"

// The codes keys reach the program with, and the one table of the keys that have names,
// defined once for every host and the script language.

namespace ravelpix {

inline constexpr char escape_key = 27;
inline constexpr char enter_key = 13;
inline constexpr char backspace_key = 8;
inline constexpr char tab_key = 9;

// The PC scan codes of the keys without a character.
namespace scan_code {
inline constexpr std::uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67, f10 = 68,
                              f11 = 133, f12 = 134;
inline constexpr std::uint8_t home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79, down = 80,
                              page_down = 81, insert = 82, del = 83;
} // namespace scan_code

// A key with a name: the script word for it, and the names the window system (SDL) and the
// browser (KeyboardEvent.key) give it; empty where a key comes to them as text.
struct NamedKey {
    std::string_view word;
    Key key;
    std::string_view sdl_name;
    std::string_view dom_name;
};

inline constexpr NamedKey named_keys[] = {
    {"esc", character_key(escape_key), "Escape", "Escape"},
    {"enter", character_key(enter_key), "Return", "Enter"},
    {"backspace", character_key(backspace_key), "Backspace", "Backspace"},
    {"tab", character_key(tab_key), "Tab", "Tab"},
    {"space", character_key(' '), "", ""},
    {"hash", character_key('#'), "", ""},
    {"up", extended_key(scan_code::up), "Up", "ArrowUp"},
    {"down", extended_key(scan_code::down), "Down", "ArrowDown"},
    {"left", extended_key(scan_code::left), "Left", "ArrowLeft"},
    {"right", extended_key(scan_code::right), "Right", "ArrowRight"},
    {"home", extended_key(scan_code::home), "Home", "Home"},
    {"end", extended_key(scan_code::end), "End", "End"},
    {"del", extended_key(scan_code::del), "Delete", "Delete"},
    {"ins", extended_key(scan_code::insert), "Insert", "Insert"},
    {"pgup", extended_key(scan_code::page_up), "PageUp", "PageUp"},
    {"pgdn", extended_key(scan_code::page_down), "PageDown", "PageDown"},
    {"f1", extended_key(scan_code::f1), "F1", "F1"},
    {"f2", extended_key(scan_code::f2), "F2", "F2"},
    {"f3", extended_key(scan_code::f3), "F3", "F3"},
    {"f4", extended_key(scan_code::f4), "F4", "F4"},
    {"f5", extended_key(scan_code::f5), "F5", "F5"},
    {"f6", extended_key(scan_code::f6), "F6", "F6"},
    {"f7", extended_key(scan_code::f7), "F7", "F7"},
    {"f8", extended_key(scan_code::f8), "F8", "F8"},
    {"f9", extended_key(scan_code::f9), "F9", "F9"},
    {"f10", extended_key(scan_code::f10), "F10", "F10"},
    {"f11", extended_key(scan_code::f11), "F11", "F11"},
    {"f12", extended_key(scan_code::f12), "F12", "F12"},
};

} // namespace ravelpix

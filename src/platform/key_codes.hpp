#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/arrival_queue.hpp"
#include "platform/host.hpp"

// The codes keys reach the program with, defined once for every host.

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

// The extended keys by the names scripts give them.
struct NamedScanCode {
    std::string_view name;
    std::uint8_t code;
};
inline constexpr std::array<NamedScanCode, 22> extended_key_names = {{
    {"up", scan_code::up},          {"down", scan_code::down},  {"left", scan_code::left},
    {"right", scan_code::right},    {"home", scan_code::home},  {"end", scan_code::end},
    {"del", scan_code::del},        {"ins", scan_code::insert}, {"pgup", scan_code::page_up},
    {"pgdn", scan_code::page_down}, {"f1", scan_code::f1},      {"f2", scan_code::f2},
    {"f3", scan_code::f3},          {"f4", scan_code::f4},      {"f5", scan_code::f5},
    {"f6", scan_code::f6},          {"f7", scan_code::f7},      {"f8", scan_code::f8},
    {"f9", scan_code::f9},          {"f10", scan_code::f10},    {"f11", scan_code::f11},
    {"f12", scan_code::f12},
}};

constexpr HostKey character_key(char character) {
    return {HostKey::Kind::character, static_cast<std::uint8_t>(character)};
}
constexpr HostKey extended_key(std::uint8_t code) {
    return {HostKey::Kind::extended, code};
}
constexpr HostKey control_key(char letter) {
    return {HostKey::Kind::control, static_cast<std::uint8_t>(letter)};
}
inline constexpr HostKey close_request{HostKey::Kind::close, 0};

using KeyQueue = ArrivalQueue<HostKey>;

} // namespace ravelpix

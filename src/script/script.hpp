#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/text_lines.hpp"

namespace ravelpix {

// One line of a script.
struct ScriptCommand {
    enum class Kind { move, down, up, pass, key, type, clock, shot, close, drop };
    Kind kind = Kind::close;
    int line = 0;
    int x = 0, y = 0;          // move
    std::uint16_t button = 0;  // down, up
    int count = 0;             // pass; clock: seconds since midnight
    std::vector<HostKey> keys; // key, type
    std::string text;          // shot, drop: the file
};

// A script that does not parse; the message names the line.
class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::vector<ScriptCommand> parse_script(std::string_view text);

// No script line is longer; a longer one (not a comment) is a ScriptError.
inline constexpr std::size_t max_script_line = 1 << 20;
// The command of one line, nothing for a blank line or a comment; a ScriptError names the line.
std::optional<ScriptCommand> parse_script_line(const TextLine& line);

// The script word for a key: "a", "space", "hash", "enter", "f1", "ctrl+z", "close"...
std::string key_word(const HostKey& key);

} // namespace ravelpix

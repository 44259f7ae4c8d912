#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/opening.hpp"
#include "platform/input.hpp"
#include "platform/text_lines.hpp"

namespace ravelpix {

// One line of a script.
struct ScriptCommand {
    enum class Kind {
        move, down, up, pass, idle, key, type, clock, shot, close, drop, droptext, dropped, opened, recording, digest,
        notice
    };
    Kind kind = Kind::close;
    int line = 0;
    int x = 0, y = 0;          // move
    std::uint16_t button = 0;  // down, up
    int count = 0;             // pass; idle: seconds; clock: seconds since midnight; recording: its format
    int each = 0;              // idle: passes in each second; recording: the pass rate it was made at
    std::vector<Key> keys;     // key, type
    std::string text;          // shot, drop: the file; digest: what the run made (see RunDigest); notice: its line
    // dropped, opened: the picture as the recorded run read it (or why it could not).
    std::shared_ptr<const OpenedPicture> picture;
};

// A line that does not parse: which one, and what is wrong with it (line 0: no one line, such
// as lines that stopped coming).
struct ScriptError {
    int line = 0;
    std::string reason;
};
// "line N: REASON", or the reason alone.
std::string describe(const ScriptError& error);

// What one line of a script says: a command, nothing (a blank line or a comment), or why it
// does not parse.
struct ScriptLine {
    std::optional<ScriptCommand> command;
    std::optional<ScriptError> error;
};

// The recording format this version writes, and the newest it reads: a recording's first line
// is "recording FORMAT PASS_RATE".
inline constexpr int recording_format = 1;
// Passes a second in the window and the page, and the rate of a script that names none.
inline constexpr int default_pass_rate = 500;

// No script line is longer; a longer one (not a comment) does not parse.
inline constexpr std::size_t max_script_line = 1 << 20;
ScriptLine parse_script_line(const TextLine& line);

// A whole script in memory, or why its first line that does not parse does not.
std::variant<std::vector<ScriptCommand>, ScriptError> parse_script(std::string_view text);

// Text as a script's quoted string: in double quotes, with \\, \" and \xHH for the bytes
// that are not printable ASCII, so any name reads back as it was.
std::string quoted(std::string_view text);

// A picture as a script line carries it: its pixels row by row, a letter a to p for each
// colour, a run of one colour as its letter and its length.
std::string picture_text(const Picture& picture);

// The script word for a key: "a", "space", "hash", "enter", "f1", "ctrl+z", "close"...
std::string key_word(const Key& key);

} // namespace ravelpix

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "platform/task.hpp"

namespace ravelpix {

inline constexpr std::size_t max_line_length = 255;

// Shows the prompt and "? " at the cursor, reads a line with echo and editing (Backspace
// removes a character, Escape the whole line) and returns it trimmed. A line that cannot be
// taken gets "Redo from start" on a new row and the same prompt again. Nothing when the window
// is closed before the line is done. The task keeps its own prompt, whatever it was made from.
Task<std::optional<std::string>> input_line(Machine& machine, std::string prompt);

// Asked like input_line; the line holds one number, taken to the nearest integer (an empty
// line is 0). Text that is no number is asked again; so is a value outside -32768..32767,
// after "Overflow".
Task<std::optional<std::int16_t>> input_number(Machine& machine, std::string prompt);

// The line rules on their own: trimmed text, or nothing when the line must be asked again.
std::optional<std::string> accept_line(std::string_view typed);

struct NumberEntry {
    enum class Status { accepted, not_a_number, overflow };
    Status status;
    std::int16_t value;
};
NumberEntry accept_number(std::string_view typed);

} // namespace ravelpix

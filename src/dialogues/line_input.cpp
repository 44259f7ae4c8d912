/*
 * Asks for a line of text or a whole number at a prompt on the program's own screen. The two input
 * coroutines show the prompt, wait for an edited line, and hand it to a plain function that
 * accepts or refuses it; a refusal prints a message and asks again. Those accepting functions
 * touch neither screen nor keys. An empty optional from the editor means the window was closed,
 * and it is passed straight up to the caller.
 */
#include "dialogues/line_input.hpp"

#include <cctype>
#include <cstdlib>

#include "platform/key_codes.hpp"
#include "platform/rounding.hpp"

namespace ravelpix {

namespace {

// Strips spaces only, not tabs. The result is a view into the caller's text and lives no longer
// than that.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Where char is signed, codes above 127 are negative and would fail the comparison with 32; the
// cast lets them count as printable.
bool printable(char character) {
    const auto code = static_cast<unsigned char>(character);
    return code >= 32 && code != 127;
}

// Writing the blank moves the cursor on again, hence the second step back.
void rub_out(Display& display) {
    display.cursor_back();
    display.put_character(' ');
    display.cursor_back();
}

// The typed line, or nothing when the window is closed meanwhile.
Task<std::optional<std::string>> read_edited_line(Machine& machine) {
    Display& display = machine.display;
    std::string line;
    for (;;) {
        const Key key = co_await machine.next_key();
        // Tested before the kind of key, so that a closing key is not skipped as one that is no
        // character.
        if (key.closes()) co_return std::nullopt;
        if (key.kind != Key::Kind::character) continue;
        switch (key.character()) {
        case enter_key:
            display.print_text("", LineEnd::newline);
            co_return line;
        case backspace_key:
            // On an empty line a backspace would eat into the prompt, and pop_back on an empty
            // string is undefined.
            if (!line.empty()) {
                line.pop_back();
                rub_out(display);
            }
            break;
        case escape_key:
            // One rub-out for each character held, so the prompt stays and typing goes on after
            // it.
            for (; !line.empty(); line.pop_back())
                rub_out(display);
            break;
        default:
            // A character is stored and shown together or not at all, which keeps the rub-outs
            // matched to what is on screen. Once the line is full, further characters are dropped.
            if (printable(key.character()) && line.size() < max_line_length) {
                line.push_back(key.character());
                display.put_character(key.character());
            }
        }
    }
}

void show_prompt(Display& display, std::string_view prompt) {
    std::string text(prompt);
    text += "? ";
    display.print_text(text, LineEnd::none);
}

void redo_from_start(Display& display) {
    display.print_text("Redo from start", LineEnd::newline);
}

// Sign, digits with an optional point, an optional exponent (E or D); nothing else.
bool numeric_syntax(std::string_view text) {
    // Shared with the lambda below, which moves it past a run of digits and returns how many there
    // were.
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point are counted together: "5." and ".5" pass, "." does not.
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // Anything left over refuses the text, so forms strtod would take, such as "0x10" or "inf",
    // never reach it.
    return i == text.size();
}

} // namespace

// Nothing returned means the line must be typed again. Unquoted a,b is refused for its comma,
// while "a,b" in quotes gives a,b. A missing closing quote is forgiven, but text after a closing
// quote is not.
std::optional<std::string> accept_line(std::string_view typed) {
    const std::string_view text = trimmed(typed);
    if (!text.empty() && text.front() == '"') {
        const auto closing = text.find('"', 1);
        if (closing == std::string_view::npos) return std::string(text.substr(1));
        if (closing + 1 != text.size()) return std::nullopt;
        return std::string(text.substr(1, closing - 1));
    }
    if (text.find(',') != std::string_view::npos) return std::nullopt;
    return std::string(text);
}

// An empty or blank entry counts as 0.
NumberEntry accept_number(std::string_view typed) {
    const std::string_view text = trimmed(typed);
    if (text.empty()) return {NumberEntry::Status::accepted, 0};
    if (!numeric_syntax(text)) return {NumberEntry::Status::not_a_number, 0};
    std::string plain(text);
    // strtod knows no D exponent: 1D2 becomes 1E2 and gives 100.
    for (char& c : plain)
        if (c == 'd' || c == 'D') c = 'E';
    const double value = std::strtod(plain.c_str(), nullptr);
    // Huge values are turned away before they are rounded to an int. The bounds are loose, so the
    // rounded value is tested again: 32767.6 passes here, rounds to 32768 and is refused below.
    if (!(value > -32769.0 && value < 32768.0)) return {NumberEntry::Status::overflow, 0};
    const int rounded = round_half_even(value);
    if (rounded < -32768 || rounded > 32767) return {NumberEntry::Status::overflow, 0};
    return {NumberEntry::Status::accepted, static_cast<std::int16_t>(rounded)};
}

// The prompt is taken by value because the coroutine shows it again after waiting; a reference
// could outlive the caller's string.
Task<std::optional<std::string>> input_line(Machine& machine, std::string prompt) {
    for (;;) {
        show_prompt(machine.display, prompt);
        const std::optional<std::string> typed = co_await read_edited_line(machine);
        if (!typed) co_return std::nullopt;
        if (auto accepted = accept_line(*typed)) co_return accepted;
        redo_from_start(machine.display);
    }
}

Task<std::optional<std::int16_t>> input_number(Machine& machine, std::string prompt) {
    for (;;) {
        show_prompt(machine.display, prompt);
        const std::optional<std::string> typed = co_await read_edited_line(machine);
        if (!typed) co_return std::nullopt;
        const NumberEntry entry = accept_number(*typed);
        if (entry.status == NumberEntry::Status::accepted) co_return entry.value;
        // An overflow gets this line in addition to the common message; a malformed number gets
        // the common one alone.
        if (entry.status == NumberEntry::Status::overflow) machine.display.print_text("Overflow", LineEnd::newline);
        redo_from_start(machine.display);
    }
}

} // namespace ravelpix

/*
 * Reads program text back into a picture, line by line and in a fixed order: the program's
 * statements, the size line, the DATA lines of pixels and then nothing but blank lines. The first
 * line that does not fit ends the reading with its number and what was expected. Text in memory
 * and files go through the same read_lines, which differs only in where its lines come from.
 */
#include "formats/image_program_reader.hpp"

#include "formats/image_program.hpp"

#include <cctype>
#include <cstring>
#include <optional>

#include "platform/printable_text.hpp"
#include "platform/text_lines.hpp"

namespace ravelpix {

namespace {

// Divides rounding up. With 100 digits a line, for instance, 40401 pixels would need 405 lines,
// the last with a single digit.
constexpr int data_lines =
    (image_size * image_size + static_cast<int>(digits_per_data_line) - 1) / static_cast<int>(digits_per_data_line);
constexpr int last_line_digits = image_size * image_size - (data_lines - 1) * static_cast<int>(digits_per_data_line);

// Longer than any line an image program needs; a longer line is kept only in part.
constexpr std::size_t kept_line_length = 64 * 1024;

std::string_view trimmed(std::string_view text) {
    // The result is a view into the text given, so it lasts no longer than that text.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && same_ignoring_case(text.substr(0, prefix.size()), prefix);
}

bool is_comment(std::string_view statement) {
    // An empty statement counts as a comment, so blank lines pass too. REM has to stand alone or
    // be followed by a space: "remark" is no comment.
    return statement.empty() || statement.front() == '\'' || same_ignoring_case(statement, "rem") ||
           starts_ignoring_case(statement, "rem ");
}

// "xpos=10", "ypos = -3", or several joined by colons.
bool is_placement(std::string_view statement) {
    // Each round takes the part before the next colon. "xpos=10:ypos=-3" passes in two rounds; a
    // colon at the very end is allowed, but an empty part between two colons is not.
    while (!statement.empty()) {
        const auto colon = statement.find(':');
        std::string_view part = trimmed(statement.substr(0, colon));
        if (!(starts_ignoring_case(part, "xpos") || starts_ignoring_case(part, "ypos"))) return false;
        // Both names have four letters. What follows has to be the equals sign, which refuses a
        // longer name such as "xposition".
        part = trimmed(part.substr(4));
        if (part.empty() || part.front() != '=') return false;
        part = trimmed(part.substr(1));
        if (!part.empty() && (part.front() == '-' || part.front() == '+')) part.remove_prefix(1);
        // Refuses a sign with no digits after it.
        if (part.empty()) return false;
        // The digits are only looked at and never turned into a number, so their length does not
        // matter.
        for (const char c : part)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        if (colon == std::string_view::npos) break;
        statement = statement.substr(colon + 1);
    }
    return true;
}

std::string quoted(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string result = "'";
    // Cut before it is made printable, so a very long line costs no more than a short one.
    result += printable(text.substr(0, shown));
    if (text.size() > shown) result += "...";
    return result + "'";
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Callers test for -1 before they store a value as a pixel.
    return -1;
}

// "DATA 200, 200", however it is spaced or cased.
bool is_size_line(std::string_view text) {
    if (!starts_ignoring_case(text, "data")) return false;
    std::string_view rest = trimmed(text.substr(4));
    const auto comma = rest.find(',');
    // The numbers are compared as text, so "0200" is refused. No space is needed after DATA here,
    // unlike in the lines of pixels.
    return comma != std::string_view::npos && trimmed(rest.substr(0, comma)) == "200" &&
           trimmed(rest.substr(comma + 1)) == "200";
}

// The part of a line that the reader looks at, and whether that is all of it: a line cut
// short is a comment when it starts as one, and too long to be anything else.
bool is_comment_line(const TextLine& line, std::string_view statement) {
    if (!line.cut) return is_comment(statement);
    // The end of a cut line is unknown, so one that has only blanks so far is not taken as empty.
    return !statement.empty() && (statement.front() == '\'' || starts_ignoring_case(statement, "rem "));
}

std::variant<Picture, ReadError> read_lines(TextLines& lines) {
    TextLine line;
    bool have = lines.next(line);
    // Refills line, so a view taken from its text must not be used after this.
    const auto advance = [&] { have = lines.next(line); };
    // Why the text stopped before its end, if it did.
    const auto stopped = [&]() -> std::optional<ReadError> {
        // Asked whenever the lines run out, so that a failed read or the size limit is not
        // reported as a file that merely ends early.
        if (lines.too_long()) return ReadError{0, "too long for an image program"};
        if (lines.error()) return ReadError{0, std::strerror(lines.error())};
        return std::nullopt;
    };
    // The line after the last one read, where the missing text should have stood.
    const auto end_line = [&] { return lines.count() + 1; };
    const auto overlong = [&] {
        return ReadError{line.number, "the line is longer than " + std::to_string(kept_line_length) + " characters"};
    };

    // The program part: each statement in its turn, comments and placements anywhere.
    std::size_t expected = 0;
    // expected moves on only when its statement is found, so comments and placements can stand
    // before any statement, in any number.
    while (expected < std::size(program_lines)) {
        if (!have)
            return stopped().value_or(
                ReadError{end_line(), "the file ends; expected " + quoted(program_lines[expected])});
        const std::string_view statement = trimmed(line.text);
        // A cut line cannot pass as a placement, because its unread end might hold anything.
        if (is_comment_line(line, statement) || (!line.cut && is_placement(statement))) {
            advance();
            continue;
        }
        if (line.cut) return overlong();
        // Letter case and the space around a statement are free; the spacing inside it has to
        // match.
        if (!same_ignoring_case(statement, trimmed(program_lines[expected]))) {
            const bool label = program_lines[expected] == "image:";
            return ReadError{line.number, std::string("expected ") + (label ? "the label " : "") +
                                              quoted(trimmed(program_lines[expected])) + ", found " +
                                              quoted(statement)};
        }
        ++expected;
        advance();
    }
    // From here on comments and placements are no longer passed over, only blank lines, and
    // between the lines of pixels not even those.
    while (have && !line.cut && trimmed(line.text).empty())
        advance();
    if (!have)
        return stopped().value_or(ReadError{end_line(), "expected the size line 'DATA 200, 200', but the file ends"});
    if (line.cut) return overlong();
    if (!is_size_line(trimmed(line.text)))
        return ReadError{line.number, "expected the size line 'DATA 200, 200', found " + quoted(trimmed(line.text))};
    advance();

    Picture picture;
    int pixel = 0;
    for (int data = 0; data < data_lines; ++data, advance()) {
        const int wanted = data + 1 < data_lines ? static_cast<int>(digits_per_data_line) : last_line_digits;
        if (!have)
            return stopped().value_or(ReadError{end_line(), "the file ends; expected " +
                                                                std::to_string(data_lines - data) +
                                                                " more DATA line(s) of pixels"});
        if (line.cut) return overlong();
        const std::string_view text = trimmed(line.text);
        // A bare DATA passes this test and is then refused for having no digits.
        if (!starts_ignoring_case(text, "data ") && !same_ignoring_case(text, "data"))
            return ReadError{line.number, "expected a DATA line of pixels, found " + quoted(text)};
        const std::string_view digits = trimmed(text.substr(4));
        // Checked before the count, so a stray character is named instead of a wrong length being
        // reported.
        for (std::size_t i = 0; i < digits.size(); ++i)
            if (hex_value(digits[i]) < 0)
                return ReadError{line.number, "'" + printable(digits.substr(i, 1)) + "' is not a hexadecimal digit"};
        if (static_cast<int>(digits.size()) != wanted)
            return ReadError{line.number,
                             "expected " + std::to_string(wanted) + " digits, found " + std::to_string(digits.size())};
        for (const char digit : digits) {
            // Runs down the columns as the writer does: pixel 200 is the bottom of column 0, pixel
            // 201 the top of column 1 and pixel 40400 the bottom right corner. The count checked
            // above keeps the index inside the picture.
            picture.at(pixel / image_size, pixel % image_size) = static_cast<std::uint8_t>(hex_value(digit));
            ++pixel;
        }
    }
    for (; have; advance()) {
        const std::string_view text = trimmed(line.text);
        if (!text.empty())
            return ReadError{line.number,
                             "expected the end of the file after the last DATA line, found " + quoted(text)};
        // A line of blanks that was cut may go on with something else, so it is refused.
        if (line.cut) return overlong();
    }
    // The loop above also ends on a failed read or at the size limit; without this such a file
    // would pass as complete.
    if (const auto error = stopped()) return *error;
    return picture;
}

} // namespace

std::variant<Picture, ReadError> read_image_program(std::string_view text) {
    TextLines lines(text, kept_line_length, max_image_program_size);
    return read_lines(lines);
}

std::variant<Picture, ReadError> read_image_program(RegularFile& file) {
    // Refuses by the file's size before any line is read; the same limit goes to TextLines for the
    // reading itself.
    if (file.size() > max_image_program_size) return ReadError{0, "too long for an image program"};
    TextLines lines(file, kept_line_length, max_image_program_size);
    return read_lines(lines);
}

std::string describe(const ReadError& error) {
    return error.line > 0 ? "line " + std::to_string(error.line) + ": " + error.message : error.message;
}

} // namespace ravelpix

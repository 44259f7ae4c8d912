#include "formats/image_program_reader.hpp"

#include "formats/image_program.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace ravelpix {

namespace {

constexpr int data_lines =
    (image_size * image_size + static_cast<int>(digits_per_data_line) - 1) / static_cast<int>(digits_per_data_line);
constexpr int last_line_digits = image_size * image_size - (data_lines - 1) * static_cast<int>(digits_per_data_line);

struct Line {
    int number;
    std::string_view text;
};

std::vector<Line> lines_of(std::string_view text) {
    std::vector<Line> lines;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({++number, line});
        start = end + 1;
    }
    return lines;
}

std::string_view trimmed(std::string_view text) {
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
    return statement.empty() || statement.front() == '\'' || same_ignoring_case(statement, "rem") ||
           starts_ignoring_case(statement, "rem ");
}

// "xpos=10", "ypos = -3", or several joined by colons.
bool is_placement(std::string_view statement) {
    while (!statement.empty()) {
        const auto colon = statement.find(':');
        std::string_view part = trimmed(statement.substr(0, colon));
        if (!(starts_ignoring_case(part, "xpos") || starts_ignoring_case(part, "ypos"))) return false;
        part = trimmed(part.substr(4));
        if (part.empty() || part.front() != '=') return false;
        part = trimmed(part.substr(1));
        if (!part.empty() && (part.front() == '-' || part.front() == '+')) part.remove_prefix(1);
        if (part.empty()) return false;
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
    result += text.substr(0, shown);
    if (text.size() > shown) result += "...";
    return result + "'";
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "DATA 200, 200", however it is spaced or cased.
bool is_size_line(std::string_view text) {
    if (!starts_ignoring_case(text, "data")) return false;
    std::string_view rest = trimmed(text.substr(4));
    const auto comma = rest.find(',');
    return comma != std::string_view::npos && trimmed(rest.substr(0, comma)) == "200" &&
           trimmed(rest.substr(comma + 1)) == "200";
}

} // namespace

std::variant<Picture, ReadError> read_image_program(std::string_view text) {
    const std::vector<Line> lines = lines_of(text);
    std::size_t index = 0;
    const int end_line = lines.empty() ? 1 : lines.back().number + 1;
    auto line_number = [&] { return index < lines.size() ? lines[index].number : end_line; };

    // The program part: each statement in its turn, comments and placements anywhere.
    std::size_t expected = 0;
    while (expected < std::size(program_lines)) {
        if (index >= lines.size())
            return ReadError{end_line, "the file ends; expected " + quoted(program_lines[expected])};
        const std::string_view statement = trimmed(lines[index].text);
        if (is_comment(statement) || is_placement(statement)) {
            ++index;
            continue;
        }
        if (!same_ignoring_case(statement, trimmed(program_lines[expected]))) {
            const bool label = program_lines[expected] == "image:";
            return ReadError{line_number(), std::string("expected ") + (label ? "the label " : "") +
                                                quoted(trimmed(program_lines[expected])) + ", found " +
                                                quoted(statement)};
        }
        ++expected;
        ++index;
    }
    while (index < lines.size() && trimmed(lines[index].text).empty())
        ++index;
    if (index >= lines.size() || !is_size_line(trimmed(lines[index].text)))
        return ReadError{line_number(), "expected the size line 'DATA 200, 200'" +
                                            (index < lines.size() ? ", found " + quoted(trimmed(lines[index].text))
                                                                  : std::string(", but the file ends"))};
    ++index;

    Picture picture;
    int pixel = 0;
    for (int data = 0; data < data_lines; ++data, ++index) {
        const int wanted = data + 1 < data_lines ? static_cast<int>(digits_per_data_line) : last_line_digits;
        if (index >= lines.size())
            return ReadError{end_line, "the file ends; expected " + std::to_string(data_lines - data) +
                                           " more DATA line(s) of pixels"};
        const std::string_view line = trimmed(lines[index].text);
        if (!starts_ignoring_case(line, "data ") && !same_ignoring_case(line, "data"))
            return ReadError{line_number(), "expected a DATA line of pixels, found " + quoted(line)};
        const std::string_view digits = trimmed(line.substr(4));
        for (std::size_t i = 0; i < digits.size(); ++i)
            if (hex_value(digits[i]) < 0)
                return ReadError{line_number(), "'" + std::string(1, digits[i]) + "' is not a hexadecimal digit"};
        if (static_cast<int>(digits.size()) != wanted)
            return ReadError{line_number(),
                             "expected " + std::to_string(wanted) + " digits, found " + std::to_string(digits.size())};
        for (const char digit : digits) {
            picture.at(pixel / image_size, pixel % image_size) = static_cast<std::uint8_t>(hex_value(digit));
            ++pixel;
        }
    }
    for (; index < lines.size(); ++index)
        if (!trimmed(lines[index].text).empty())
            return ReadError{line_number(), "expected the end of the file after the last DATA line, found " +
                                                quoted(trimmed(lines[index].text))};
    return picture;
}

std::variant<Picture, ReadError> read_image_program(RegularFile& file) {
    const ReadError too_long{0, "too long for an image program"};
    if (file.size() > max_image_program_size) return too_long;
    std::string text;
    std::array<char, 8192> chunk;
    ssize_t got = 0;
    while ((got = file.read(chunk.data(), chunk.size())) > 0 && text.size() <= max_image_program_size)
        text.append(chunk.data(), static_cast<std::size_t>(got));
    if (got < 0) return ReadError{0, std::strerror(errno)};
    if (text.size() > max_image_program_size) return too_long;
    return read_image_program(text);
}

std::string describe(const ReadError& error) {
    return error.line > 0 ? "line " + std::to_string(error.line) + ": " + error.message : error.message;
}

} // namespace ravelpix

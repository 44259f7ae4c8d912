/*
 * Turns script text into commands, and values back into script words. A line is split into words,
 * the first of which picks the command; LineParser then reads the arguments from the words, or
 * from the raw text where blanks and quotes count. An error takes the place of the line's command,
 * and parse_script gives up at the first one. The writers at the end use the notation that the
 * parser's readers for quoted strings, pictures and keys take in.
 */
#include "script/script.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/key_codes.hpp"
#include "platform/latin1.hpp"
#include "platform/printable_text.hpp"

namespace ravelpix {

namespace {

std::string_view trimmed_end(std::string_view text) {
    const auto last = text.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// The words are views into text, so they last only as long as it does. A # ends the list only
// where a word would begin: "shot a #b" gives two words, shot and a, while "shot a#b" gives shot
// and a#b.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size() || text[i] == '#') break;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        words.push_back(text.substr(start, i - start));
    }
    return words;
}

// A word of a line as a message quotes it: at most its first 80 characters, so that a message
// about a long line is still one line.
std::string quote(std::string_view word) {
    constexpr std::size_t most = 80;
    std::size_t end = 0;
    // One turn takes a byte and the UTF-8 continuation bytes (10xxxxxx) after it, so an é of two
    // bytes counts once and the cut never falls in the middle of it.
    for (std::size_t characters = 0; end < word.size() && characters < most; ++characters)
        do
            ++end;
        while (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80);
    return "'" + std::string(word.substr(0, end)) + (end < word.size() ? "...'" : "'");
}

// One line's command. The first thing found wrong is kept as the line's error, and whatever is
// made after it is thrown away; a part that cannot go on without what was wrong stops there.
class LineParser {
  public:
    // Only a view is kept, so the line must outlive the parser. text has to begin with the verb
    // itself, because parse finds the raw arguments by skipping the verb's length.
    LineParser(int line, std::string_view text) : m_line(line), m_text(text) {}

    const std::optional<ScriptError>& error() const { return m_error; }

    void fail(const std::string& reason) {
        if (!m_error) m_error = ScriptError{m_line, printable(reason)};
    }

    // Both checks on from_chars are needed: a value too large for an int sets error, while "12x"
    // parses as 12 and shows only in end, which stops at the x. A value comes back even after a
    // failure (0 when nothing could be read), so it means something only while error() is empty.
    int number(std::string_view word, int low, int high, std::string_view what) {
        int value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc{} || end != word.data() + word.size() || value < low || value > high)
            fail(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not " + quote(word));
        return value;
    }

    std::uint16_t button(const std::vector<std::string_view>& words) {
        // words[0] is the verb, so a size of 1 means that no button was named, and left is taken.
        if (words.size() == 1 || words[1] == "left") return left_button_bit;
        if (words[1] == "right") return right_button_bit;
        if (words[1] == "middle") return middle_button_bit;
        fail("unknown button " + quote(words[1]) + " (left, right or middle)");
        return 0;
    }

    // Tries whole words first, then chords, then a single character. The close_request returned
    // after a failure only fills the place, since the command is dropped.
    Key key(std::string_view word) {
        if (word == "close") return close_request;
        for (const NamedKey& named : named_keys)
            if (named.word == word) return named.key;
        // ctrl+LETTER and ctrl+shift+LETTER.
        for (const std::string_view prefix : {std::string_view("ctrl+shift+"), std::string_view("ctrl+")})
            if (word.starts_with(prefix) && word.size() == prefix.size() + 1) {
                const char letter = word.back();
                // "ctrl+" is 5 characters long and "ctrl+shift+" 11, so the comparison is true for
                // the shifted chord alone.
                const std::optional<Key> chord = control_chord(letter, prefix.size() > 5);
                // A capital is refused whatever control_chord makes of it, as shift is spelled in
                // the prefix: ctrl+shift+z, not ctrl+Z.
                if (chord && letter >= 'a') return *chord;
                fail(quote(word) + " needs a letter from a to z");
                return close_request;
            }
        // The length is tested after the conversion, so é, two bytes in the script, still counts
        // as one character.
        if (const auto character = latin1_from_utf8(word); character && character->size() == 1)
            return character_key((*character)[0]);
        fail("unknown key " + quote(word));
        return close_request;
    }

    // The length is checked first, which keeps the fixed positions below inside the word. 01:02:03
    // becomes 1 * 3600 + 2 * 60 + 3 = 3723, and the highest result is 86399, for 23:59:59.
    int clock(std::string_view word) {
        if (word.size() != 8 || word[2] != ':' || word[5] != ':') {
            fail("clock takes HH:MM:SS");
            return 0;
        }
        return number(word.substr(0, 2), 0, 23, "the hour") * 3600 +
               number(word.substr(3, 2), 0, 59, "the minutes") * 60 + number(word.substr(6, 2), 0, 59, "the seconds");
    }

    // A quoted string at the start of rest; rest then holds what follows it.
    std::string quoted_text(std::string_view& rest) {
        // When rest holds only blanks the search gives npos; min turns that into the whole length,
        // so rest becomes empty and the check below reports it.
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        if (rest.empty() || rest.front() != '"') {
            fail("a quoted name was expected");
            return {};
        }
        std::string text;
        std::size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            if (rest[i] != '\\') {
                text += rest[i];
                continue;
            }
            // A backslash at the very end leaves i at the size of rest, so the check after the
            // loop reports a string that does not end.
            if (++i >= rest.size()) break;
            if (rest[i] == 'x' && i + 2 < rest.size()) {
                unsigned value = 0;
                const auto [end, error] = std::from_chars(rest.data() + i + 1, rest.data() + i + 3, value, 16);
                // Checking end as well insists on two digits: for \x4g from_chars succeeds with 4
                // but stops one character early.
                if (error != std::errc{} || end != rest.data() + i + 3) {
                    fail("a bad \\x escape");
                    return {};
                }
                text += static_cast<char>(value);
                // i stands on the x; two steps bring it to the last digit, and the loop's own ++i
                // moves past that. For \xe9 the byte added is 233.
                i += 2;
            } else {
                text += rest[i];
            }
        }
        if (i >= rest.size()) {
            fail("a quoted name does not end");
            return {};
        }
        // i is at the closing quote here, so the caller goes on right behind it. The dropped
        // command relies on this to read a second string or a picture from the same rest.
        rest.remove_prefix(i + 1);
        return text;
    }

    // Undoes picture_text: a letter gives the colour, a to p for 0 to 15, and the digits after it
    // say how many pixels get it. "a3b" fills three pixels with 0 and one with 1. The runs must
    // add up to exactly 201 x 201 = 40401 pixels.
    Picture picture(std::string_view text) {
        text = text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
        text = trimmed_end(text);
        Picture picture;
        std::size_t filled = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            const char letter = text[i++];
            if (letter < 'a' || letter > 'p') {
                fail("a picture holds letters from a to p");
                return picture;
            }
            // Stays 1 for a letter with no digits after it.
            std::size_t length = 1;
            const std::size_t digits = i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                ++i;
            if (i > digits) std::from_chars(text.data() + digits, text.data() + i, length);
            // Comparing with the room left, not adding length to filled, means that a huge length
            // cannot wrap around and pass. filled never exceeds the size, so the subtraction
            // cannot wrap either.
            if (length == 0 || length > picture.pixels.size() - filled) {
                fail("a picture holds 201 x 201 pixels");
                return picture;
            }
            std::fill_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(filled), length,
                        static_cast<std::uint8_t>(letter - 'a'));
            filled += length;
        }
        if (filled != picture.pixels.size()) fail("a picture holds 201 x 201 pixels");
        return picture;
    }

    // words must not be empty: words[0] is read at once, and arity subtracts 1 from the size.
    // parse_script_line returns early for a line without words.
    ScriptCommand parse(const std::vector<std::string_view>& words) {
        using K = ScriptCommand::Kind;
        const std::string_view verb = words[0];
        ScriptCommand command;
        command.kind = K::close;
        command.line = m_line;
        auto arity = [&](std::size_t low, std::size_t high) {
            const bool fits = words.size() - 1 >= low && words.size() - 1 <= high;
            if (!fits)
                fail(quote(verb) + " takes " +
                     (low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high)) +
                     " argument(s)");
            return fits;
        };
        if (verb == "move") {
            if (!arity(2, 2)) return command;
            command.kind = K::move;
            command.x = number(words[1], 0, 639, "X");
            command.y = number(words[2], 0, 479, "Y");
        } else if (verb == "down" || verb == "up") {
            if (!arity(0, 1)) return command;
            command.kind = verb == "down" ? K::down : K::up;
            command.button = button(words);
        } else if (verb == "pass") {
            if (!arity(0, 1)) return command;
            command.kind = K::pass;
            command.count = words.size() == 1 ? 1 : number(words[1], 1, 100000000, "the number of passes");
        } else if (verb == "idle") {
            if (!arity(2, 2)) return command;
            command.kind = K::idle;
            command.count = number(words[1], 1, 100000000, "the number of seconds");
            // Zero is allowed here, unlike for the seconds: the clock then moves on without
            // granting a pass.
            command.each = number(words[2], 0, 100000000, "the passes in each second");
        } else if (verb == "key") {
            if (words.size() < 2) fail("'key' needs at least one key");
            command.kind = K::key;
            for (std::size_t i = 1; i < words.size(); ++i)
                command.keys.push_back(key(words[i]));
        } else if (verb == "type") {
            command.kind = K::type;
            // m_text starts with the verb, so start is 4, and one separating character is skipped.
            // Further blanks are typed, as is a #, because words is not used: "type  a" types a
            // blank and an a.
            const std::size_t start = m_text.find("type") + 4;
            const std::string_view rest = start < m_text.size() ? m_text.substr(start + 1) : std::string_view{};
            const std::optional<std::string> text = latin1_from_utf8(rest);
            if (!text) {
                fail("'type' takes UTF-8 text of Latin-1 characters only");
                return command;
            }
            for (const char c : *text)
                command.keys.push_back(character_key(c));
        } else if (verb == "clock") {
            if (!arity(1, 1)) return command;
            command.kind = K::clock;
            command.count = clock(words[1]);
        } else if (verb == "shot") {
            if (!arity(1, 1)) return command;
            command.kind = K::shot;
            command.text = std::string(words[1]);
        } else if (verb == "drop") {
            // The file is the rest of the line, so a name may hold blanks.
            command.kind = K::drop;
            // Taken from the raw line as for type, so a # stays part of the name, but blanks at
            // the end are cut off.
            const std::size_t start = m_text.find("drop") + 4;
            command.text = start < m_text.size() ? std::string(trimmed_end(m_text.substr(start + 1))) : std::string();
            if (command.text.empty()) fail("'drop' takes a file");
        } else if (verb == "droptext") {
            // Something dropped that is no local file: what it was does not matter.
            command.kind = K::droptext;
        } else if (verb == "opened" || verb == "dropped") {
            // dropped "NAME" PICTURE, or dropped "NAME" "WHY" for a file that could not be read.
            command.kind = verb == "opened" ? K::opened : K::dropped;
            std::string_view rest = m_text.substr(verb.size());
            OpenedPicture opened;
            opened.name = quoted_text(rest);
            // Picture text has only letters and digits, so another quote in rest can only begin
            // the reason why the file could not be read.
            if (rest.find('"') != std::string_view::npos)
                opened.error = quoted_text(rest);
            else
                opened.picture = picture(rest);
            // Held through a shared pointer, so copying the command does not copy the pixels.
            command.picture = std::make_shared<const OpenedPicture>(std::move(opened));
        } else if (verb == "recording") {
            if (!arity(2, 2)) return command;
            command.kind = K::recording;
            // The range goes far beyond recording_format so that a newer recording reaches the
            // check below and gets its own message.
            command.count = number(words[1], 1, 1000000, "the recording format");
            if (command.count > recording_format)
                fail("a recording of format " + std::to_string(command.count) + ", newer than this ravelpix reads (" +
                     std::to_string(recording_format) + "): replay it with a newer ravelpix");
            command.each = number(words[2], 0, 1000000, "the pass rate");
        } else if (verb == "digest") {
            // The SHA-256 of the canvas the run left and of the list of the files it saved.
            if (!arity(2, 2)) return command;
            command.kind = K::digest;
            // Together with the single blank put between them below, this gives the layout that
            // RunDigest::differs cuts at fixed positions. Capital hex digits are refused because
            // sums are compared as text.
            for (std::size_t i = 1; i <= 2; ++i)
                if (words[i].size() != 64 || words[i].find_first_not_of("0123456789abcdef") != std::string_view::npos)
                    fail("a digest is two SHA-256 sums of 64 hex digits");
            command.text = std::string(words[1]) + " " + std::string(words[2]);
        } else if (verb == "notice") {
            // notice "LINE": a line in the prompt box, the start's (before the first pass, shown
            // from the start) or one the host told in the pass that follows it.
            command.kind = K::notice;
            std::string_view rest = m_text.substr(verb.size());
            command.text = quoted_text(rest);
            // Only blanks may follow the closing quote; even a comment there is an error.
            if (!trimmed_end(rest).empty()) fail("'notice' takes one quoted line");
        } else if (verb == "close") {
            if (!arity(0, 0)) return command;
            command.kind = K::close;
        } else {
            fail("unknown command " + quote(verb));
        }
        return command;
    }

  private:
    int m_line;
    std::string_view m_text;
    std::optional<ScriptError> m_error;
};

} // namespace

std::string describe(const ScriptError& error) {
    return error.line > 0 ? "line " + std::to_string(error.line) + ": " + error.reason : error.reason;
}

ScriptLine parse_script_line(const TextLine& line) {
    const std::vector<std::string_view> words = words_of(line.text);
    const bool blank_so_far = line.text.find_first_not_of(" \t") == std::string::npos;
    // A cut line without words may still be a comment, which is skipped at any length. If only
    // blanks were seen before the cut, a command could follow them, so that line goes on to the
    // error below.
    if (words.empty() && !(line.cut && blank_so_far)) return {};
    if (line.cut)
        return {std::nullopt,
                ScriptError{line.number, "the line is longer than " + std::to_string(max_script_line) + " characters"}};
    // The text of 'type' is the rest of the line, taken literally.
    const std::string_view text = line.text;
    // At least one word was found, so the search cannot give npos.
    LineParser parser(line.number, text.substr(text.find_first_not_of(" \t")));
    ScriptCommand command = parser.parse(words);
    if (parser.error()) return {std::nullopt, parser.error()};
    return {std::move(command), std::nullopt};
}

std::variant<std::vector<ScriptCommand>, ScriptError> parse_script(std::string_view text) {
    std::vector<ScriptCommand> commands;
    TextLines lines(text, max_script_line);
    TextLine line;
    while (lines.next(line)) {
        ScriptLine parsed = parse_script_line(line);
        if (parsed.error) return std::move(*parsed.error);
        // Blank lines and comments have neither an error nor a command, and add nothing.
        if (parsed.command) commands.push_back(std::move(*parsed.command));
    }
    return commands;
}

std::string quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        // char may be signed; without the cast a byte such as 0xe9 could be negative and the shift
        // below would index outside hex.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            // Two digits are written each time, so a digit that follows in the text is not read as
            // part of the escape. A line feed becomes \x0a, which keeps the string on one line.
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + '"';
}

// A run may go on past the end of a row, since the pixels are taken as one sequence. Pixels 0 0 0
// 1 give "a3b", the length being left out for a run of one.
std::string picture_text(const Picture& picture) {
    std::string text;
    const auto& pixels = picture.pixels;
    for (std::size_t i = 0; i < pixels.size();) {
        std::size_t run = 1;
        while (i + run < pixels.size() && pixels[i + run] == pixels[i])
            ++run;
        text += static_cast<char>('a' + pixels[i]);
        if (run > 1) text += std::to_string(run);
        i += run;
    }
    return text;
}

std::string key_word(const Key& key) {
    if (key.closes()) return "close";
    if (key.kind == Key::Kind::control) {
        const char letter = key.character();
        // A control key whose character is a capital is the shifted chord: Z is written
        // ctrl+shift+z, the lower-case form that LineParser::key insists on.
        if (letter >= 'A' && letter <= 'Z') return std::string("ctrl+shift+") + static_cast<char>(letter - 'A' + 'a');
        return std::string("ctrl+") + letter;
    }
    // Names are looked up before the plain character is used, because a blank or a # standing for
    // itself would be lost when words_of splits the line.
    for (const NamedKey& named : named_keys)
        if (named.key == key) return std::string(named.word);
    if (key.kind == Key::Kind::extended) return "f1";
    return utf8_from_latin1(std::string(1, key.character()));
}

} // namespace ravelpix

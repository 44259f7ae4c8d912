/*
 * Bytes are taken from the front: each step copies one whole valid UTF-8 character or escapes a
 * single byte, so after a broken sequence decoding is tried again at the very next byte.
 */
#include "platform/printable_text.hpp"

namespace ravelpix {

namespace {

// The length of the UTF-8 sequence of a printable character at the start of text, or 0.
std::size_t printable_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The text must not be empty; the loop in printable sees to that.
    const unsigned char first = byte(0);
    if (first >= 0x20 && first < 0x7f) return 1;
    std::size_t length = 0;
    char32_t code = 0;
    if (first >= 0xc2 && first <= 0xdf) {
        length = 2;
        code = first & 0x1fu;
    } else if (first >= 0xe0 && first <= 0xef) {
        length = 3;
        code = first & 0x0fu;
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4;
        code = first & 0x07u;
    } else {
        return 0;
    }
    // Checked before the loop below, which would otherwise read past the end of a cut-off
    // sequence.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0u) != 0x80u) return 0;
        code = code << 6 | (byte(i) & 0x3fu);
    }
    // The smallest code that needs each length, indexed by length. E0 80 AF decodes to 0x2f, below
    // 0x800, so this overlong slash is refused.
    const char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < lowest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    if (code <= 0x9f) return 0; // the second set of control characters
    return length;
}

} // namespace

std::string printable(std::string_view bytes) {
    constexpr char digits[] = "0123456789abcdef";
    std::string result;
    result.reserve(bytes.size());
    while (!bytes.empty()) {
        if (const std::size_t length = printable_sequence(bytes)) {
            result += bytes.substr(0, length);
            bytes.remove_prefix(length);
            continue;
        }
        // Unsigned, since a negative char would index outside digits. C2 9B, a control character,
        // comes out as \xc2\x9b in two rounds.
        const auto byte = static_cast<unsigned char>(bytes.front());
        result += "\\x";
        result += digits[byte >> 4];
        result += digits[byte & 0xf];
        bytes.remove_prefix(1);
    }
    return result;
}

} // namespace ravelpix

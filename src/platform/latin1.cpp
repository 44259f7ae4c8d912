/*
 * Converts text between Latin-1 and UTF-8, byte by byte one way and through a strict decoder the
 * other. The decoder reports a length even for malformed bytes, so a caller can step past them;
 * the conversion to Latin-1 gives up at the first such place instead.
 */
#include "platform/latin1.hpp"

namespace ravelpix {

std::string utf8_from_latin1(std::string_view latin1) {
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            utf8 += c;
        } else {
            // Codes from 0x80 up take two bytes: 0xE9 becomes 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | code >> 6);
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

Utf8Character next_utf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read without a bounds check, so at must be less than text.size().
    const unsigned lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0; // the smallest code this length may carry: below it the form is overlong
    // 0xC0 and 0xC1 could only begin overlong forms; they, stray continuation bytes and leads from
    // 0xF5 up leave length at 0.
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, code = lead & 0x07, least = 0x10000;
    }
    std::size_t taken = 1;
    while (length != 0 && taken < length && at + taken < text.size() && (byte(at + taken) & 0xC0) == 0x80) {
        code = code << 6 | (byte(at + taken) & 0x3F);
        ++taken;
    }
    // For example, E0 80 AF decodes to 0x2F, below the 0x800 a three-byte form must reach, and is
    // refused.
    if (length == 0 || taken < length || code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
        // Skip the bad lead and what continues it.
        while (at + taken < text.size() && (byte(at + taken) & 0xC0) == 0x80)
            ++taken;
        return {std::nullopt, taken};
    }
    return {code, length};
}

std::optional<std::string> latin1_from_utf8(std::string_view utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Character c = next_utf8(utf8, i);
        if (!c.code || *c.code > 0xFF) return std::nullopt;
        latin1 += static_cast<char>(*c.code);
        i += c.length;
    }
    return latin1;
}

} // namespace ravelpix

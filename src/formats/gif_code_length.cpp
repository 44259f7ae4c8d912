#include "formats/gif_code_length.hpp"

#include "platform/byte_runs.hpp"
#include "platform/fault.hpp"

namespace ravelpix {

// giflib's coder as it counts: the codes it puts out, their widths, its table and when it
// clears it (EGifCompressLine and EGifCompressOutput).
struct GifCodeLength::Coder {
    GifCodeLength& tables;
    const int code_bits;
    const int clear_code = 1 << code_bits;
    long bits = 0;
    int running_code = 0;
    int running_bits = 0;
    int max_code_1 = 0;

    void put(int code) {
        bits += running_bits;
        if (running_code >= max_code_1 && code <= max_code) max_code_1 = 1 << ++running_bits;
    }

    void start() {
        for (int c = 0; c < tables.m_codes_used; ++c)
            tables.m_next[static_cast<std::size_t>(c)].fill(0);
        for (int colour = 0; colour < clear_code; ++colour) {
            tables.m_runs[static_cast<std::size_t>(colour)][1] = static_cast<std::uint16_t>(colour);
            tables.m_run_length[static_cast<std::size_t>(colour)] = 1;
            tables.m_run_of_code[static_cast<std::size_t>(colour)] = 1;
        }
        running_code = clear_code + 2;
        running_bits = code_bits + 1;
        max_code_1 = 1 << running_bits;
        tables.m_codes_used = running_code;
    }

    // The string `code` ends before `colour`: out it goes, and the two make a new string, or
    // the full table is cleared. The new string's code, or -1 after a clear.
    int end_string(int code, int colour) {
        put(code);
        if (running_code >= max_code) {
            put(clear_code);
            start();
            return -1;
        }
        const int added = running_code++;
        tables.m_codes_used = running_code;
        tables.m_next[static_cast<std::size_t>(code)][static_cast<std::size_t>(colour)] =
            static_cast<std::uint16_t>(added);
        tables.m_run_of_code[static_cast<std::size_t>(added)] = 0;
        return added;
    }
};

GifCodeLength::GifCodeLength() : m_next(max_code + 1), m_runs(colours), m_run_of_code(max_code + 1) {
    for (auto& row : m_next)
        row.fill(0);
}

long GifCodeLength::bytes(const std::uint8_t* pixels, std::size_t count, int code_bits, long beyond) {
    // Its tables have a column a colour.
    if (code_bits < 2 || (1 << code_bits) > colours) programming_fault("a GIF code length asked for more than 16 colours");
    Coder coder{*this, code_bits};
    coder.start();
    coder.put(coder.clear_code);
    if (count == 0) return 0;
    const long beyond_bits = beyond < LONG_MAX / 8 ? beyond * 8 : LONG_MAX;
    std::size_t i = 1;
    int string = pixels[0];
    while (i < count) {
        if (coder.bits > beyond_bits) return beyond + 1;
        const std::uint8_t colour = pixels[i];
        // A string of one colour repeated ends in that colour.
        const int run = colour == pixels[i - 1] ? m_run_of_code[static_cast<std::size_t>(string)] : 0;
        if (run == 0 || run > m_run_length[colour] || m_runs[colour][static_cast<std::size_t>(run)] != string) {
            // Not a run of this colour: one pixel further.
            if (const int next = m_next[static_cast<std::size_t>(string)][colour]) {
                string = next;
            } else {
                coder.end_string(string, colour);
                string = colour;
            }
            ++i;
            continue;
        }
        // A run of this colour that goes on: along the strings of its repeats at once.
        std::size_t left = run_length(pixels + i, count - i);
        i += left;
        auto& repeats = m_runs[colour];
        int& longest = m_run_length[colour];
        for (std::size_t length = static_cast<std::size_t>(run);;) {
            if (length + left <= static_cast<std::size_t>(longest)) {
                string = repeats[length + left];
                break;
            }
            left -= static_cast<std::size_t>(longest) - length;
            const int added = coder.end_string(repeats[static_cast<std::size_t>(longest)], colour);
            if (added >= 0) {
                repeats[static_cast<std::size_t>(++longest)] = static_cast<std::uint16_t>(added);
                m_run_of_code[static_cast<std::size_t>(added)] = static_cast<std::uint16_t>(longest);
            }
            length = 1;
            --left;
            if (left == 0) {
                string = colour;
                break;
            }
        }
    }
    coder.put(string);
    coder.put(coder.clear_code + 1);
    return (coder.bits + 7) / 8;
}

} // namespace ravelpix

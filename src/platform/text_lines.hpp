#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/regular_file.hpp"

namespace ravelpix {

// One line of a text: its number (from 1) and what it holds, without its line end. A line
// longer than the reader keeps is cut; the rest of it is read past, not kept. The last line of
// a text that does not end in a line end has none.
struct TextLine {
    int number = 0;
    std::string text;
    bool cut = false;
    bool ended = true; // by a line end
};

// The lines of a file or of a text in memory, read a buffer at a time, so that a text costs
// no more memory than the longest line it keeps. A line ends at "\n", "\r\n" or a lone "\r"
// (every editor's line ends); a byte-order mark before the first line is no part of it.
class TextLines {
  public:
    static constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

    // A file opened at its first byte; reading stops after max_bytes (too_long() then).
    TextLines(RegularFile& file, std::size_t max_kept, std::uint64_t max_bytes = no_limit);
    TextLines(std::string_view text, std::size_t max_kept, std::uint64_t max_bytes = no_limit);

    // The next line into line; false at the end of the text, when it is too long or a read
    // failed.
    bool next(TextLine& line);
    // The number of lines read so far.
    int count() const { return m_count; }
    bool too_long() const { return m_too_long; }
    // The errno of a read that failed, or 0.
    int error() const { return m_error; }

  private:
    bool fill();

    RegularFile* m_file = nullptr;
    std::string_view m_text;
    std::string m_buffer;
    std::size_t m_kept_limit;
    std::uint64_t m_max_bytes;
    std::uint64_t m_bytes = 0;
    const char* m_at = nullptr;
    const char* m_end = nullptr;
    bool m_first = true;
    bool m_after_cr = false;
    bool m_too_long = false;
    int m_error = 0;
    int m_count = 0;
};

} // namespace ravelpix

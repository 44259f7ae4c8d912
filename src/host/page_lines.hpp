#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "script/line_feed.hpp"

namespace ravelpix {

// A recording whose bytes come while it plays, in pieces cut anywhere (a watched session's
// stream, as the page's script fetches it): its lines for the script reader, each as soon as
// its line end has come. A line longer than a script's is cut, as a file's would be.
class PageLines {
  public:
    void append(std::string_view bytes);
    // No more bytes come: a last line without a line end is the cut end of the recording.
    void end();
    LineFeed& feed() { return m_queue; }

  private:
    void put_line(bool ended);

    LineQueue m_queue;
    TextLine m_pending; // the line that has come so far
    bool m_ended = false;
};

} // namespace ravelpix

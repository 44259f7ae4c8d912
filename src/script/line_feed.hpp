#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "platform/text_lines.hpp"

namespace ravelpix {

// Lines that come while a script runs, as a watched session's do: a script reader takes them
// as they come, whoever fetched them.
class LineFeed {
  public:
    enum class Next { line, not_yet, ended, failed };
    virtual ~LineFeed() = default;

    // The next line, without waiting for one.
    virtual Next next(TextLine& line) = 0;
    // Until next() has something new to say.
    virtual void wait() = 0;
    // Whether lines that came are still to be taken.
    virtual bool lines_waiting() = 0;
    // Why the lines stopped short, when they did.
    virtual std::string error() = 0;
};

// Lines handed over from any thread to the one that runs the script.
class LineQueue : public LineFeed {
  public:
    void put(TextLine line);
    // No more lines come after those put.
    void end();
    // None come after those put, because of this ("line N: ...").
    void fail(std::string why);

    Next next(TextLine& line) override;
    void wait() override;
    bool lines_waiting() override;
    std::string error() override;

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TextLine> m_lines;
    bool m_ended = false;
    std::string m_error;
};

} // namespace ravelpix

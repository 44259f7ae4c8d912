#pragma once
#include <optional>
#include <string>

namespace ravelpix {

// One message of a session's stream: a line of the recording, or what an idle line that grew
// in place gained since it was last sent.
struct RecordingMessage {
    std::string id; // "N" for line N of the file; "N/S" for idle line N, S of its seconds sent
    std::string text;
};

// Follows a recording file as the recorder writes it and hands out, in order, what the stream
// does not hold yet. A line is taken once its line end is written. The recorder keeps an idle
// line up to date in place while it is the last line: what it gains is sent as an idle line of
// the seconds added ("idle 2 500", then "idle 3 500" for "idle 5 500", which replays the same),
// and it is done once a line follows it. The ids make each message once in the stream.
class RecordingFollower {
  public:
    explicit RecordingFollower(const std::string& path);
    RecordingFollower(const RecordingFollower&) = delete;
    RecordingFollower& operator=(const RecordingFollower&) = delete;
    ~RecordingFollower();

    // The next message the stream lacks as the file stands now; nothing when it lacks none,
    // or when the file cannot be read (error() then says why).
    std::optional<RecordingMessage> next();
    // The message next() handed out last is in the stream.
    void sent();
    // The stream's last message has this id (empty: the stream is empty); what the file has
    // after it comes next. False when the id is none of this file's.
    bool resume_after(const std::string& id);

    const std::string& error() const { return m_error; }

  private:
    struct Line {
        std::string text;
        bool followed = false; // by more of the file: the recorder no longer changes it
    };
    std::optional<Line> read_line();
    bool go_to_line(long number);

    int m_fd = -1;
    long m_line = 1;          // the line that is next
    long m_offset = 0;        // where it starts
    long m_idle_sent = 0;     // the seconds sent of it, when it is an idle line
    long m_pending_idle = -1; // the seconds sent with the message handed out last
    bool m_pending_done = false;
    long m_pending_length = 0;
    std::string m_error;
};

} // namespace ravelpix

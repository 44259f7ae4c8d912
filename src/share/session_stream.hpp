#pragma once
#include <cstdint>
#include <string>

namespace ravelpix {

// How a shared session stands on the server: a stream of its own that holds the recording
// one line a message (file storage, so a restart loses nothing), and a live subject on which
// the painter repeats each line once the stream holds it, with its place in the stream, so
// that watchers get it at once without asking.
struct SessionStream {
    explicit SessionStream(const std::string& session)
        : stream("RAVELPIX_" + session), lines_subject("ravelpix.line." + session),
          live_subject("ravelpix.live." + session) {}

    std::string stream;
    std::string lines_subject;
    std::string live_subject;
};

// The header of a live message that says which message of the stream it repeats.
inline constexpr const char* stream_sequence_header = "Ravelpix-Sequence";

// What a session's stream keeps: a line is at most a script line, a session at most this big
// and this old.
inline constexpr std::int64_t session_max_bytes = std::int64_t{256} << 20;
inline constexpr std::int64_t session_max_age_ns = std::int64_t{30} * 24 * 3600 * 1000000000;
// Within this the stream refuses a line it already holds (the same message id) again.
inline constexpr std::int64_t duplicate_window_ns = std::int64_t{24} * 3600 * 1000000000;

} // namespace ravelpix

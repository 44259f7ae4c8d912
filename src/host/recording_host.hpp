#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace ravelpix {

// Writes down everything another host gives the program, as it happens, as a script that
// replays the run pass for pass: the pointer as each pass reads it, the clock whenever the
// shown second changes, keys, closes and drops, and runs of passes with nothing new as one
// "pass N". Each line is flushed when it is written, so a crash keeps all but the last passes.
class RecordingHost : public Host {
  public:
    RecordingHost(Host& inner, std::FILE* out);
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    PointerSample read_pointer() override;
    void show_pointer() override { m_inner.show_pointer(); }
    std::optional<HostKey> poll_key() override;
    HostKey wait_key() override;
    int seconds_since_midnight() override;
    std::optional<std::string> poll_drop() override;

    // Writes what the last pass still holds.
    void finish();

  private:
    // What one pass took in. Keys come in two kinds: the one its key poll took before any
    // wait for a key, which must be queued before the pass's pointer read, and the ones waits
    // took (with a poll after them), which must be queued once the read has happened.
    struct Pass {
        bool read = false;
        PointerSample sample;
        std::optional<int> clock;
        std::vector<std::string> drops;
        std::vector<HostKey> keys_before_waits;
        std::vector<HostKey> keys_from_waits;
        bool waited = false;
    };

    void end_pass();
    void write(const std::string& line);
    void write_passes();

    Host& m_inner;
    std::FILE* m_out;
    Pass m_pass;
    PointerSample m_written; // the pointer as the lines so far leave it
    int m_clock_written = -1;
    long m_pending_passes = 0;
};

} // namespace ravelpix

#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.hpp"

namespace ravelpix {

// Writes down what the program takes out of its input, as it takes it, as a script that
// replays the run pass for pass: the pointer as each pass reads it, the clock whenever the
// shown second changes, keys, closes and drops, and runs of passes with nothing new as one
// "pass N". Each line is flushed when it is written, so a crash keeps all but the last passes.
class Recorder : public InputObserver {
  public:
    explicit Recorder(std::FILE* out);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void pointer_read(const PointerSample& sample) override;
    void key_taken(const Key& key, bool waited) override;
    void clock_read(int seconds_since_midnight) override;
    void drop_taken(const std::string& path) override;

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
        std::vector<Key> keys_before_waits;
        std::vector<Key> keys_from_waits;
        bool waited = false;
    };

    void end_pass();
    void write(const std::string& line);
    void write_passes();

    std::FILE* m_out;
    Pass m_pass;
    PointerSample m_written; // the pointer as the lines so far leave it
    int m_clock_written = -1;
    long m_pending_passes = 0;
};

} // namespace ravelpix

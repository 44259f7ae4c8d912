#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/opening.hpp"
#include "platform/input.hpp"

namespace ravelpix {

// Writes down what the program takes out of its input, as it takes it, as a script that
// replays the run pass for pass: the pointer as each pass reads it, the clock whenever the
// shown second changes, keys, closes, the lines the start and the host put in the prompt box,
// and the pictures the run opened and was dropped as they were read, so the replay needs none
// of the files. Runs of passes with nothing new are one "pass N", idle seconds one "idle
// SECONDS PASSES", kept up to date in place in a file that allows it. Each line is flushed
// when it is written, so a crash keeps all but the last passes. A write that fails is said at
// once; the run goes on unrecorded.
class Recorder : public InputObserver {
  public:
    // The recording names its format and the pass rate the run goes at on its first line.
    Recorder(std::FILE* out, std::string name, int pass_rate);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void pointer_read(const PointerSample& sample) override;
    void key_taken(const Key& key, bool waited) override;
    void clock_read(int seconds_since_midnight) override;
    void drop_taken(const Drop& drop) override;
    void notice_taken(const std::string& line) override;

    // The picture the run opened, at its start.
    void opened(const OpenedPicture& opened);
    // The line the start put in the prompt box.
    void notice(const std::string& line);
    // What the program read for the drop it took last.
    void picture_read(const std::string& path, const OpenedPicture& opened);

    // Writes what the last pass still holds, then what the run made (a digest line).
    void finish(const std::string& digest_line);
    // What the recording so far still holds, as lines that would follow what it wrote: with
    // them, it replays up to the program's last pass, and into the question it waits at with
    // the keys it has taken there. The recording goes on as if they had not been asked for.
    std::string held_lines() const;
    // Why the recording is incomplete, once a write has failed.
    const std::optional<std::string>& error() const { return m_error; }

  private:
    // A copy that writes to out (held_lines).
    Recorder(const Recorder& other, std::FILE* out);

    // What one pass took in. Keys come in two kinds: the one its key poll took before any
    // wait for a key, which must be queued before the pass's pointer read, and the ones waits
    // took (with a poll after them), which must be queued once the read has happened.
    struct Pass {
        bool read = false;
        PointerSample sample;
        std::optional<int> clock;
        std::vector<std::string> drops;
        std::vector<std::string> notices;
        std::vector<Key> keys_before_waits;
        std::vector<Key> keys_from_waits;
        bool waited = false;
        // Nothing but its pointer read.
        bool holds_nothing_else() const {
            return !clock && drops.empty() && notices.empty() && keys_before_waits.empty() && keys_from_waits.empty() &&
                   !waited;
        }
    };

    // Idle seconds in a row, each the clock's next second and the same count of passes.
    struct IdleRun {
        long seconds = 0;
        long each = 0;
        int first_clock = 0;
        long offset = -1; // where its line stands in the file, once written there
    };

    void end_pass();
    void write(const std::string& line);
    void write_clock(int seconds);
    void write_passes();
    void write_idle_line();
    void flush_idle();
    void emit(const std::string& line);

    std::FILE* m_out;
    std::string m_name;
    Pass m_pass;
    PointerSample m_written; // the pointer as the lines so far leave it
    int m_clock_written = -1;
    long m_pending_passes = 0;
    std::optional<int> m_held_clock; // the clock's next second, waiting for its passes
    IdleRun m_idle;
    std::optional<std::string> m_error;
};

} // namespace ravelpix

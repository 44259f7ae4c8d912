#include "timelapse/timelapse_command.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "formats/picture_files.hpp"
#include "host/script_host.hpp"
#include "platform/output_file.hpp"
#include "timelapse/timelapse_replay.hpp"

namespace ravelpix {

namespace {

// A line on a terminal that tells how far the replay has come, once it has taken a while.
class Progress {
  public:
    explicit Progress(long total) : m_total(total), m_shown(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() {
        if (m_printed) std::fprintf(stderr, "\r%*s\r", line_width, "");
    }

    void update(long passes) {
        if (!m_shown || passes % check_every != 0 || m_total <= 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_start < quiet_for || now - m_last < std::chrono::milliseconds(200)) return;
        m_last = now;
        m_printed = true;
        std::fprintf(stderr, "\rravelpix: making the time-lapse: %3ld %%", passes * 100 / m_total);
        std::fflush(stderr);
    }

  private:
    static constexpr long check_every = 4096;
    static constexpr int line_width = 60; // wider than the line, to wipe it
    static constexpr auto quiet_for = std::chrono::seconds(2);

    long m_total;
    bool m_shown;
    bool m_printed = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_last{};
};

} // namespace

int run_timelapse(const TimelapseRequest& request, std::optional<OpenedPicture> opened) {
    for (const std::string* input : {&request.script, &request.picture}) {
        if (!input->empty() && same_file(*input, request.output)) {
            std::cerr << "ravelpix: " << request.output << " is the "
                      << (input == &request.script ? "script" : "picture") << "; give the time-lapse another name\n";
            return 1;
        }
    }
    std::optional<ScriptSource> commands = load_script(request.script);
    if (!commands) return 2;
    // Said before the replay, not after it: whether the file can be written at all.
    if (auto error = OutputFile().open_output(request.output)) {
        std::cerr << "ravelpix: cannot write " << request.output << ": " << error->reason << "\n";
        return 1;
    }
    const TimelapseOptions options =
        timelapse_options(*commands, {request.speed, request.canvas_only, request.hold_cs, request.pass_rate});
    if (options.pass_rate == 0) {
        std::cerr << "ravelpix: " << request.script
                  << " was recorded unpaced (pass rate 0): say how fast it went with --pass-rate N\n";
        return 2;
    }
    ReplayedTimelapse replayed;
    {
        Progress progress(commands->granted());
        replayed = replay_timelapse(std::move(*commands), options, std::move(opened),
                                    [&progress](long passes) { progress.update(passes); });
    }
    const int status = script_end_status(request.script, replayed.end);
    // A GIF that could not be built (out of memory) is said after the replay's own word.
    if (replayed.gif_error) {
        std::cerr << "ravelpix: " << request.output << ": " << *replayed.gif_error << "\n";
        return 1;
    }
    const std::string& gif = replayed.gif;
    // A recording cut short still makes its time-lapse up to where it ends, and one that did
    // not replay exactly the film of what its replay showed.
    if (status != 0 && status != 3 && status != not_exact_status) return status;
    {
        OutputFile output;
        std::optional<FileError> error = output.open_output(request.output);
        if (!error) {
            output.write_bytes(gif);
            error = output.close_file();
        }
        if (error) {
            std::cerr << "ravelpix: cannot write " << request.output << ": " << error->reason << "\n";
            return 1;
        }
    }
    return status;
}

} // namespace ravelpix

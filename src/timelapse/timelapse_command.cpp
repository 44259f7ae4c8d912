#include "timelapse/timelapse_command.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "formats/picture_files.hpp"
#include "host/script_host.hpp"
#include "platform/file_calls.hpp"
#include "platform/output_file.hpp"
#include "timelapse/timelapse.hpp"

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
    const long granted = commands->granted();
    TimelapseOptions options;
    options.pass_rate = request.pass_rate.value_or(commands->recorded_pass_rate().value_or(default_pass_rate));
    if (options.pass_rate == 0) {
        std::cerr << "ravelpix: " << request.script
                  << " was recorded unpaced (pass rate 0): say how fast it went with --pass-rate N\n";
        return 2;
    }
    options.speed = request.speed ? *request.speed : default_timelapse_speed(commands->pace(), options.pass_rate);
    options.canvas_only = request.canvas_only;
    options.hold_cs = request.hold_cs;

    // The replay writes nothing: its saves and shots go nowhere.
    ScriptFeed feed(std::move(*commands), ScriptFeed::Shots::skipped);
    DiscardingFileCalls nowhere;
    const std::unique_ptr<Run> run = replay_run(feed, std::move(opened), &nowhere);
    Timelapse timelapse(options);
    std::string gif;
    int status = 0;
    {
        Progress progress(granted);
        const PassWatcher watcher{
            [&](Framebuffer& framebuffer, long passes) {
                timelapse.show(framebuffer, passes, framebuffer.changed_area());
                framebuffer.clear_changed();
                progress.update(passes);
            },
            [&](const Framebuffer&, long passes) { gif = timelapse.finish(passes, run->screen_as_left()); }};
        // A GIF that cannot be built (out of memory) ends the replay where it is: the watcher
        // is called between the program's runs, so only the host's loop is left behind.
        try {
            status = script_end_status(request.script, run_on_script(*run, feed, watcher));
        } catch (const GifError& error) {
            std::cerr << "ravelpix: " << request.output << ": " << error.what() << "\n";
            return 1;
        }
    }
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

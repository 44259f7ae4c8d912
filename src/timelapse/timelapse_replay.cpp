#include "timelapse/timelapse_replay.hpp"

#include <memory>

namespace ravelpix {

TimelapseOptions timelapse_options(const ScriptSource& source, const TimelapseChoice& choice) {
    TimelapseOptions options;
    options.pass_rate = choice.pass_rate.value_or(source.recorded_pass_rate().value_or(default_pass_rate));
    // An unpaced recording (pass rate 0) has no time to scale: it is refused before it is made.
    options.speed = choice.speed ? *choice.speed
                    : options.pass_rate > 0 ? default_timelapse_speed(source.granted(), options.pass_rate)
                                            : 1;
    options.canvas_only = choice.canvas_only;
    return options;
}

ReplayedTimelapse replay_timelapse(ScriptSource source, const TimelapseOptions& options,
                                   std::optional<OpenedPicture> opened, FileCalls* file_calls,
                                   const std::function<void(long passes)>& progress) {
    // A recording carries the picture its run opened; one named on the command line wins.
    if (!opened && source.first_opened()) opened = *source.first_opened();
    const bool digest = source.has_digest();
    ScriptFeed feed(std::move(source));
    const auto run = std::make_unique<Run>(RunSetup{file_calls, std::move(opened), nullptr, feed.reader(), digest});
    if (digest) check_against_digest(feed, *run);
    Timelapse timelapse(options);
    ReplayedTimelapse replayed;
    const PassWatcher watcher{[&](const Framebuffer& framebuffer, long passes) {
                                  timelapse.show(framebuffer, passes);
                                  if (progress) progress(passes);
                              },
                              [&](const Framebuffer&, long passes) { replayed.gif = timelapse.finish(passes); }};
    replayed.end = run_on_script(*run, feed, watcher);
    return replayed;
}

} // namespace ravelpix

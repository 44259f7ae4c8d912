/*
 * Settles the options of a time-lapse and replays a script headless into the bytes of a GIF. The
 * options come first, because the replay takes the script source over. During the run a watcher
 * hands the screens to the Timelapse, and the run's end fills in the GIF.
 */
#include "timelapse/timelapse_replay.hpp"

#include <memory>

#include "platform/file_calls.hpp"

namespace ravelpix {

TimelapseOptions timelapse_options(const ScriptSource& source, const TimelapseChoice& choice) {
    TimelapseOptions options;
    // The caller's choice goes before the recording's rate, and that before the default; a
    // recorded 0 counts as a rate and is kept.
    options.pass_rate = choice.pass_rate.value_or(source.recorded_pass_rate().value_or(default_pass_rate));
    // An unpaced recording (pass rate 0) has no time to scale: it is refused before it is made.
    options.speed = choice.speed ? *choice.speed
                    : options.pass_rate > 0 ? default_timelapse_speed(source.pace(), options.pass_rate)
                                            : 1;
    options.canvas_only = choice.canvas_only;
    options.hold_cs = choice.hold_cs;
    return options;
}

ReplayedTimelapse replay_timelapse(ScriptSource source, const TimelapseOptions& options,
                                   std::optional<OpenedPicture> opened,
                                   const std::function<void(long passes)>& progress) {
    ScriptFeed feed(std::move(source), ScriptFeed::no_shot);
    DiscardingFileCalls nowhere;
    // The run gets a pointer to nowhere, which is declared earlier so that it outlives the run.
    const std::unique_ptr<Run> run = replay_run(feed, std::move(opened), &nowhere);
    Timelapse timelapse(options);
    ReplayedTimelapse replayed;
    const PassWatcher watcher{[&](Framebuffer& framebuffer, long passes) {
                                  // The changed area is read before it is cleared, so the next
                                  // call reports only what changed after this one.
                                  timelapse.show(framebuffer, passes, framebuffer.changed_area());
                                  framebuffer.clear_changed();
                                  if (progress) progress(passes);
                              },
                              [&](const Framebuffer&, long passes) {
                                  replayed.gif = timelapse.finish(passes, run->screen_as_left());
                              }};
    replayed.end = run_on_script(*run, feed, watcher);
    replayed.gif_error = timelapse.error();
    return replayed;
}

} // namespace ravelpix

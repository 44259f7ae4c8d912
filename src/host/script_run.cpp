/*
 * Builds a run around a script and drives it to its end without pacing. replay_run() ties the two
 * together: the run reads its files through the feed, and the feed checks a recorded digest
 * against the run. run_on_script() then alternates between running passes the feed granted and
 * feeding more input, until the run ends or the feed stops it.
 */
#include "host/script_run.hpp"

#include <algorithm>

namespace ravelpix {

ScriptRunEnd run_on_script(Run& run, ScriptFeed& feed, const PassWatcher& watcher) {
    Input& input = run.machine.input;
    // Watched, a pass runs only once the watcher has seen the screen it starts from.
    bool seen = false;
    long seen_at = -1;
    for (;;) {
        const long before = run.program.passes_run();
        // A watched run is first given 0 passes, to stop where it wants one; before_pass sees that
        // screen, and the next turn lets at most a single pass through.
        const long allowed = !watcher.before_pass ? feed.granted() : seen ? std::min(feed.granted(), 1L) : 0;
        const Outcome outcome = run.program.run(allowed);
        feed.used(run.program.passes_run() - before);
        if (watcher.before_pass) {
            seen = outcome.kind == Outcome::Kind::wants_pass;
            // A turn that ran no pass, such as one with nothing granted, must not show the same
            // screen twice. Starting seen_at at -1 lets pass count 0 be shown.
            if (seen && seen_at != run.program.passes_run()) {
                seen_at = run.program.passes_run();
                watcher.before_pass(run.framebuffer, seen_at);
            }
        }
        ScriptFeed::Fed fed = ScriptFeed::Fed::ready;
        if (outcome.ended())
            fed = feed.finish(input, run.framebuffer);
        else
            fed = feed.feed(input, outcome.kind == Outcome::Kind::wants_key, run.framebuffer);
        if (fed == ScriptFeed::Fed::waiting) {
            feed.wait_for_lines();
            continue;
        }
        if (fed != ScriptFeed::Fed::ready || outcome.ended()) {
            if (watcher.at_end) watcher.at_end(run.framebuffer, run.program.passes_run());
            if (fed == ScriptFeed::Fed::shot_failed) return {ScriptRunEnd::Kind::shot_failed, feed.error()};
            if (fed == ScriptFeed::Fed::script_failed) return {ScriptRunEnd::Kind::script_failed, feed.error()};
            if (fed == ScriptFeed::Fed::not_exact) return {ScriptRunEnd::Kind::not_exact, feed.error()};
            // A cut is named ahead of ran_out, which would hide that the script is incomplete.
            if (feed.cut()) return {ScriptRunEnd::Kind::cut, describe(*feed.cut())};
            if (fed == ScriptFeed::Fed::ran_out) return {ScriptRunEnd::Kind::ran_out, {}};
            return {};
        }
    }
}

std::unique_ptr<Run> replay_run(ScriptFeed& feed, std::optional<OpenedPicture> opened, FileCalls* file_calls) {
    const ScriptSource& source = feed.source();
    // One named on the command line wins over the picture the recording carries.
    if (!opened && source.first_opened()) opened = *source.first_opened();
    const bool digest = source.has_digest();
    auto run = std::make_unique<Run>(RunSetup{file_calls, std::move(opened), nullptr, feed.reader(), digest});
    run->session.start_notice = source.notice();
    if (digest) check_against_digest(feed, *run);
    return run;
}

void check_against_digest(ScriptFeed& feed, const Run& run) {
    // The check holds the run by reference, so the Run must live as long as the feed may check.
    // Moving the unique_ptr that owns it leaves the Run in place.
    feed.check_digest_with(
        [&run](const std::string& recorded) { return run.session.made->differs(recorded, run.canvas_as_left()); });
}

} // namespace ravelpix

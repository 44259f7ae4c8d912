#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "formats/opening.hpp"
#include "mainloop/run.hpp"
#include "script/script_feed.hpp"

namespace ravelpix {

// How a run on a script came to its end.
struct ScriptRunEnd {
    // cut: the script file ends inside its last line, which did not run.
    enum class Kind { ended, ran_out, shot_failed, script_failed, not_exact, cut };
    Kind kind = Kind::ended;
    // Why a screenshot could not be written, why the script stopped short ("line N: ..."), how
    // the run differs from the recorded one, or where the recording was cut.
    std::string message;
};

// The exit status of a replay that made something else than its recorded run.
inline constexpr int not_exact_status = 6;

// Holds a recording's digest line against what the run (set up with its digest) made.
void check_against_digest(ScriptFeed& feed, const Run& run);

// Told of a run on a script pass by pass: the screen as it stands at the start of each pass,
// with the passes run so far (again where the script runs out before a pass), and at the end.
// The screen's changed area is the watcher's own to clear: the host shows the screen to nothing
// else.
struct PassWatcher {
    std::function<void(Framebuffer&, long passes)> before_pass;
    std::function<void(const Framebuffer&, long passes)> at_end;
};

// The headless host: runs the program on a script, the passes it grants at once (one at a time
// when watched), until the program ends (the rest of the script is then carried out: a last
// shot, say) or the script runs out while the program still waits for input. Lines that come
// as it runs are waited for.
ScriptRunEnd run_on_script(Run& run, ScriptFeed& feed, const PassWatcher& watcher = {});

// A run put together for a replay of the feed's script: on the picture given, else on the one
// the recording says its run opened, with the line its start put in the prompt box; the
// dropped files as the script carries them; held to the recording's digest if it has one;
// files written through file_calls (none: the system's own).
std::unique_ptr<Run> replay_run(ScriptFeed& feed, std::optional<OpenedPicture> opened, FileCalls* file_calls = nullptr);

} // namespace ravelpix

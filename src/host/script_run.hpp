#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/opening.hpp"
#include "mainloop/run.hpp"
#include "script/script_feed.hpp"

namespace ravelpix {

// How a run on a script came to its end.
struct ScriptRunEnd {
    enum class Kind { ended, ran_out, shot_failed, script_failed, not_exact };
    Kind kind = Kind::ended;
    // Why a screenshot could not be written, why the script stopped short ("line N: ..."),
    // or how the run differs from the recorded one.
    std::string message;
};

// The exit status of a replay that made something else than its recorded run.
inline constexpr int not_exact_status = 6;

// Holds a recording's digest line against what the run (set up with its digest) made.
void check_against_digest(ScriptFeed& feed, const Run& run);

// Told of a run on a script pass by pass: the screen as it stands at the start of each pass,
// with the passes run so far (again where the script runs out before a pass), and at the end.
struct PassWatcher {
    std::function<void(const Framebuffer&, long passes)> before_pass;
    std::function<void(const Framebuffer&, long passes)> at_end;
};

// The headless host: runs the program on a script, the passes it grants at once (one at a time
// when watched), until the program ends (the rest of the script is then carried out: a last
// shot, say) or the script runs out while the program still waits for input. Lines that come
// as it runs are waited for.
ScriptRunEnd run_on_script(Run& run, ScriptFeed& feed, const PassWatcher& watcher = {});

// The picture a recording says its run opened, if it says so.
std::optional<OpenedPicture> recorded_opening(const std::vector<ScriptCommand>& commands);

} // namespace ravelpix

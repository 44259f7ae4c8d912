#pragma once
#include <functional>
#include <optional>
#include <string>

#include "formats/opening.hpp"
#include "host/script_run.hpp"
#include "script/script_reader.hpp"
#include "timelapse/timelapse.hpp"

namespace ravelpix {

// How a time-lapse of a script is to be made; what is left out is as the script says.
struct TimelapseChoice {
    std::optional<int> speed;     // none: the default speed for the script's run
    bool canvas_only = false;
    int hold_cs = 200;            // how long the last frame stays
    std::optional<int> pass_rate; // none: the recording's, or the default for a script without one
};

// The options a time-lapse of this script is made with.
TimelapseOptions timelapse_options(const ScriptSource& source, const TimelapseChoice& choice);

// A script replayed as --script replays it but writing nothing (its saves and shots go
// nowhere), on opened, else on the picture its recording opened; and the animated GIF of what
// the screen showed, up to where the replay ended, or why the GIF cannot be had (out of
// memory). progress hears the passes as they run.
struct ReplayedTimelapse {
    ScriptRunEnd end;
    std::string gif;
    std::optional<std::string> gif_error;
};
ReplayedTimelapse replay_timelapse(ScriptSource source, const TimelapseOptions& options,
                                   std::optional<OpenedPicture> opened,
                                   const std::function<void(long passes)>& progress = {});

} // namespace ravelpix

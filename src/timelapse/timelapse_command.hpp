#pragma once
#include <optional>
#include <string>
#include <vector>

#include "formats/opening.hpp"
#include "script/script.hpp"

namespace ravelpix {

struct TimelapseRequest {
    std::string output;       // the GIF
    std::string script;       // the recording or script replayed
    std::string picture;      // the picture it paints on, if any (only to refuse it as output)
    std::optional<int> speed; // none: the default speed
    bool canvas_only = false;
    int hold_cs = 200;            // how long the last frame stays
    std::optional<int> pass_rate; // the passes a second the recording was made at; none: as it says
};

// ravelpix --timelapse: replays the script headless, as --script does but writing no file of
// its own, and writes an animated GIF of what the screen showed, as safely as a save. Returns
// the exit status.
int run_timelapse(const TimelapseRequest& request, std::optional<OpenedPicture> opened);

} // namespace ravelpix

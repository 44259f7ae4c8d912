#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "edit/history.hpp"
#include "formats/opening.hpp"
#include "keep/recovery.hpp"
#include "platform/framebuffer.hpp"
#include "script/run_digest.hpp"

namespace ravelpix {

// What a run keeps beside its paint state: the undo history, the picture it opened with, the
// recovery copy and how dropped files are read. Every part is optional: a run without them
// is exactly the program without them.
struct Session {
    History history;
    std::optional<OpenedPicture> opened; // shown from the first pass on, the base of the history
    RecoveryCopy* recovery = nullptr;
    PictureReader read_picture;             // none: dropped files are not taken
    std::size_t drop_message_length = 0;    // of the last message about a drop, to cover it
    std::string start_notice;               // the start's line in the prompt box, or one told later
    std::optional<Framebuffer> left_screen; // the screen as the main loop left it, once it has
    std::optional<RunDigest> made;          // what the run made, for a recording to say or check
};

} // namespace ravelpix

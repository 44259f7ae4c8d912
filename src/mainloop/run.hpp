#pragma once
#include <optional>

#include "mainloop/program.hpp"
#include "mainloop/session.hpp"
#include "platform/file_calls.hpp"

namespace ravelpix {

// What a host brings to a run; each part may be left out.
struct RunSetup {
    FileCalls* file_calls = nullptr; // none: the system's own
    std::optional<OpenedPicture> opened;
    RecoveryCopy* recovery = nullptr;
    PictureReader read_picture; // none: dropped files are not taken
    bool digest = false;        // keep the digest of what the run makes (Session::made)
};

// One run of the program, put together the one way every host, test and benchmark uses: the
// screen, the machine over it, the state, the session and the program stepped over them.
// Large (the screen): hosts keep it on the heap.
struct Run {
    explicit Run(RunSetup setup);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Framebuffer framebuffer;
    Machine machine;
    PaintState state;
    Session session;
    Program program;

    // The canvas as the run left it: before its farewell, or as it stands.
    Picture canvas_as_left() const { return session.left_canvas ? *session.left_canvas : read_canvas(framebuffer); }
    // What the run made so far, as a recording's digest line says it (for a run set up with it).
    std::string digest_line() const { return session.made->line(canvas_as_left()); }
};

} // namespace ravelpix

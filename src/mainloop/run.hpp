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

    // The screen as the run left it: before its exit offer, or as it stands.
    const Framebuffer& screen_as_left() const { return session.left_screen ? *session.left_screen : framebuffer; }
    Picture canvas_as_left() const { return read_canvas(screen_as_left()); }
    // What the run made so far, as a recording's digest line says it (for a run set up with it).
    std::string digest_line() const { return session.made->line(canvas_as_left()); }
};

} // namespace ravelpix

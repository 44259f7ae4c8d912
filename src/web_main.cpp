// ravelpix on a web page: the program on the browser host, one run after another.
#include <emscripten.h>

#include <memory>
#include <unistd.h>

#include "formats/opening.hpp"
#include "host/page_file_calls.hpp"
#include "host/page_keeping.hpp"
#include "host/web_host.hpp"
#include "mainloop/run_flow.hpp"

using namespace ravelpix;

namespace {

EM_JS(int, page_wants_steps, (), { return new URLSearchParams(location.search).has("step") ? 1 : 0; });
EM_JS(void, page_ready, (void* host), {
    Module.ravelpixHost = host;
    if (Module.onRavelpixReady) Module.onRavelpixReady();
});

// A file the page put in the file system for the program is read as the desktop reads a
// dropped file, and then goes: the page's file system keeps nothing.
OpenedPicture open_dropped(const std::string& path) {
    OpenedPicture opened = open_picture(path);
    ::unlink(path.c_str());
    return opened;
}

} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void ravelpix_step(WebHost* host, int passes) {
    host->grant_passes(passes);
}
EMSCRIPTEN_KEEPALIVE double ravelpix_passes(WebHost* host) {
    return static_cast<double>(host->passes_run());
}
EMSCRIPTEN_KEEPALIVE double ravelpix_last_run_ms(WebHost* host) {
    return host->last_run_ms();
}
EMSCRIPTEN_KEEPALIVE int ravelpix_waiting(WebHost* host) {
    return host->waiting_for_key() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int ravelpix_settled(WebHost* host) {
    return host->settled() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void ravelpix_set_clock(WebHost* host, int seconds) {
    host->set_clock(seconds);
}
EMSCRIPTEN_KEEPALIVE void ravelpix_drop(WebHost* host, const char* path) {
    host->drop(path);
}
}

int main() {
    auto framebuffer = std::make_unique<Framebuffer>();
    WebHost host(*framebuffer, 500, page_wants_steps() != 0);
    KeepingFileCalls file_calls;
    // Pointer and keys come through the page's script (ravelpix_post_pointer, ravelpix_post_key).
    page_ready(&host);
    // The first run of a visit starts with the unsaved picture of an earlier one, if the page
    // brought one back from the browser's storage.
    std::optional<OpenedPicture> brought_back = brought_back_picture();
    // The end of a run shows the farewell; a key then starts a new run.
    for (;;) {
        Machine machine(*framebuffer, host, file_calls);
        PaintState state;
        Session session;
        session.read_picture = open_dropped;
        const bool restoring = brought_back.has_value();
        if (restoring) {
            session.opened = std::move(brought_back);
            session.start_note = "The unsaved picture of your last visit was brought back.";
            brought_back.reset();
        }
        PageKeeping keeping(*framebuffer, state.file_name, restoring ? *session.opened->picture : Picture{},
                            restoring);
        session.recovery = keeping.copy();
        file_calls.keep_for(&keeping);
        tell_page_run_started(keeping);
        run_program(state, machine, &session);
        file_calls.keep_for(nullptr);
    }
}

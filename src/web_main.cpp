// ravelpix on a web page: the program on the browser host, one run after another.
#include <emscripten.h>

#include <memory>
#include <unistd.h>

#include "formats/opening.hpp"
#include "host/page_input.hpp"
#include "host/web_host.hpp"
#include "timelapse/timelapse_replay.hpp"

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
    host->step(passes);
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
EMSCRIPTEN_KEEPALIVE void ravelpix_notice(WebHost* host, const char* line) {
    host->notice(line);
}
EMSCRIPTEN_KEEPALIVE int ravelpix_keep_recording(WebHost* host) {
    return host->keep_recording() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void ravelpix_download_recording(WebHost* host) {
    host->download_recording();
}
EMSCRIPTEN_KEEPALIVE void ravelpix_download_timelapse(WebHost* host) {
    host->download_timelapse([](ScriptSource recording) {
        const TimelapseOptions options = timelapse_options(recording, {});
        return replay_timelapse(std::move(recording), options, std::nullopt).gif;
    });
}
EMSCRIPTEN_KEEPALIVE void ravelpix_play(WebHost* host, const char* path) {
    host->play(path);
}
EMSCRIPTEN_KEEPALIVE void ravelpix_faster(WebHost* host) {
    host->faster();
}
// A recording fed as it comes (a watched session's): started by name, then its bytes in pieces
// cut anywhere, ended (1) with the last.
EMSCRIPTEN_KEEPALIVE void ravelpix_play_fed(WebHost* host, const char* name) {
    host->play_fed(name);
}
EMSCRIPTEN_KEEPALIVE void ravelpix_feed(WebHost* host, const char* bytes, int size, int ended) {
    host->feed(std::string_view(bytes, static_cast<std::size_t>(size)), ended != 0);
}
}

// The page's host lives as long as the page: main returns and the browser's events and
// frames drive it from then on. Pointer and keys come through the page's script
// (ravelpix_post_pointer, ravelpix_post_key).
int main() {
    auto* host = new WebHost(500, page_wants_steps() != 0, open_dropped);
    tell_page_named_keys();
    host->start();
    page_ready(host);
    return 0;
}

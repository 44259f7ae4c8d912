// Kept apart from the rest of the window host: the X11 headers define names (Display, None,
// Bool) that would clash with the program's own.
#include "host/display_watch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace ravelpix {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The display library calls its I/O error handler without any context, for whichever of the
// library's connections broke first, so the one window's loss is kept here.
const DisplayLoss* watched_loss = nullptr;

int on_io_error(::Display* /*display*/) {
    if (watched_loss) watched_loss->lost(watched_loss->context);
    return 0;
}

// The library's own handler ends the process on any error; a window destroyed under the
// program is told instead, and other errors are left to the calls that caused them.
int on_error(::Display* /*display*/, XErrorEvent* error) {
    if (watched_loss && (error->error_code == BadWindow || error->error_code == BadDrawable))
        watched_loss->gone(watched_loss->context);
    return 0;
}

} // namespace
#endif

void watch_display(SDL_Window* window, const DisplayLoss& loss) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        watched_loss = &loss;
        XSetIOErrorHandler(on_io_error);
        XSetErrorHandler(on_error);
    }
#else
    (void)window;
    (void)loss;
#endif
}

void destroy_watched_window(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ::Display* display = nullptr;
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) display = info.info.x11.display;
    SDL_DestroyWindow(window);
    if (display) XSync(display, False);
#else
    SDL_DestroyWindow(window);
#endif
}

int display_connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

} // namespace ravelpix

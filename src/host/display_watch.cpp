// Kept apart from the rest of the window host: the X11 headers define names (Display, None,
// Bool) that would clash with the program's own.
#include "host/display_watch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace ravelpix {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

void on_io_error(::Display* /*display*/, void* user_data) {
    const auto* loss = static_cast<const DisplayLoss*>(user_data);
    loss->handle(loss->context);
}

} // namespace
#endif

void watch_display(SDL_Window* window, const DisplayLoss& loss) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        XSetIOErrorExitHandler(info.info.x11.display, on_io_error, const_cast<DisplayLoss*>(&loss));
#else
    (void)window;
    (void)loss;
#endif
}

} // namespace ravelpix

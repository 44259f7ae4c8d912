#pragma once

struct SDL_Window;

namespace ravelpix {

// What to do when the display server a window lives on goes away: keep what can be kept and
// end the process. It must not return.
struct DisplayLoss {
    void (*handle)(void* context);
    void* context;
};

// Calls loss.handle once the connection to the window's display breaks (X11; elsewhere
// nothing is watched). loss must outlive the window.
void watch_display(SDL_Window* window, const DisplayLoss& loss);

// The file descriptor of the window's display connection, readable when events come; -1
// where there is none to watch.
int display_connection(SDL_Window* window);

} // namespace ravelpix

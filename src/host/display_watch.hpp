#pragma once

struct SDL_Window;

namespace ravelpix {

// What to do when the display a window lives on fails it. lost: the connection broke, and the
// display library cannot go on, so it must not return. gone: another client destroyed the
// window; the run can still end in an orderly way.
struct DisplayLoss {
    void (*lost)(void* context);
    void (*gone)(void* context);
    void* context;
};

// Calls loss.lost once the connection to the window's display breaks, and loss.gone when the
// display says the window no longer exists (X11; elsewhere nothing is watched). loss must
// outlive the window.
void watch_display(SDL_Window* window, const DisplayLoss& loss);

// Destroys the window and waits till the display has answered, so that an error over a
// window another program already destroyed reaches the watch's handler, not the one the
// display library gets back when SDL closes the display.
void destroy_watched_window(SDL_Window* window);

// The file descriptor of the window's display connection, readable when events come; -1
// where there is none to watch.
int display_connection(SDL_Window* window);

} // namespace ravelpix

/* Clicks at window pixels, each press and its release sent together in one flush, as a quick
 * click reaches the program: both between two of its passes.
 * Usage: quick_clicks WINDOW_ID INTERVAL_MS X Y [X Y]... */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc < 5 || argc % 2 == 0) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const long interval_ms = atol(argv[2]);
    for (int i = 3; i + 1 < argc; i += 2) {
        int x = 0, y = 0;
        Window child;
        if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), atoi(argv[i]), atoi(argv[i + 1]), &x,
                                   &y, &child))
            return 1;
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
        const struct timespec settle = {0, 20000000};
        nanosleep(&settle, NULL);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        const struct timespec pause = {interval_ms / 1000, (interval_ms % 1000) * 1000000};
        nanosleep(&pause, NULL);
    }
    XCloseDisplay(display);
    return 0;
}

/* Clicks at window pixels, each press and its release sent together in one flush, as a quick
 * click reaches the program: both between two of its passes. With --stopped, the program PID
 * is held stopped while EACH clicks in turn and a move away from the last to AWAY are made, so
 * all of them reach it at once, as they reach a program starved of time.
 * Usage: quick_clicks WINDOW_ID INTERVAL_MS [--stopped PID EACH AWAY_X AWAY_Y] X Y [X Y]... */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int move_to(Display* display, Window window, int x, int y) {
    int root_x = 0, root_y = 0;
    Window child;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child))
        return 0;
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const long interval_ms = atol(argv[2]);
    int first = 3;
    pid_t stopped = 0;
    int each = 1, away_x = 0, away_y = 0;
    if (strcmp(argv[3], "--stopped") == 0) {
        if (argc < 10) return 2;
        stopped = (pid_t)atol(argv[4]), each = atoi(argv[5]), away_x = atoi(argv[6]), away_y = atoi(argv[7]);
        first = 8;
        if (each < 1) return 2;
    }
    if ((argc - first) % 2 != 0) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    const struct timespec settle = {0, 20000000};
    const struct timespec pause = {interval_ms / 1000, (interval_ms % 1000) * 1000000};
    for (int i = first; i + 1 < argc; i += 2) {
        const int made = (i - first) / 2 % each; /* clicks made in this stop before this one */
        if (!move_to(display, window, atoi(argv[i]), atoi(argv[i + 1]))) return 1;
        XSync(display, False);
        if (made == 0) nanosleep(&settle, NULL);
        if (stopped && made == 0 && kill(stopped, SIGSTOP) != 0) return 1;
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        if (stopped && made + 1 < each && i + 3 < argc) {
            XSync(display, False);
            continue;
        }
        if (stopped) {
            if (!move_to(display, window, away_x, away_y)) return 1;
            XSync(display, False);
            // The server hands the events out after the requests: let them reach the program
            // before it goes on, a little later than it could.
            nanosleep(&settle, NULL);
            kill(stopped, SIGCONT);
        } else {
            XFlush(display);
        }
        nanosleep(&pause, NULL);
    }
    XCloseDisplay(display);
    return 0;
}

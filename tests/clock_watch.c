/* Watches a part of a window for SECONDS and prints, for each change seen, how many
 * milliseconds after the start of its wall-clock second it showed: what the clock's lag is.
 * Usage: clock_watch WINDOW_ID X Y WIDTH HEIGHT SECONDS */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static unsigned long checksum(XImage* image, int width, int height) {
    unsigned long sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sum = sum * 31 + XGetPixel(image, x, y);
    return sum;
}

int main(int argc, char** argv) {
    if (argc != 7) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const int x = atoi(argv[2]), y = atoi(argv[3]), width = atoi(argv[4]), height = atoi(argv[5]);
    struct timespec start, now;
    clock_gettime(CLOCK_REALTIME, &start);
    unsigned long last = 0;
    int first = 1;
    for (;;) {
        XImage* image = XGetImage(display, window, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
        clock_gettime(CLOCK_REALTIME, &now);
        if (!image) return 1;
        const unsigned long sum = checksum(image, width, height);
        XDestroyImage(image);
        if (!first && sum != last) printf("%ld\n", now.tv_nsec / 1000000);
        first = 0;
        last = sum;
        if (now.tv_sec - start.tv_sec >= atoi(argv[6])) break;
        const struct timespec pause = {0, 2000000};
        nanosleep(&pause, NULL);
    }
    XCloseDisplay(display);
    return 0;
}

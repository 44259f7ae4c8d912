/* Time from a button press (sent through XTest) to the stamp it paints being on the X screen.
 * Usage: window_latency ROOT_X ROOT_Y COUNT, with (ROOT_X, ROOT_Y) a point over the canvas. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static unsigned long pixel_at(Display* d, Window root, int x, int y) {
    XImage* image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int x0 = atoi(argv[1]), y0 = atoi(argv[2]), count = atoi(argv[3]);
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    const Window root = DefaultRootWindow(d);
    double* samples = calloc((size_t)count, sizeof *samples);
    for (int i = 0; i < count; ++i) {
        /* Each press lands on fresh canvas; the stamp's corner pixel is watched. */
        const int x = x0 + (i % 10) * 16, y = y0 + (i / 10) * 16;
        XTestFakeMotionEvent(d, -1, x, y, 0);
        XSync(d, False);
        struct timespec settle = {0, 50 * 1000000};
        nanosleep(&settle, NULL);
        const unsigned long before = pixel_at(d, root, x - 3, y - 3);
        XTestFakeButtonEvent(d, 1, True, 0);
        XSync(d, False);
        const double start = now_ms();
        while (pixel_at(d, root, x - 3, y - 3) == before && now_ms() - start < 1000) {
        }
        samples[i] = now_ms() - start;
        XTestFakeButtonEvent(d, 1, False, 0);
        XSync(d, False);
    }
    qsort(samples, (size_t)count, sizeof *samples, by_value);
    printf("press to pixel on screen over %d presses: median %.2f ms, max %.2f ms\n", count, samples[count / 2],
           samples[count - 1]);
    return 0;
}

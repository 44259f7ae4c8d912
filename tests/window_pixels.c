/* Prints the colours a window shows at the given window pixels, one "R G B" line each (0 to
 * 255), whatever the display's depth; or writes all of the window as a PPM picture.
 * Usage: window_pixels WINDOW_ID X Y [X Y]...
 *        window_pixels WINDOW_ID --ppm FILE */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return (unsigned)((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const int ppm = strcmp(argv[2], "--ppm") == 0;
    if (!ppm && argc % 2) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                              AllPlanes, ZPixmap);
    if (!image) return 1;
    if (ppm) {
        FILE* out = fopen(argv[3], "wb");
        if (!out) return 1;
        fprintf(out, "P6\n%d %d\n255\n", attributes.width, attributes.height);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                fputc((int)channel(pixel, image->red_mask), out);
                fputc((int)channel(pixel, image->green_mask), out);
                fputc((int)channel(pixel, image->blue_mask), out);
            }
        XDestroyImage(image);
        XCloseDisplay(display);
        return fclose(out) == 0 ? 0 : 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const int x = atoi(argv[i]), y = atoi(argv[i + 1]);
        if (x < 0 || y < 0 || x >= attributes.width || y >= attributes.height) return 1;
        const unsigned long pixel = XGetPixel(image, x, y);
        printf("%u %u %u\n", channel(pixel, image->red_mask), channel(pixel, image->green_mask),
               channel(pixel, image->blue_mask));
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

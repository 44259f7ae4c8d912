#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/framebuffer.hpp"

namespace ravelpix {

// Where the screen sits in a window surface: scaled by whole pixels, centred, the rest black.
struct WindowLayout {
    int scale = 1;
    int offset_x = 0;
    int offset_y = 0;

    static WindowLayout for_surface(int surface_width, int surface_height) {
        WindowLayout layout;
        layout.scale = std::max(1, std::min(surface_width / screen_width, surface_height / screen_height));
        layout.offset_x = std::max(0, (surface_width - screen_width * layout.scale) / 2);
        layout.offset_y = std::max(0, (surface_height - screen_height * layout.scale) / 2);
        return layout;
    }

    // Whether a window pixel shows the picture rather than a bar around it.
    bool shows_screen(int window_x, int window_y) const {
        return window_x >= offset_x && window_y >= offset_y && window_x < offset_x + screen_width * scale &&
               window_y < offset_y + screen_height * scale;
    }

    // The one place where window pixels become screen pixels; held to the screen's edges.
    int screen_x(int window_x) const { return std::clamp((window_x - offset_x) / scale, 0, screen_width - 1); }
    int screen_y(int window_y) const { return std::clamp((window_y - offset_y) / scale, 0, screen_height - 1); }
};

} // namespace ravelpix

#pragma once
#include <string>
#include <string_view>

namespace ravelpix {

// The variables that say where a window can be shown; null where unset.
struct DisplayVariables {
    const char* display = nullptr;         // DISPLAY
    const char* wayland_display = nullptr; // WAYLAND_DISPLAY
    const char* wayland_socket = nullptr;  // WAYLAND_SOCKET
    const char* runtime_dir = nullptr;     // XDG_RUNTIME_DIR
};

DisplayVariables display_variables();

// Whether a window run tries SDL's video driver of that name, when none is asked for by
// SDL_VIDEODRIVER. Drivers that show nothing anyone can see are not; nor Wayland where no
// Wayland display can be reached, since the Wayland library then reports the missing runtime
// folder on standard error, though the user never asked for Wayland.
bool worth_trying(std::string_view driver, const DisplayVariables& variables);

// Why no window could be opened when no driver showed one: the displays named that cannot be
// reached, or that none is named.
std::string no_display_reason(const DisplayVariables& variables);

} // namespace ravelpix

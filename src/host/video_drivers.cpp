#include "host/video_drivers.hpp"

#include <cstdlib>

namespace ravelpix {

namespace {

bool named(const char* variable) {
    return variable && *variable;
}

} // namespace

DisplayVariables display_variables() {
    return {std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("WAYLAND_SOCKET"),
            std::getenv("XDG_RUNTIME_DIR")};
}

bool worth_trying(std::string_view driver, const DisplayVariables& variables) {
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") return false;
    if (driver != "wayland") return true;
    // A socket handed over, or a display named by its whole path, is tried, and its errors are
    // real; any other name (or none: the default display) the Wayland library looks for in the
    // runtime folder, which must be absolute, or it says so in a line of its own and fails.
    if (named(variables.wayland_socket)) return true;
    if (named(variables.wayland_display) && variables.wayland_display[0] == '/') return true;
    return variables.runtime_dir && variables.runtime_dir[0] == '/';
}

std::string no_display_reason(const DisplayVariables& variables) {
    const bool x = named(variables.display);
    const bool wayland = named(variables.wayland_display);
    if (!x && !wayland) return "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)";
    std::string reason = x && wayland ? "the displays " : "the display ";
    if (x) reason += std::string(variables.display) + " (DISPLAY)";
    if (x && wayland) reason += " and ";
    if (wayland) reason += std::string(variables.wayland_display) + " (WAYLAND_DISPLAY)";
    return reason + " cannot be reached";
}

} // namespace ravelpix

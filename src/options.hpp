#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/sdl_host.hpp"
#include "share/share_address.hpp"
#include "timelapse/timelapse_command.hpp"

namespace ravelpix {

struct Options {
    WindowOptions window;
    bool pass_rate_given = false; // else a played recording's own rate
    std::string script;
    std::string picture; // opened at start; empty: a black canvas
    std::string record;  // the window session written as a script
    std::string play;    // a script played in the window
    std::optional<TimelapseRequest> timelapse;
    std::optional<ShareAddress> share;  // the window session streamed to a server
    std::optional<WatchAddress> watch;  // a shared session shown as it is painted
    bool headless = false;              // with watch: no window
    std::string end_shot;               // with watch and headless: the last screen
    bool help = false;
    bool version = false;
};

// The options, or a message saying what is wrong with them.
struct ParsedOptions {
    std::optional<Options> options;
    std::string error;
};
ParsedOptions parse_options(const std::vector<std::string>& arguments);

extern const char* const usage_text;

} // namespace ravelpix

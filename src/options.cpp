#include "options.hpp"

#include <charconv>

namespace ravelpix {

const char* const usage_text =
    "Usage: ravelpix [OPTION]...\n"
    "A paint program for a 640 x 480, 16-colour screen that saves pictures as image programs.\n"
    "\n"
    "  --scale N       window scale factor, a whole number (default: the largest that fits)\n"
    "  --fullscreen    full screen, scaled by whole pixels, letter-boxed\n"
    "  --pass-rate N   main-loop passes per second in the window (default 500; 0: unpaced)\n"
    "  --script FILE   run headless, driven by the script FILE; no window is opened\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 at the normal end of a run, 1 when the window or a screenshot fails,\n"
    "2 for a bad option or a script that does not parse, 3 when a script ends while the\n"
    "program still waits for input.\n";

namespace {

std::optional<int> whole_number(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

} // namespace

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> const std::string* { return i + 1 < arguments.size() ? &arguments[++i] : nullptr; };
        if (argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--fullscreen") {
            options.window.fullscreen = true;
        } else if (argument == "--scale" || argument == "--pass-rate") {
            const std::string* text = value();
            const int high = argument == "--scale" ? 16 : 1000000;
            const int low = argument == "--scale" ? 1 : 0;
            const std::optional<int> number = text ? whole_number(*text, low, high) : std::nullopt;
            if (!number)
                return {std::nullopt,
                        argument + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high)};
            (argument == "--scale" ? options.window.scale : options.window.pass_rate) = *number;
        } else if (argument == "--script") {
            const std::string* text = value();
            if (!text) return {std::nullopt, "--script takes a file"};
            options.script = *text;
        } else {
            return {std::nullopt, "unknown option '" + argument + "'"};
        }
    }
    return {options, {}};
}

} // namespace ravelpix

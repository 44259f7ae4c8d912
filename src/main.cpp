#include <iostream>

#include "host/script_host.hpp"
#include "host/sdl_host.hpp"
#include "mainloop/run_flow.hpp"
#include "options.hpp"
#include "platform/machine.hpp"

int main(int argc, char** argv) {
    using namespace ravelpix;
    const ParsedOptions parsed = parse_options({argv + 1, argv + argc});
    if (!parsed.options) {
        std::cerr << "ravelpix: " << parsed.error << "\nTry 'ravelpix --help'.\n";
        return 2;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        std::cout << usage_text;
        return 0;
    }
    if (options.version) {
        std::cout << "ravelpix " << RAVELPIX_VERSION << "\n";
        return 0;
    }
    if (!options.script.empty()) return run_script_file(options.script);

    Framebuffer framebuffer;
    try {
        SdlHost host(framebuffer, options.window);
        Machine machine(framebuffer, host);
        PaintState state;
        run_program(state, machine);
    } catch (const WindowError& error) {
        std::cerr << "ravelpix: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

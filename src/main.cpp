#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "formats/opening.hpp"
#include "host/player_host.hpp"
#include "host/recording_host.hpp"
#include "host/script_host.hpp"
#include "host/sdl_host.hpp"
#include "keep/recovery.hpp"
#include "mainloop/run_flow.hpp"
#include "options.hpp"
#include "platform/machine.hpp"

namespace ravelpix {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

int run_window(const Options& options, std::optional<OpenedPicture> opened) {
    std::unique_ptr<std::FILE, FileCloser> record_file;
    if (!options.record.empty()) {
        record_file.reset(std::fopen(options.record.c_str(), "w"));
        if (!record_file) {
            std::cerr << "ravelpix: cannot create " << options.record << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }
    std::optional<std::vector<ScriptCommand>> played;
    if (!options.play.empty()) {
        played = load_script(options.play);
        if (!played) return 2;
    }
    RecoveryPlace place = start_recovery(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), std::cerr);
    Framebuffer framebuffer;
    const Picture base = opened ? *opened->picture : Picture{};
    RecoveryCopy recovery(std::move(place), base);
    RecoveryCopy* keeper = &recovery;
    Session session;
    session.start_notice = recovery.start_line();
    session.opened = std::move(opened);
    session.recovery = keeper;
    session.read_picture = open_picture;
    std::optional<RecordingHost> recorder;
    try {
        SdlHost window(framebuffer, options.window, keeper);
        Host* host = &window;
        std::optional<PlayerHost> player;
        if (played) host = &player.emplace(window, std::move(*played), framebuffer);
        if (record_file) host = &recorder.emplace(*host, record_file.get());
        Machine machine(framebuffer, *host);
        PaintState state;
        const RunEnd end = run_program(state, machine, &session);
        if (recorder) recorder->finish();
        if (end == RunEnd::abandoned) {
            if (keeper) keeper->write_now(framebuffer);
            std::cerr << recovery_told(keeper);
            return recovery_status(keeper);
        }
    } catch (const WindowError& error) {
        std::cerr << "ravelpix: " << error.what() << "\n";
        return 1;
    } catch (const RunAbandoned& error) {
        if (recorder) recorder->finish();
        std::cerr << "ravelpix: " << error.what() << "\n";
        return recovery_status(keeper);
    }
    return 0;
}

} // namespace
} // namespace ravelpix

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
    std::optional<OpenedPicture> opened;
    if (!options.picture.empty()) {
        opened = open_picture(options.picture);
        if (!opened->picture) {
            std::cerr << "ravelpix: " << options.picture << ": " << opened->error << "\n";
            return 2;
        }
    }
    if (!options.script.empty()) return run_script_file(options.script, std::move(opened));
    return run_window(options, std::move(opened));
}

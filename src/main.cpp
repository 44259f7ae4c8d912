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

// A recovery file name of this run's own: its start time and process number.
std::string recovery_path(const std::string& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return folder + "/recovery-" + stamp + "-" + std::to_string(::getpid()) + ".bas";
}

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
    std::optional<ScriptSource> played;
    if (!options.play.empty()) {
        played = load_script(options.play);
        if (!played) return 2;
    }
    const std::string folder = recovery_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    std::cerr << recovery_notice(recovery_files_in(folder));
    Framebuffer framebuffer;
    const Picture base = opened ? *opened->picture : Picture{};
    RecoveryCopy recovery(folder, folder.empty() ? std::string() : recovery_path(folder), base);
    RecoveryCopy* keeper = folder.empty() ? nullptr : &recovery;
    Session session;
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
            return 4;
        }
    } catch (const WindowError& error) {
        std::cerr << "ravelpix: " << error.what() << "\n";
        return 1;
    } catch (const RunAbandoned& error) {
        if (recorder) recorder->finish();
        std::cerr << "ravelpix: " << error.what() << "\n";
        return 4;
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

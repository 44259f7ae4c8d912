#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "formats/opening.hpp"
#include "host/script_host.hpp"
#include "host/sdl_host.hpp"
#include "keep/recovery.hpp"
#include "options.hpp"
#include "script/recorder.hpp"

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

// What a window run's end says on standard error, and its exit status. The recovery copy
// holds the picture of every end but the farewell.
int report(const WindowEnd& end, RecoveryCopy* keeper, const Framebuffer& framebuffer) {
    if (end.kind == WindowEnd::Kind::finished) return 0;
    if (keeper) keeper->write_now(framebuffer);
    if (!end.message.empty()) std::cerr << "ravelpix: " << end.message << "\n";
    std::cerr << recovery_told(keeper);
    return end.kind == WindowEnd::Kind::shot_failed ? 1 : 4;
}

int run_window(const Options& options, std::optional<OpenedPicture> opened) {
    std::optional<ScriptFeed> played;
    if (!options.play.empty()) {
        std::optional<std::vector<ScriptCommand>> commands = load_script(options.play);
        if (!commands) return 2;
        played.emplace(std::move(*commands));
    }
    const std::string folder = recovery_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    std::cerr << recovery_notice(recovery_files_in(folder));
    const Picture base = opened ? *opened->picture : Picture{};
    RecoveryCopy recovery(folder, folder.empty() ? std::string() : recovery_path(folder), base);
    RecoveryCopy* keeper = folder.empty() ? nullptr : &recovery;
    SdlHost window;
    if (const std::optional<std::string> error = window.open(options.window)) {
        std::cerr << "ravelpix: " << *error << "\n";
        return 1;
    }
    // Created only once there is a window to record, so a run that cannot start leaves no file.
    std::unique_ptr<std::FILE, FileCloser> record_file;
    if (!options.record.empty()) {
        record_file.reset(std::fopen(options.record.c_str(), "w"));
        if (!record_file) {
            std::cerr << "ravelpix: cannot create " << options.record << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }
    const auto run = std::make_unique<Run>(RunSetup{nullptr, std::move(opened), keeper, open_picture});
    std::optional<Recorder> recorder;
    if (record_file) run->machine.input.watch(&recorder.emplace(record_file.get()));
    const WindowEnd end = window.run(*run, keeper, played ? &*played : nullptr);
    if (recorder) recorder->finish();
    return report(end, keeper, run->framebuffer);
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

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "formats/opening.hpp"
#include "formats/picture_files.hpp"
#include "host/script_host.hpp"
#include "host/sdl_host.hpp"
#include "keep/recovery.hpp"
#include "options.hpp"
#include "script/recorder.hpp"
#include "share/session_watch.hpp"
#include "share/shared_session.hpp"

namespace ravelpix {
namespace {

// unique_ptr calls its deleter only for a pointer that is not null, so fclose gets no null here.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What a window run's end says on standard error, and its exit status. Every end but the
// farewell writes the recovery copy; the status says whether the copy holds the canvas.
int report(const WindowEnd& end, RecoveryCopy* keeper, const Framebuffer& framebuffer) {
    if (end.kind == WindowEnd::Kind::finished) {
        // An exit offer answered without a save or a no keeps the copy: say where it is.
        if (keeper) std::cerr << keeper->unsaved_message();
        return 0;
    }
    if (end.kind == WindowEnd::Kind::not_exact) {
        std::cerr << "ravelpix: " << end.message << "\n";
        return not_exact_status;
    }
    if (keeper) keeper->write_now(framebuffer);
    if (!end.message.empty()) std::cerr << "ravelpix: " << end.message << "\n";
    std::cerr << recovery_told(keeper);
    if (end.kind == WindowEnd::Kind::script_failed) return 2;
    return end.kind == WindowEnd::Kind::shot_failed ? 1 : recovery_status(keeper);
}

int run_window(const Options& options, std::optional<OpenedPicture> opened) {
    if (!options.record.empty() && !options.play.empty() && same_file(options.record, options.play)) {
        std::cerr << "ravelpix: --record " << options.record << " would write over the script --play reads\n";
        return 2;
    }
    std::optional<ScriptFeed> played;
    WindowOptions window_options = options.window;
    bool played_digest = false;
    if (!options.play.empty()) {
        std::optional<ScriptSource> source = load_script(options.play);
        if (!source) return 2;
        // As a replay does: the recorded run's picture, unless one is named.
        if (!opened && source->first_opened()) opened = *source->first_opened();
        // A recording plays at the pace it was made at.
        if (!options.pass_rate_given && source->recorded_pass_rate())
            window_options.pass_rate = *source->recorded_pass_rate();
        played_digest = source->has_digest();
        played.emplace(std::move(*source));
    }
    std::unique_ptr<SessionWatch> watch;
    if (options.watch) {
        auto started = start_watch(*options.watch);
        if (const int* status = std::get_if<int>(&started)) return *status;
        watch = std::move(std::get<std::unique_ptr<SessionWatch>>(started));
        // Shown at the painter's pace, on the picture the painter's run opened.
        window_options.pass_rate = watch->pass_rate;
        opened = std::move(watch->opened);
        played_digest = true; // a session's stream ends with its digest line
        played.emplace(std::move(watch->source));
    }
    RecoveryPlace place = start_recovery(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), std::cerr);
    std::unique_ptr<SharedSession> shared;
    if (options.share) {
        auto prepared = SharedSession::prepare(*options.share, options.record, place);
        if (const auto* error = std::get_if<std::string>(&prepared)) {
            std::cerr << "ravelpix: --share: " << *error << "\n";
            return 2;
        }
        shared = std::move(std::get<std::unique_ptr<SharedSession>>(prepared));
    }
    const std::string record = shared ? shared->recording() : options.record;
    const Picture base = opened ? *opened->picture : Picture{};
    RecoveryCopy recovery(std::move(place), base);
    RecoveryCopy* keeper = &recovery;
    auto window = std::make_unique<SdlHost>();
    if (const std::optional<std::string> error = window->open(window_options)) {
        std::cerr << "ravelpix: " << *error << "\n";
        return 1;
    }
    // Created only once there is a window to record, so a run that cannot start leaves no file.
    std::unique_ptr<std::FILE, FileCloser> record_file;
    if (!record.empty()) {
        record_file.reset(std::fopen(record.c_str(), "w"));
        if (!record_file) {
            std::cerr << "ravelpix: cannot create " << record << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }
    std::optional<Recorder> recorder;
    if (record_file) recorder.emplace(record_file.get(), record, window_options.pass_rate);
    if (shared) shared->start();
    // A played recording's drops are the pictures it carries. A recording carries the pictures
    // as the run read them, so its replay needs no file.
    PictureReader reader = played ? played->reader() : PictureReader(open_picture);
    if (recorder) {
        if (opened) recorder->opened(*opened);
        reader = [&recorder, read_file = std::move(reader)](const std::string& path) {
            OpenedPicture read = read_file(path);
            recorder->picture_read(path, read);
            return read;
        };
    }
    const auto run = std::make_unique<Run>(
        RunSetup{nullptr, std::move(opened), keeper, std::move(reader), recorder.has_value() || played_digest});
    if (played_digest) check_against_digest(*played, *run);
    // A stranger names the files a watched session saves: they stay in the current folder.
    if (watch) run->machine.output.keep_in_current_folder();
    // A watcher's screen is the painter's from the start: the line the painter's start showed.
    run->session.start_notice = watch ? watch->notice : recovery.start_line();
    if (shared && run->session.start_notice.empty()) run->session.start_notice = shared->start_line();
    if (recorder && !run->session.start_notice.empty()) recorder->notice(run->session.start_notice);
    if (recorder) run->machine.input.watch(&*recorder);
    const std::string played_name = watch ? options.watch->text() : options.play;
    WindowEnd end = window->run(*run, keeper, played ? &*played : nullptr, played_name);
    if (end.kind == WindowEnd::Kind::script_failed || end.kind == WindowEnd::Kind::not_exact)
        end.message = played_name + ": " + end.message;
    int status = report(end, keeper, run->framebuffer);
    // The person went on from where a recording cut short stops: the run ends as its replay does.
    if (status == 0 && played && played->ran_out() && played->cut()) status = 3;
    if (recorder) {
        recorder->finish(run->digest_line());
        if (recorder->error()) {
            std::cerr << "ravelpix: the recording " << record << " is incomplete: " << *recorder->error() << "\n";
            if (status == 0) status = 1;
        }
    }
    if (!shared) return status;
    window.reset(); // gone while the last lines go out
    return shared->finish(status);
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
    if (options.timelapse) return run_timelapse(*options.timelapse, std::move(opened));
    if (options.watch && options.headless)
        return watch_headless(*options.watch, options.end_shot, options.watch_timeout);
    if (!options.script.empty()) return run_script_file(options.script, std::move(opened));
    return run_window(options, std::move(opened));
}

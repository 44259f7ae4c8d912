/*
 * Plays a script file to its end without a window and turns how it went into an exit status. The
 * script is opened first, then a run is built on its feed and driven, and the end it came to picks
 * the status. A script that cannot be opened gives 2 before any run exists.
 */
#include "host/script_host.hpp"

#include <iostream>
#include <memory>

namespace ravelpix {

std::optional<ScriptSource> load_script(const std::string& path) {
    auto source = open_script(path);
    if (auto* script = std::get_if<ScriptSource>(&source)) return std::move(*script);
    std::cerr << "ravelpix: " << std::get<std::string>(source) << "\n";
    return std::nullopt;
}

int run_script_file(const std::string& path, std::optional<OpenedPicture> opened) {
    std::optional<ScriptSource> commands = load_script(path);
    if (!commands) return 2;
    // Declared before the run, so it outlives it: the run reads its files through this feed.
    ScriptFeed feed(std::move(*commands));
    const std::unique_ptr<Run> run = replay_run(feed, std::move(opened));
    return script_end_status(path, run_on_script(*run, feed));
}

int script_end_status(const std::string& path, const ScriptRunEnd& end) {
    switch (end.kind) {
    case ScriptRunEnd::Kind::ran_out:
        std::cerr << "ravelpix: " << path << ": the script ended while the program was still waiting for input\n";
        return 3;
    // This message goes out without the script's path, unlike the others here.
    case ScriptRunEnd::Kind::shot_failed:
        std::cerr << "ravelpix: " << end.message << "\n";
        return 1;
    case ScriptRunEnd::Kind::script_failed:
        std::cerr << "ravelpix: " << path << ": " << end.message << "\n";
        return 2;
    case ScriptRunEnd::Kind::not_exact:
        std::cerr << "ravelpix: " << path << ": " << end.message << "\n";
        return not_exact_status;
    case ScriptRunEnd::Kind::cut:
        std::cerr << "ravelpix: " << path << ": " << end.message << "\n";
        return 3;
    case ScriptRunEnd::Kind::ended:
        break;
    }
    return 0;
}

} // namespace ravelpix

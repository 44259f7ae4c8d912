#include "host/script_host.hpp"

#include <iostream>
#include <memory>

namespace ravelpix {

ScriptRunEnd run_on_script(Run& run, ScriptFeed& feed) {
    Input& input = run.machine.input;
    for (;;) {
        const long before = run.program.passes_run();
        const Outcome outcome = run.program.run(feed.granted());
        feed.used(run.program.passes_run() - before);
        ScriptFeed::Fed fed = ScriptFeed::Fed::ready;
        if (outcome.ended())
            fed = feed.finish(input, run.framebuffer);
        else
            fed = feed.feed(input, outcome.kind == Outcome::Kind::wants_key, run.framebuffer);
        if (fed == ScriptFeed::Fed::shot_failed) return {ScriptRunEnd::Kind::shot_failed, feed.error()};
        if (fed == ScriptFeed::Fed::script_failed) return {ScriptRunEnd::Kind::script_failed, feed.error()};
        if (fed == ScriptFeed::Fed::ran_out) return {ScriptRunEnd::Kind::ran_out, {}};
        if (outcome.ended()) return {};
    }
}

std::optional<ScriptSource> load_script(const std::string& path) {
    auto source = open_script(path);
    if (auto* script = std::get_if<ScriptSource>(&source)) return std::move(*script);
    std::cerr << "ravelpix: " << std::get<std::string>(source) << "\n";
    return std::nullopt;
}

int run_script_file(const std::string& path, std::optional<OpenedPicture> opened) {
    std::optional<ScriptSource> commands = load_script(path);
    if (!commands) return 2;
    // A recording carries the picture its run opened; one named on the command line wins.
    if (!opened && commands->first_opened()) opened = *commands->first_opened();
    ScriptFeed feed(std::move(*commands));
    const auto run = std::make_unique<Run>(RunSetup{nullptr, std::move(opened), nullptr, feed.reader()});
    const ScriptRunEnd end = run_on_script(*run, feed);
    switch (end.kind) {
    case ScriptRunEnd::Kind::ran_out:
        std::cerr << "ravelpix: " << path << ": the script ended while the program was still waiting for input\n";
        return 3;
    case ScriptRunEnd::Kind::shot_failed:
        std::cerr << "ravelpix: " << end.message << "\n";
        return 1;
    case ScriptRunEnd::Kind::script_failed:
        std::cerr << "ravelpix: " << path << ": " << end.message << "\n";
        return 2;
    case ScriptRunEnd::Kind::ended:
        break;
    }
    return 0;
}

} // namespace ravelpix

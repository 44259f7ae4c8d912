#include "share/session_watch.hpp"

#include <iostream>

#include "formats/png_image.hpp"
#include "host/script_host.hpp"

namespace ravelpix {

std::variant<std::unique_ptr<SessionWatch>, int> start_watch(const WatchAddress& address) {
    auto watch = std::make_unique<SessionWatch>(address);
    if (const std::optional<std::string> error = watch->watcher.start()) {
        std::cerr << "ravelpix: " << *error << "\n";
        return 1;
    }
    // A recording names the picture its run opened, and the line its start showed, before its
    // first pass.
    for (;;) {
        const ScriptCommand* command = watch->source.peek();
        if (!command && watch->source.waiting()) {
            watch->source.wait_for_lines();
            continue;
        }
        if (!command && watch->source.error()) {
            std::cerr << "ravelpix: " << address.text() << ": " << describe(*watch->source.error()) << "\n";
            return 2;
        }
        if (command && command->kind == ScriptCommand::Kind::recording) {
            watch->pass_rate = command->each;
            watch->source.next();
            continue;
        }
        if (command && command->kind == ScriptCommand::Kind::opened) {
            watch->opened = *command->picture;
            watch->source.next();
            continue;
        }
        if (command && command->kind == ScriptCommand::Kind::notice) {
            watch->notice = command->text;
            watch->source.next();
            continue;
        }
        return watch;
    }
}

int watch_headless(const WatchAddress& address, const std::string& end_shot) {
    auto started = start_watch(address);
    if (const int* status = std::get_if<int>(&started)) return *status;
    SessionWatch& watch = *std::get<std::unique_ptr<SessionWatch>>(started);
    ScriptFeed feed(std::move(watch.source));
    const auto run = std::make_unique<Run>(RunSetup{nullptr, std::move(watch.opened), nullptr, feed.reader(), true});
    // The painter's last line says what the run made: the watch is held to it.
    check_against_digest(feed, *run);
    run->machine.output.keep_in_current_folder();
    run->session.start_notice = watch.notice;
    const int status = script_end_status(address.text(), run_on_script(*run, feed));
    // Only a screen the painter saw: the run's end, or where the session stopped short.
    if ((status == 0 || status == 3) && !end_shot.empty())
        if (const std::optional<std::string> error = write_screen_png(end_shot, run->framebuffer)) {
            std::cerr << "ravelpix: " << *error << "\n";
            return 1;
        }
    return status;
}

} // namespace ravelpix

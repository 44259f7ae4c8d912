#include "host/page_run.hpp"

#include <unistd.h>

#include "host/script_run.hpp"

namespace ravelpix {

namespace {

// Puts the parts together around a run on opened: recorded from its start, reading its files
// through the recording (its recorded drops from the recording it plays, if any).
std::unique_ptr<PageRun> page_run(const PageRunSetup& setup, std::optional<OpenedPicture> opened, bool kept,
                                  const std::string& start_notice, std::unique_ptr<PagePlayer> player) {
    auto page = std::make_unique<PageRun>();
    page->player = std::move(player);
    page->recording = std::make_unique<PageRecording>(setup.pass_rate);
    if (opened) page->recording->recorder().opened(*opened);
    const Picture base = opened ? *opened->picture : Picture{};
    PictureReader read = [&page = *page, read_picture = setup.read_picture](const std::string& path) {
        return path.empty() && page.player ? page.player->feed().take_dropped() : read_picture(path);
    };
    page->run = std::make_unique<Run>(
        RunSetup{setup.file_calls, std::move(opened), nullptr, page->recording->reader(std::move(read)), true});
    page->run->machine.input.watch(&page->recording->recorder());
    if (!start_notice.empty()) {
        page->run->session.start_notice = start_notice;
        page->recording->recorder().notice(start_notice);
    }
    if (page->player) check_against_digest(page->player->feed(), *page->run);
    page->keeping = std::make_unique<PageKeeping>(page->run->framebuffer, page->run->state.file_name, base, kept);
    page->run->session.recovery = page->keeping->copy();
    return page;
}

// A recording in the page's file system, checked whole, or why it cannot be played (without
// the page's own path: the prompt box names the recording); the file goes.
std::variant<ScriptSource, std::string> read_recording(const std::string& path) {
    std::variant<ScriptSource, std::string> source = open_script(path);
    ::unlink(path.c_str());
    if (auto* why = std::get_if<std::string>(&source); why && why->starts_with(path + ": "))
        why->erase(0, path.size() + 2);
    return source;
}

// A run that plays a recording as the window plays one: from the picture it opened, with the
// line its start put in the prompt box, at its pace; its shots take no screenshots (the page
// has no files for them).
std::unique_ptr<PageRun> playing(const PageRunSetup& setup, ScriptSource source, const std::string& name,
                                 double now_ms, std::unique_ptr<PageLines> lines = nullptr) {
    std::optional<OpenedPicture> opened;
    if (source.first_opened()) opened = *source.first_opened();
    const int pass_rate = source.recorded_pass_rate().value_or(default_pass_rate);
    const std::string start_notice = source.notice();
    return page_run(setup, std::move(opened), false, start_notice,
                    std::make_unique<PagePlayer>(ScriptFeed(std::move(source), ScriptFeed::no_shot), name, pass_rate,
                                                 now_ms, std::move(lines)));
}

} // namespace

std::unique_ptr<PageRun> fresh_page_run(const PageRunSetup& setup, std::optional<OpenedPicture> kept,
                                        const std::string& start_notice) {
    const bool keeps = kept.has_value();
    return page_run(setup, std::move(kept), keeps, start_notice, nullptr);
}

std::variant<std::unique_ptr<PageRun>, std::string> playing_page_run(const PageRunSetup& setup,
                                                                     const std::string& path, double now_ms) {
    std::variant<ScriptSource, std::string> read = read_recording(path);
    if (auto* why = std::get_if<std::string>(&read)) return std::move(*why);
    return playing(setup, std::move(std::get<ScriptSource>(read)), shown_name(path), now_ms);
}

std::variant<std::monostate, std::unique_ptr<PageRun>, std::string> started_page_run(const PageRunSetup& setup,
                                                                                   FedRecording& fed, double now_ms) {
    // A recording names the picture its run opened, and the line its start showed, before its
    // first pass.
    for (;;) {
        const ScriptCommand* command = fed.source.peek();
        if (!command && fed.source.waiting()) return std::monostate{};
        if (!command && fed.source.error()) return "Cannot Play " + fed.name + ": " + describe(*fed.source.error());
        using K = ScriptCommand::Kind;
        if (!command || (command->kind != K::recording && command->kind != K::opened && command->kind != K::notice))
            return playing(setup, std::move(fed.source), fed.name, now_ms, std::move(fed.lines));
        fed.source.next();
    }
}

std::unique_ptr<PageRun> replayed_page_run(const PageRunSetup& setup, const std::string& path, const Picture& kept) {
    std::variant<ScriptSource, std::string> read = read_recording(path);
    if (!std::holds_alternative<ScriptSource>(read)) return nullptr;
    std::unique_ptr<PageRun> page = playing(setup, std::move(std::get<ScriptSource>(read)), shown_name(path), 0);
    // Replayed as ravelpix --script replays it, up to its last line.
    setup.file_calls->keep_for(page->keeping.get());
    setup.file_calls->hand_over_saves(false);
    const ScriptRunEnd end = run_on_script(*page->run, page->player->feed());
    setup.file_calls->hand_over_saves(true);
    page->player.reset();
    if (end.kind != ScriptRunEnd::Kind::ran_out || read_canvas(page->run->framebuffer) != kept) return nullptr;
    // The person's buttons are up, whatever the recording left down.
    page->run->machine.input.set_buttons(0);
    return page;
}

} // namespace ravelpix

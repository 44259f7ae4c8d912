#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "host/page_file_calls.hpp"
#include "host/page_keeping.hpp"
#include "host/page_player.hpp"
#include "host/page_recording.hpp"
#include "mainloop/run.hpp"

namespace ravelpix {

// What every run of the page is put together with.
struct PageRunSetup {
    KeepingFileCalls* file_calls;
    int pass_rate;
    PictureReader read_picture; // the files the page puts in its file system for the program
};

// One run of the page and what lives and goes with it: the recording it plays, if it plays
// one (the run takes its recorded drops from it), its own recording (the run reads its files
// through it), the run itself, and its copy for the browser's storage.
struct PageRun {
    std::unique_ptr<PagePlayer> player;
    std::unique_ptr<PageRecording> recording;
    std::unique_ptr<Run> run;
    std::unique_ptr<PageKeeping> keeping;

    // The recording so far, ended with what the run made so far: what replays to here.
    std::string recording_with_digest() const { return recording->so_far() + run->digest_line() + "\n"; }
};

// A run on a black canvas, or on the unsaved picture of an earlier visit or run, which it
// keeps until it is saved, with the line its start puts in the prompt box.
std::unique_ptr<PageRun> fresh_page_run(const PageRunSetup& setup, std::optional<OpenedPicture> kept,
                                        const std::string& start_notice);

// A run that plays the recording in the file at path (gone once read), from the picture the
// recording opened; or why it cannot be played.
std::variant<std::unique_ptr<PageRun>, std::string> playing_page_run(const PageRunSetup& setup,
                                                                     const std::string& path, double now_ms);

// A recording whose lines come as it plays, up to the start of its run (the lines before its
// first pass).
struct FedRecording {
    explicit FedRecording(std::string name) : name(std::move(name)) {}

    std::unique_ptr<PageLines> lines = std::make_unique<PageLines>();
    ScriptSource source{lines->feed()};
    std::string name; // as messages show it
};

// The run that plays a fed recording, once its start has come (the run then holds its lines);
// nothing while that is still to come; or why it cannot be played.
std::variant<std::monostate, std::unique_ptr<PageRun>, std::string> started_page_run(const PageRunSetup& setup,
                                                                                   FedRecording& fed, double now_ms);

// The run a recording the page kept (at path, gone once read) made, replayed to where it
// stood, its saves not handed over again, recording on; nothing when it cannot be read or does
// not replay to the picture kept with it.
std::unique_ptr<PageRun> replayed_page_run(const PageRunSetup& setup, const std::string& path, const Picture& kept);

} // namespace ravelpix

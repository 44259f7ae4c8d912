#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "formats/opening.hpp"
#include "script/line_feed.hpp"
#include "script/script_reader.hpp"
#include "share/session_watcher.hpp"
#include "share/share_address.hpp"

namespace ravelpix {

// A session being watched, up to its first pass: its lines fetched as they come, the reader
// they go through, and what the recording's start says of its run.
struct SessionWatch {
    explicit SessionWatch(const WatchAddress& address) : watcher(address, lines) {}

    LineQueue lines;
    SessionWatcher watcher;
    ScriptSource source{lines};
    std::optional<OpenedPicture> opened; // the picture the painter's run opened
    std::string notice;                  // the line its start put in the prompt box
    int pass_rate = 0;                   // that the painter's run went at
};

// Connects to a session and reads its start (its first line, the picture its run opened): the
// watch, or the exit status to end with after saying on standard error why it cannot be had.
std::variant<std::unique_ptr<SessionWatch>, int> start_watch(const WatchAddress& address);

// Follows the session headless until the painter's run ends, then writes its last screen to
// end_shot (when one is named); returns the replay's exit status. The files the run saves
// are saved in the current folder, whatever folder the painter named.
int watch_headless(const WatchAddress& address, const std::string& end_shot);

} // namespace ravelpix

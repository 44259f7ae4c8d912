// The time from a line the painter writes to the same line taken by a watcher's run, for many
// watchers at once: a painter's recording written at its recorded pace, the project's own
// publisher following it into a session server, the project's own watchers (each with its run,
// headless) on any of the servers given. Prints the median, the 99th percentile and the worst.
//   share_latency PAINTER_URL RECORDING REPEATS WATCHERS WATCH_URL...
// The painter's password comes from RAVELPIX_SHARE_PASSWORD.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/script_host.hpp"
#include "script/line_feed.hpp"
#include "share/session_publisher.hpp"
#include "share/session_watcher.hpp"

using namespace ravelpix;
using Clock = std::chrono::steady_clock;

namespace {

// The lines of a watcher's stream, with the moment its run took each.
class TimedLines : public LineFeed {
  public:
    Next next(TextLine& line) override {
        const Next next = queue.next(line);
        if (next == Next::line) {
            taken.emplace_back(line.number, Clock::now());
            first_taken = 1;
        }
        return next;
    }
    void wait() override { queue.wait(); }
    bool lines_waiting() override { return queue.lines_waiting(); }
    std::string error() override { return queue.error(); }

    LineQueue queue;
    std::vector<std::pair<int, Clock::time_point>> taken;
    std::atomic<int> first_taken{0}; // for the painter's thread: the first line is in
};

// The recording's lines, its body repeated, each with the time after the one before it at which
// it is written (its passes at the recorded rate; an idle line written whole when its seconds
// are over).
struct TimedLine {
    std::string text;
    double after_seconds;
};
std::vector<TimedLine> painting(const std::string& path, int repeats, int rate) {
    std::ifstream in(path);
    std::vector<std::string> head, body;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) continue;
        if (line.starts_with("recording") || line.starts_with("opened")) head.push_back(line);
        // Without its end (the exit offer's keys), so that the run goes on to the last repeat.
        else if (!line.starts_with("digest") && !line.starts_with("key")) body.push_back(line);
    }
    std::vector<TimedLine> lines;
    double passes = 0;
    if (head.empty() || !head.front().starts_with("recording"))
        head.insert(head.begin(), "recording " + std::to_string(recording_format) + " " + std::to_string(rate));
    for (const std::string& line : head)
        lines.push_back({line, 0});
    for (int i = 0; i < repeats; ++i)
        for (const std::string& line : body) {
            lines.push_back({line, passes / rate});
            passes = 0;
            long count = 1, each = 0;
            if (std::sscanf(line.c_str(), "pass %ld", &count) == 1 || line == "pass") passes = static_cast<double>(count);
            if (std::sscanf(line.c_str(), "idle %ld %ld", &count, &each) == 2) lines.back().after_seconds += static_cast<double>(count);
        }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: share_latency PAINTER_URL RECORDING REPEATS WATCHERS WATCH_URL...\n");
        return 2;
    }
    const auto share = parse_share_address(argv[1]);
    const int repeats = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    const char* password = std::getenv("RAVELPIX_SHARE_PASSWORD");
    if (!std::holds_alternative<ShareAddress>(share) || repeats < 1 || count < 1 || !password) {
        std::fprintf(stderr, "share_latency: a share address, repeats, watchers and RAVELPIX_SHARE_PASSWORD\n");
        return 2;
    }
    std::vector<TimedLine> lines = painting(argv[2], repeats, default_pass_rate);
    lines.push_back({"digest " + std::string(64, '0') + " " + std::string(64, '0'), 0.5});
    const std::string session = new_session_name();
    char folder_pattern[] = "/tmp/share-latency-XXXXXX";
    const std::string folder = ::mkdtemp(folder_pattern);
    const std::string recording = folder + "/painter.script";

    // The watchers first, on the servers in turn, so that every line reaches them live.
    std::vector<std::unique_ptr<TimedLines>> feeds;
    std::vector<std::unique_ptr<SessionWatcher>> watchers;
    for (int i = 0; i < count; ++i) {
        const auto address = parse_watch_address(std::string(argv[5 + i % (argc - 5)]) + "/" + session);
        feeds.push_back(std::make_unique<TimedLines>());
        watchers.push_back(std::make_unique<SessionWatcher>(std::get<WatchAddress>(address), feeds.back()->queue));
        if (const auto error = watchers.back()->start()) {
            std::fprintf(stderr, "share_latency: %s\n", error->c_str());
            return 1;
        }
    }
    std::vector<std::thread> runs;
    std::atomic<int> exact{0};
    for (auto& feed : feeds)
        runs.emplace_back([&feed, &exact] {
            ScriptFeed script{ScriptSource(*feed)};
            const auto run = std::make_unique<Run>(RunSetup{nullptr, std::nullopt, nullptr, script.reader()});
            const ScriptRunEnd end = run_on_script(*run, script);
            if (end.kind != ScriptRunEnd::Kind::script_failed) ++exact;
        });

    // The painter: each line written and flushed as the recorder does, at the recorded pace.
    std::FILE* out = std::fopen(recording.c_str(), "w");
    SessionPublisher publisher(std::get<ShareAddress>(share), password, session, recording,
                               [](const std::string& said) { std::fputs(said.c_str(), stderr); });
    std::vector<Clock::time_point> written;
    // The recording's first line makes the stream; the figures are those of the lines after it.
    const auto first_written = Clock::now();
    std::fputs((lines.front().text + "\n").c_str(), out);
    std::fflush(out);
    written.push_back(first_written);
    auto all_have_it = [&] {
        for (const auto& watcher_lines : feeds)
            if (!watcher_lines->queue.lines_waiting() && watcher_lines->first_taken.load() == 0) return false;
        return true;
    };
    while (!all_have_it())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double start_ms = std::chrono::duration<double, std::milli>(Clock::now() - first_written).count();
    auto due = Clock::now();
    const auto started = due;
    for (const TimedLine& line : std::vector<TimedLine>(lines.begin() + 1, lines.end())) {
        due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(line.after_seconds));
        std::this_thread::sleep_until(due);
        std::fputs((line.text + "\n").c_str(), out);
        std::fflush(out);
        written.push_back(Clock::now());
    }
    const double painted_seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const bool sent = publisher.finish(std::chrono::seconds(30));
    for (std::thread& run : runs)
        run.join();
    std::fclose(out);

    std::vector<double> latencies;
    std::size_t missing = 0;
    for (const auto& feed : feeds) {
        for (const auto& [number, at] : feed->taken)
            if (number >= 2 && static_cast<std::size_t>(number) <= written.size())
                latencies.push_back(std::chrono::duration<double, std::milli>(at - written[static_cast<std::size_t>(number) - 1]).count());
        missing += written.size() - std::min(written.size(), feed->taken.size());
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double share_of) { return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(share_of * static_cast<double>(latencies.size() - 1))]; };
    std::printf("session %s: %zu lines over %.1f s, %d watchers, all sent: %s, runs not failed: %d, lines missed: %zu\n",
                session.c_str(), lines.size(), painted_seconds, count, sent ? "yes" : "no", exact.load(), missing);
    std::printf("the first line (the stream made) reached every watcher's run after %.0f ms\n", start_ms);
    std::printf("line written -> taken by a watcher's run: median %.2f ms, p99 %.2f ms, worst %.2f ms (%zu samples)\n",
                at(0.5), at(0.99), latencies.empty() ? 0.0 : latencies.back(), latencies.size());
    std::printf("painted_seconds %.3f\n", painted_seconds);
    std::remove(recording.c_str());
    ::rmdir(folder.c_str());
    return sent && missing == 0 ? 0 : 1;
}

#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "script/line_feed.hpp"
#include "share/nats_handles.hpp"
#include "share/session_stream.hpp"
#include "share/share_address.hpp"

namespace ravelpix {

// Fetches a watched session's lines, on a thread of its own, for a script reader to take as
// they come: from the stream's first line to the painter's last (the digest line), each as the
// painter's live message brings it, and whatever the live messages did not bring (lines from
// before the watcher came, or from while its connection was away) asked of the stream by its
// place in it, so that every line comes once and in order. It only asks and listens: it
// publishes nothing into any session, and the server lets it do nothing else. Once it has the
// last line, or the reader abandons the lines, it lets its connection go. Given a silence
// limit, the lines end once none has come for that long (a painter's run that was killed).
class SessionWatcher : public LineFeed {
  public:
    explicit SessionWatcher(const WatchAddress& address, std::optional<std::chrono::seconds> silence_limit = {});
    ~SessionWatcher() override; // stops
    SessionWatcher(const SessionWatcher&) = delete;
    SessionWatcher& operator=(const SessionWatcher&) = delete;

    // Connects and starts fetching; why it cannot, when it cannot.
    std::optional<std::string> start();
    // Whether the lines ended because none came for the silence limit.
    bool fell_silent() const { return m_fell_silent; }

    Next next(TextLine& line) override;
    void wait() override { m_lines.wait(); }
    bool lines_waiting() override { return m_lines.lines_waiting(); }
    std::string error() override { return m_lines.error(); }
    int ready_fd() override { return m_ready_fd; }
    void abandon() override { stop(); }

  private:
    void stop();
    void run();
    void follow();
    void told(); // the lines changed: the reader's descriptor turns readable
    std::optional<std::string> fetch(std::uint64_t sequence, bool& missing);
    void deliver(std::uint64_t sequence, const std::string& text);
    void sleep(int timeout_ms);
    static void live(natsConnection*, natsSubscription*, natsMsg* message, void* closure);
    static void reconnected(natsConnection*, void* closure);
    static void last_call(void* closure);
    static void closed(natsConnection*, void* closure);

    WatchAddress m_address;
    std::optional<std::chrono::seconds> m_silence_limit;
    SessionStream m_names;
    LineQueue m_lines;
    int m_ready_fd = -1; // an eventfd
    NatsOptions m_options;
    LastCalls m_last_calls;
    NatsConnection m_connection;
    JetStream m_stream;
    NatsSubscription m_live_subscription;
    std::atomic<std::uint64_t> m_next{1}; // the stream sequence of the line wanted next
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint64_t, std::string> m_live; // lines that came live, by their place
    bool m_woken = false;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_fell_silent{false};
    std::thread m_thread;
};

} // namespace ravelpix

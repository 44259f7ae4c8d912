#pragma once
#include <atomic>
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

// Fetches a watched session's lines into a LineQueue, on a thread of its own, from the
// stream's first line to the painter's last (the digest line): each as the painter's live
// message brings it, and whatever the live messages did not bring (lines from before the
// watcher came, or from while its connection was away) asked of the stream by its place in
// it, so that every line comes once and in order. It only asks and listens: it publishes
// nothing into any session, and the server lets it do nothing else.
class SessionWatcher {
  public:
    SessionWatcher(const WatchAddress& address, LineQueue& lines);
    ~SessionWatcher(); // stops
    SessionWatcher(const SessionWatcher&) = delete;
    SessionWatcher& operator=(const SessionWatcher&) = delete;

    // Connects and starts fetching; why it cannot, when it cannot.
    std::optional<std::string> start();

  private:
    void run();
    std::optional<std::string> fetch(std::uint64_t sequence, bool& missing);
    void deliver(std::uint64_t sequence, const std::string& text);
    void sleep(int timeout_ms);
    static void live(natsConnection*, natsSubscription*, natsMsg* message, void* closure);
    static void reconnected(natsConnection*, void* closure);
    static void last_call(void* closure);
    static void closed(natsConnection*, void* closure);

    WatchAddress m_address;
    SessionStream m_names;
    LineQueue& m_lines;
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
    std::thread m_thread;
};

} // namespace ravelpix

#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "share/nats_handles.hpp"
#include "share/recording_follower.hpp"
#include "share/session_stream.hpp"
#include "share/share_address.hpp"

namespace ravelpix {

// Streams a recording into its session's stream while the recorder writes it, on a thread of
// its own, so that the window never waits on the network. The file is the truth: each of its
// lines goes out once, in order (its id from its line number, which the stream refuses twice,
// and the stream's last sequence expected with it); whenever the connection comes back, the
// stream's last message says where the file goes on. While the server is away the painting
// goes on, and what was written meanwhile follows when it is back.
class SessionPublisher {
  public:
    using Say = std::function<void(const std::string& line)>;

    SessionPublisher(const ShareAddress& address, std::string password, const std::string& session,
                     const std::string& recording, Say say);
    ~SessionPublisher(); // stops at once
    SessionPublisher(const SessionPublisher&) = delete;
    SessionPublisher& operator=(const SessionPublisher&) = delete;

    // The recording is whole: sends what is left, waiting at most `patience` for the server
    // (again after a time that ran out). True when the stream holds all of it.
    bool finish(std::chrono::milliseconds patience);

  private:
    enum class Sent { yes, retry, resync };
    void run();
    bool prepare();
    Sent publish(const RecordingMessage& message);
    void wait(int timeout_ms);
    void wake();
    void say_once(const std::string& line);
    static void disconnected(natsConnection*, void* closure);
    static void reconnected(natsConnection*, void* closure);
    static void async_error(natsConnection*, natsSubscription*, natsStatus status, void* closure);
    static void closed(natsConnection*, void* closure);

    ShareAddress m_address;
    std::string m_password;
    SessionStream m_names;
    std::string m_recording;
    RecordingFollower m_follower;
    Say m_say;
    int m_wake_fd = -1;
    int m_notify_fd = -1;
    NatsOptions m_options;
    LastCalls m_last_calls;
    NatsConnection m_connection;
    JetStream m_stream;
    std::uint64_t m_last_sequence = 0;
    std::int64_t m_replicas = 3; // one where the server is alone
    std::string m_said;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_lost{false}; // the connection went while connected once
    std::atomic<bool> m_finishing{false};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_done_changed;
    bool m_done = false; // all of the recording is in the stream (once finishing)
    bool m_over = false; // the thread has nothing more to do
    std::thread m_thread;
};

} // namespace ravelpix

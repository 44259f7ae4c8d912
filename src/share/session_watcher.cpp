/*
 * Turns a session's stream into a queue of lines in stream order. start() connects, subscribes to
 * the live subject and starts run(); follow() then takes the line at m_next from the live copies
 * in m_live or, failing that, asks the stream for it, and deliver() queues it in m_lines. The
 * reader takes lines with next(), and m_ready_fd turns readable when the queue is worth another
 * look. m_mutex guards m_live and m_woken, which the NATS callbacks share with the worker.
 */
#include "share/session_watcher.hpp"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

#include "script/script.hpp"

namespace ravelpix {

namespace {

// How long a watcher waits for a session that is not on the server yet: its painter may have
// only just started.
constexpr auto session_start_patience = std::chrono::seconds(30);

} // namespace

SessionWatcher::SessionWatcher(const WatchAddress& address, std::optional<std::chrono::seconds> silence_limit)
    : m_address(address), m_silence_limit(silence_limit), m_names(address.session),
      m_ready_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SessionWatcher::~SessionWatcher() {
    // The worker is joined before the handles go, because follow() uses them without a lock.
    stop();
    if (m_thread.joinable()) m_thread.join();
    // The callbacks name this object: the connection goes before it does, and its last calls.
    m_stream.reset();
    if (m_connection) {
        // When the worker ran, it has closed the connection already; after a start() that failed
        // later than the connect, this is the first close. The subscription is destroyed only
        // after its last call has arrived.
        natsConnection_Close(m_connection.get());
        m_last_calls.wait();
    }
    m_live_subscription.reset();
    m_connection.reset();
    if (m_ready_fd >= 0) ::close(m_ready_fd);
}

void SessionWatcher::stop() {
    m_stopping = true;
    {
        // m_woken changes under the mutex, so a sleep() that has just checked its condition cannot
        // miss the notice.
        const std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_all();
}

LineFeed::Next SessionWatcher::next(TextLine& line) {
    const Next next = m_lines.next(line);
    if (next != Next::not_yet || m_ready_fd < 0) return next;
    // Emptied before the queue is looked at again, so that a line put meanwhile tells anew
    // (nothing to read: nothing was told).
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = ::read(m_ready_fd, &count, sizeof count);
    // Without this second look, a line put between the first look and the read would stay queued
    // with its signal already used up.
    return m_lines.next(line);
}

// Call it after the queue has changed. Signals add up: three before a read leave a count of 3,
// which one read clears.
void SessionWatcher::told() {
    if (m_ready_fd < 0) return;
    const std::uint64_t one = 1;
    // Fails only with the count at its top, readable already.
    [[maybe_unused]] const ssize_t written = ::write(m_ready_fd, &one, sizeof one);
}

// Gives the reason on failure and nothing on success; what was opened before a failure stays in
// the members for the destructor. To be called once, since assigning over a running thread ends
// the program.
std::optional<std::string> SessionWatcher::start() {
    const std::string server = m_address.server.url();
    m_options = share_options(m_address.server, std::getenv("RAVELPIX_SHARE_CA"));
    if (!m_options) return "cannot watch on " + server + ": " + nats_error(NATS_ERR);
    natsOptions_SetReconnectedCB(m_options.get(), reconnected, this);
    natsOptions_SetClosedCB(m_options.get(), closed, this);
    natsOptions_SetSendAsap(m_options.get(), true);
    natsConnection* raw = nullptr;
    if (const natsStatus status = natsConnection_Connect(&raw, m_options.get()); status != NATS_OK)
        return "cannot reach " + server + ": " + nats_error(status);
    m_last_calls.expect();
    m_connection.reset(raw);
    jsCtx* raw_stream = nullptr;
    jsOptions stream_options;
    jsOptions_Init(&stream_options);
    stream_options.Wait = 3000;
    if (const natsStatus status = natsConnection_JetStream(&raw_stream, m_connection.get(), &stream_options);
        status != NATS_OK)
        return "cannot watch on " + server + ": " + nats_error(status);
    m_stream.reset(raw_stream);
    // Listening before the first line is asked for, so that no line falls between the two.
    natsSubscription* subscription = nullptr;
    if (const natsStatus status =
            natsConnection_Subscribe(&subscription, m_connection.get(), m_names.live_subject.c_str(), live, this);
        status != NATS_OK)
        return "cannot watch on " + server + ": " + nats_error(status);
    m_live_subscription.reset(subscription);
    // A second call to wait for, beside that of closed(); announced before the callback is set, so
    // it cannot arrive unexpected.
    m_last_calls.expect();
    natsSubscription_SetOnCompleteCB(subscription, last_call, this);
    // Started last, as the worker uses the connection and stream set above.
    m_thread = std::thread([this] { run(); });
    return std::nullopt;
}

void SessionWatcher::live(natsConnection*, natsSubscription*, natsMsg* message, void* closure) {
    auto* self = static_cast<SessionWatcher*>(closure);
    const NatsMessage owned(message);
    const char* header = nullptr;
    if (natsMsgHeader_Get(message, stream_sequence_header, &header) != NATS_OK || !header) return;
    std::uint64_t sequence = 0;
    const auto [end, error] = std::from_chars(header, header + std::strlen(header), sequence);
    // The whole header has to be a number: "42" passes, "42x" does not. Sequences below m_next
    // have been delivered already.
    if (error != std::errc{} || *end != '\0' || sequence < self->m_next) return;
    {
        const std::lock_guard lock(self->m_mutex);
        // Lines far ahead are asked for again when their turn comes.
        if (self->m_live.size() < 4096)
            self->m_live.emplace(sequence, std::string(natsMsg_GetData(message),
                                                       static_cast<std::size_t>(natsMsg_GetDataLength(message))));
    }
    self->m_changed.notify_all();
}

// Counts one arrival for each expect() in start(): the subscription's end and, through closed(),
// the connection's.
void SessionWatcher::last_call(void* closure) {
    static_cast<SessionWatcher*>(closure)->m_last_calls.arrived();
}

void SessionWatcher::closed(natsConnection*, void* closure) {
    last_call(closure);
}

// Live messages sent while the connection was away do not come again, so the worker is woken to
// ask the stream for them.
void SessionWatcher::reconnected(natsConnection*, void* closure) {
    auto* self = static_cast<SessionWatcher*>(closure);
    {
        const std::lock_guard lock(self->m_mutex);
        self->m_woken = true;
    }
    self->m_changed.notify_all();
}

// Until the line wanted next comes live, the connection is back, or the time is up.
void SessionWatcher::sleep(int timeout_ms) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                       [this] { return m_woken || m_stopping || m_live.contains(m_next); });
    // Cleared under the lock, so one wake ends one sleep, even a wake that came before the sleep
    // began.
    m_woken = false;
}

// The stream's message at a place; nothing when there is none (missing: no stream at all).
std::optional<std::string> SessionWatcher::fetch(std::uint64_t sequence, bool& missing) {
    jsDirectGetMsgOptions at;
    jsDirectGetMsgOptions_Init(&at);
    at.Sequence = sequence;
    natsMsg* raw = nullptr;
    const natsStatus status = js_DirectGetMsg(&raw, m_stream.get(), m_names.stream.c_str(), nullptr, &at);
    const NatsMessage message(raw);
    // No responders means that nothing on the server answers for this stream; other failures, such
    // as a place not filled yet, leave it false.
    missing = status == NATS_NO_RESPONDERS;
    if (status != NATS_OK) return std::nullopt;
    return std::string(natsMsg_GetData(raw), static_cast<std::size_t>(natsMsg_GetDataLength(raw)));
}

void SessionWatcher::deliver(std::uint64_t sequence, const std::string& text) {
    const int number = static_cast<int>(sequence);
    // One message must be one line, or the numbers after it would no longer match; the watch ends
    // with an error.
    if (text.find_first_of("\r\n") != std::string::npos) {
        m_lines.fail("line " + std::to_string(number) + ": a message of the session holds more than one line");
        m_stopping = true;
        return;
    }
    // A longer text is cut at max_script_line, and the last field tells the reader so.
    TextLine line{number, text.substr(0, max_script_line), text.size() > max_script_line};
    // The digest line is the painter's last.
    const bool last = text.starts_with("digest ");
    m_lines.put(std::move(line));
    if (last) {
        // Ended after the put, so the reader still gets the digest line.
        m_lines.end();
        m_stopping = true;
    }
}

void SessionWatcher::run() {
    follow();
    // The ways out of follow() that end or fail the queue do not signal by themselves; without
    // this a reader waiting on the descriptor would not notice.
    told();
    // Nothing more is asked or listened for.
    natsConnection_Close(m_connection.get());
}

void SessionWatcher::follow() {
    const auto started = std::chrono::steady_clock::now();
    auto last_line_at = started;
    bool found = false;
    while (!m_stopping) {
        const std::uint64_t sequence = m_next;
        std::optional<std::string> text;
        {
            const std::lock_guard lock(m_mutex);
            if (const auto it = m_live.find(sequence); it != m_live.end()) text = std::move(it->second);
            // Drops the wanted copy and all before it: at sequence 5, copies 3 and 5 go and 8
            // stays. An older one can be there when live() compared it just before m_next moved
            // on.
            m_live.erase(m_live.begin(), m_live.upper_bound(sequence));
        }
        if (!text) {
            bool missing = false;
            // Asked without the lock, so live() can go on storing lines during the request.
            text = fetch(sequence, missing);
            if (!text) {
                // The limit holds only until the stream has once answered; after that a missing
                // stream is simply asked for again.
                if (missing && !found && std::chrono::steady_clock::now() - started > session_start_patience) {
                    m_lines.fail("there is no session " + m_address.session + " on " + m_address.server.url());
                    return;
                }
                found = found || !missing;
                // Silence counts from the last line delivered, or from the start before any. It is
                // looked at only when no line is to be had, so the end can come a sleep later than
                // the limit.
                if (found && m_silence_limit && std::chrono::steady_clock::now() - last_line_at >= *m_silence_limit) {
                    // Set before the end, so a reader that sees the end finds the reason.
                    m_fell_silent = true;
                    m_lines.end();
                    return;
                }
                // A live copy of the wanted line ends the sleep early; the timeout covers one that
                // was missed.
                sleep(missing ? 250 : 1000);
                continue;
            }
            found = true;
        }
        deliver(sequence, *text);
        told();
        last_line_at = std::chrono::steady_clock::now();
        m_next = sequence + 1;
    }
}

} // namespace ravelpix

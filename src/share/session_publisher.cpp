/*
 * Copies a recording's lines into a NATS JetStream stream on a worker thread and repeats each
 * stored line on a live subject. The constructor sets up the options and starts run(), which
 * connects, lets prepare() line the file up with the stream's last message, then takes a message
 * from the follower, gives it to publish() and confirms it with sent() after the acknowledgement.
 * The connection callbacks and finish() reach the worker through atomic flags and an eventfd that
 * ends its poll, while m_done and m_over are handed back under m_mutex.
 */
#include "share/session_publisher.hpp"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "script/script.hpp"

namespace ravelpix {

namespace {

// Null, text without a leading digit and a number too big for 64 bits all give 0; reading stops at
// the first other character, so "42x" gives 42.
std::uint64_t number_of(const char* text) {
    std::uint64_t value = 0;
    if (text) std::from_chars(text, text + std::strlen(text), value);
    return value;
}

} // namespace

SessionPublisher::SessionPublisher(const ShareAddress& address, std::string password, const std::string& session,
                                   const std::string& recording, Say say)
    : m_address(address), m_password(std::move(password)), m_names(session), m_recording(recording),
      m_follower(recording), m_say(std::move(say)) {
    // Non-blocking, because wait() reads until nothing is left and would hang on an emptied
    // counter otherwise.
    m_wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The recorder's writes wake the thread; a second's look covers a notice missed.
    m_notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notify_fd >= 0) inotify_add_watch(m_notify_fd, recording.c_str(), IN_MODIFY);
    m_options = share_options(address.server, std::getenv("RAVELPIX_SHARE_CA"));
    if (m_options) {
        natsOptions* options = m_options.get();
        natsOptions_SetUserInfo(options, m_address.user.c_str(), m_password.c_str());
        natsOptions_SetDisconnectedCB(options, disconnected, this);
        natsOptions_SetReconnectedCB(options, reconnected, this);
        natsOptions_SetErrorHandler(options, async_error, this);
        natsOptions_SetClosedCB(options, closed, this);
        // A server out of reach then gives NATS_NOT_YET_CONNECTED and the library keeps trying;
        // the first success is reported through reconnected().
        natsOptions_SetRetryOnFailedConnect(options, true, reconnected, this);
        natsOptions_SetSendAsap(options, true);
    } else {
        // Without options run() skips both of its loops and sets m_over, so finish() returns false
        // without using up its patience.
        say_once("ravelpix: cannot share: " + nats_error(NATS_ERR));
    }
    // Started last, since run() uses the descriptors and options set up above without a lock.
    m_thread = std::thread([this] { run(); });
}

// The flag is set before the wake, so the worker finds it when its poll returns. It is joined
// before the handles go, because run() uses them to its end.
SessionPublisher::~SessionPublisher() {
    m_stopping = true;
    wake();
    if (m_thread.joinable()) m_thread.join();
    // The callbacks name this object: the connection goes before it does, and its last calls.
    m_stream.reset();
    if (m_connection) {
        // The closed call comes from a library thread, possibly after this returns; run()
        // announced it with expect(), and the wait below holds until it has arrived.
        natsConnection_Close(m_connection.get());
        m_last_calls.wait();
    }
    m_connection.reset();
    // The descriptors go last, as callbacks write to m_wake_fd until the connection is closed.
    if (m_notify_fd >= 0) ::close(m_notify_fd);
    if (m_wake_fd >= 0) ::close(m_wake_fd);
}

// Also returns early, with false, when the worker has ended without finishing. A call that runs
// out of time leaves m_finishing set, so the worker carries on and a later call can still return
// true.
bool SessionPublisher::finish(std::chrono::milliseconds patience) {
    m_finishing = true;
    wake();
    std::unique_lock lock(m_mutex);
    m_done_changed.wait_for(lock, patience, [this] { return m_done || m_over; });
    return m_done;
}

// The write adds to a counter, so a wake sent while the worker is busy is kept and ends its next
// poll at once.
void SessionPublisher::wake() {
    const std::uint64_t one = 1;
    if (m_wake_fd >= 0) [[maybe_unused]] auto written = ::write(m_wake_fd, &one, sizeof one);
}

// Until the recorder writes, the connection changes, or the time is up.
void SessionPublisher::wait(int timeout_ms) {
    // poll() skips a negative descriptor, so without inotify the wake-ups and the timeout still
    // work.
    pollfd watched[2] = {{m_wake_fd, POLLIN, 0}, {m_notify_fd, POLLIN, 0}};
    if (::poll(watched, 2, timeout_ms) <= 0) return;
    char drained[4096];
    // What is read does not matter, since run() looks at the flags and the file again; left
    // unread, it would make every later poll return at once.
    for (const pollfd& watch : watched)
        if (watch.revents & POLLIN)
            while (::read(watch.fd, drained, sizeof drained) > 0) {
            }
}

// Compares with the last line only: a retry that fails the same way is told once, but A, B, A is
// told three times. m_said needs no lock, as the constructor uses it before the thread starts and
// the worker alone after that.
void SessionPublisher::say_once(const std::string& line) {
    if (line == m_said) return;
    m_said = line;
    m_say(line + "\n");
}

void SessionPublisher::disconnected(natsConnection*, void* closure) {
    auto* self = static_cast<SessionPublisher*>(closure);
    // Only a change from connected to not connected counts as a loss.
    if (self->m_connected.exchange(false)) self->m_lost = true;
    self->wake();
}

void SessionPublisher::reconnected(natsConnection*, void* closure) {
    auto* self = static_cast<SessionPublisher*>(closure);
    // m_lost is left as it is, so a drop and return between two looks of the worker still makes it
    // run prepare() again.
    self->m_connected = true;
    self->wake();
}

void SessionPublisher::closed(natsConnection*, void* closure) {
    static_cast<SessionPublisher*>(closure)->m_last_calls.arrived();
}

void SessionPublisher::async_error(natsConnection*, natsSubscription*, natsStatus, void* closure) {
    static_cast<SessionPublisher*>(closure)->wake();
}

// The session's stream made (or found), and the file's place after the stream's last message.
bool SessionPublisher::prepare() {
    const char* subjects[] = {m_names.lines_subject.c_str()};
    jsStreamConfig config;
    jsStreamConfig_Init(&config);
    config.Name = m_names.stream.c_str();
    config.Subjects = subjects;
    config.SubjectsLen = 1;
    config.Storage = js_FileStorage;
    config.MaxBytes = session_max_bytes;
    config.MaxAge = session_max_age_ns;
    config.MaxMsgSize = static_cast<std::int32_t>(max_script_line);
    config.Duplicates = duplicate_window_ns;
    // A full session refuses more rather than dropping its first lines, which late watchers need.
    config.Discard = js_DiscardNew;
    // Needed for js_DirectGetMsg, with which prepare() and the watchers read single messages.
    config.AllowDirect = true;
    jsStreamInfo* raw_info = nullptr;
    jsErrCode code{};
    config.Replicas = m_replicas;
    natsStatus status = js_AddStream(&raw_info, m_stream.get(), &config, nullptr, &code);
    // A server that cannot replicate refuses three copies; one is asked for instead, and
    // m_replicas keeps that for later calls.
    if (code == JSStreamReplicasNotSupportedErr) {
        m_replicas = config.Replicas = 1;
        status = js_AddStream(&raw_info, m_stream.get(), &config, nullptr, &code);
    }
    // The name is taken by a stream with other settings, for instance another replica count; it is
    // used as it stands.
    if (code == JSStreamNameExistErr) status = js_GetStreamInfo(&raw_info, m_stream.get(), config.Name, nullptr, &code);
    StreamInfo info(raw_info);
    if (status != NATS_OK) {
        // While disconnected nothing is said here, as run() reports the loss itself.
        if (m_connected) say_once("ravelpix: the session's stream cannot be had: " + nats_error(status));
        return false;
    }
    std::string last_id;
    m_last_sequence = info->State.LastSeq;
    if (m_last_sequence > 0) {
        jsDirectGetMsgOptions last;
        jsDirectGetMsgOptions_Init(&last);
        last.Sequence = m_last_sequence;
        natsMsg* raw = nullptr;
        status = js_DirectGetMsg(&raw, m_stream.get(), config.Name, nullptr, &last);
        NatsMessage message(raw);
        if (status != NATS_OK) return false;
        const char* id = nullptr;
        const char* sequence = nullptr;
        natsMsgHeader_Get(raw, "Nats-Msg-Id", &id);
        natsMsgHeader_Get(raw, "Nats-Sequence", &sequence);
        // An empty id would mean an empty stream, so a message without an id gets one that matches
        // no line.
        last_id = id ? id : "?";
        m_last_sequence = number_of(sequence);
    }
    if (!m_follower.resume_after(last_id)) {
        say_once("ravelpix: the session's stream " + m_names.stream + " holds a message (" + last_id +
                 ") that is no line of " + m_recording + "; nothing more is sent to it");
        // Trying again could not help, so the worker's loop is ended as well.
        m_stopping = true;
        return false;
    }
    return true;
}

SessionPublisher::Sent SessionPublisher::publish(const RecordingMessage& message) {
    natsMsg* raw = nullptr;
    if (natsMsg_Create(&raw, m_names.lines_subject.c_str(), nullptr, message.text.data(),
                       static_cast<int>(message.text.size())) != NATS_OK)
        return Sent::retry;
    NatsMessage line(raw);
    jsPubOptions options;
    jsPubOptions_Init(&options);
    options.MsgId = message.id.c_str();
    // The server stores the line only if its last sequence is this one: expecting 41, it becomes
    // 42. Together with the message id this keeps a line whose acknowledgement was lost from being
    // stored twice.
    options.ExpectLastSeq = m_last_sequence; // 0: an empty stream, which cannot be asked for
    options.MaxWait = 3000;
    jsPubAck* raw_ack = nullptr;
    jsErrCode code{};
    const natsStatus status = js_PublishMsg(&raw_ack, m_stream.get(), raw, &options, &code);
    PublishAck ack(raw_ack);
    if (status == NATS_OK) {
        m_last_sequence = ack->Sequence;
        // Watchers take it from here at once; one who misses it asks the stream.
        natsMsg* raw_live = nullptr;
        // A failure from here on does not change the result, since the stream already holds the
        // line.
        if (natsMsg_Create(&raw_live, m_names.live_subject.c_str(), nullptr, message.text.data(),
                           static_cast<int>(message.text.size())) == NATS_OK) {
            NatsMessage live(raw_live);
            const std::string sequence = std::to_string(ack->Sequence);
            natsMsgHeader_Set(raw_live, stream_sequence_header, sequence.c_str());
            natsConnection_PublishMsg(m_connection.get(), raw_live);
        }
        return Sent::yes;
    }
    // The stream stands elsewhere than m_last_sequence says, so prepare() has to ask it again.
    if (code == JSStreamWrongLastSequenceErr) return Sent::resync;
    // No usable answer came: the follower stays where it is and run() tries again after a short
    // pause.
    if (status == NATS_TIMEOUT || status == NATS_CONNECTION_DISCONNECTED || status == NATS_NOT_YET_CONNECTED ||
        status == NATS_NO_RESPONDERS || !m_connected)
        return Sent::retry;
    say_once("ravelpix: the stream refused line " + message.id + " of the session: " + nats_error(status));
    return Sent::resync;
}

void SessionPublisher::run() {
    const std::string server = m_address.server.url();
    while (!m_stopping && m_options && !m_connection) {
        natsConnection* raw = nullptr;
        const natsStatus status = natsConnection_Connect(&raw, m_options.get());
        if (status == NATS_OK || status == NATS_NOT_YET_CONNECTED) {
            // Announced once a connection exists, since only then will closed() be called for the
            // destructor to wait on.
            m_last_calls.expect();
            m_connection.reset(raw);
            // reconnected() is not called for a first connection that succeeds at once, so the
            // flag is set here.
            if (status == NATS_OK) m_connected = true;
            else
                say_once("ravelpix: cannot reach " + server + " yet; the session is kept in " + m_recording +
                         " and goes to the server once it can be reached");
            break;
        }
        say_once("ravelpix: cannot share on " + server + ": " + nats_error(status));
        wait(1000);
    }
    jsCtx* raw_stream = nullptr;
    jsOptions stream_options;
    jsOptions_Init(&stream_options);
    stream_options.Wait = 3000;
    if (m_connection && natsConnection_JetStream(&raw_stream, m_connection.get(), &stream_options) == NATS_OK)
        m_stream.reset(raw_stream);
    bool ready = false;
    bool lost_said = false;
    while (!m_stopping && m_stream) {
        if (m_lost.exchange(false)) {
            ready = false; // where the stream stands is asked again
            if (!lost_said)
                say_once("ravelpix: lost " + server + "; painting goes on, and the session follows once it is back");
            lost_said = true;
        }
        if (!m_connected) {
            wait(1000);
            continue;
        }
        if (lost_said) {
            say_once("ravelpix: " + server + " is back; the session goes on");
            lost_said = false;
        }
        if (!ready) {
            ready = prepare();
            if (!ready) wait(500);
            continue;
        }
        const std::optional<RecordingMessage> message = m_follower.next();
        if (!message) {
            if (!m_follower.error().empty()) {
                say_once("ravelpix: the session cannot be shared on: " + m_follower.error());
                break;
            }
            if (m_finishing) {
                const std::lock_guard lock(m_mutex);
                m_done = true;
                break;
            }
            wait(1000);
            continue;
        }
        switch (publish(*message)) {
        case Sent::yes:
            // Only an acknowledged message moves the follower on; after the other results next()
            // starts from the same place.
            m_follower.sent();
            break;
        case Sent::retry:
            wait(100);
            break;
        case Sent::resync:
            ready = false;
            wait(100);
            break;
        }
    }
    const std::lock_guard lock(m_mutex);
    // Reached on every way out of the loops. This notice also serves m_done, which is set above
    // without one.
    m_over = true;
    m_done_changed.notify_all();
}

} // namespace ravelpix

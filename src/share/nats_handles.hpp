#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nats/nats.h>
#include <string>

#include "share/share_address.hpp"

namespace ravelpix {

// The client library's objects, each freed by its own call.
template <auto destroy> struct NatsDeleter {
    template <typename T> void operator()(T* handle) const { destroy(handle); }
};
using NatsOptions = std::unique_ptr<natsOptions, NatsDeleter<natsOptions_Destroy>>;
using NatsConnection = std::unique_ptr<natsConnection, NatsDeleter<natsConnection_Destroy>>;
using JetStream = std::unique_ptr<jsCtx, NatsDeleter<jsCtx_Destroy>>;
using NatsSubscription = std::unique_ptr<natsSubscription, NatsDeleter<natsSubscription_Destroy>>;
using NatsMessage = std::unique_ptr<natsMsg, NatsDeleter<natsMsg_Destroy>>;
using PublishAck = std::unique_ptr<jsPubAck, NatsDeleter<jsPubAck_Destroy>>;
using StreamInfo = std::unique_ptr<jsStreamInfo, NatsDeleter<jsStreamInfo_Destroy>>;

// Options both ends of a share use: the server, reconnecting for as long as it takes, a dead
// connection seen within seconds, requests that fail at once while it is away; TLS for
// tls:// (with RAVELPIX_SHARE_CA as the authority, when it names one). Nothing on failure.
NatsOptions share_options(const ShareServer& server, const char* certificate_authority);

// The library calls into an object from threads of its own, even after the connection was
// closed; the object waits for its last calls (the connection's closed handler, a
// subscription's completion handler) before it goes.
class LastCalls {
  public:
    // One more last call to wait for.
    void expect();
    // A last call, from the library's thread.
    void arrived();
    // Until every one expected has arrived (or, should the library never call, a few seconds).
    void wait();

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
};

// What the library said last, for a message: its words for the status and the details.
std::string nats_error(natsStatus status);

} // namespace ravelpix

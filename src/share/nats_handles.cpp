/*
 * Sets up connection options, counts the library's outstanding last calls and words its errors.
 * The options are handed over only when every setting was accepted. The counter is shared between
 * the library's threads and the one that waits, so each access holds the mutex.
 */
#include "share/nats_handles.hpp"

namespace ravelpix {

NatsOptions share_options(const ShareServer& server, const char* certificate_authority) {
    natsOptions* raw = nullptr;
    if (natsOptions_Create(&raw) != NATS_OK) return nullptr;
    NatsOptions options(raw);
    const std::string url = server.url();
    // Times are in milliseconds, and -1 sets no limit on reconnect attempts. The first refused
    // setting skips the rest.
    bool ok = natsOptions_SetURL(raw, url.c_str()) == NATS_OK && natsOptions_SetMaxReconnect(raw, -1) == NATS_OK &&
              natsOptions_SetReconnectWait(raw, 250) == NATS_OK && natsOptions_SetTimeout(raw, 2000) == NATS_OK &&
              natsOptions_SetPingInterval(raw, 5000) == NATS_OK && natsOptions_SetMaxPingsOut(raw, 2) == NATS_OK &&
              natsOptions_SetFailRequestsOnDisconnect(raw, true) == NATS_OK;
    if (ok && server.tls) {
        ok = natsOptions_SetSecure(raw, true) == NATS_OK;
        if (ok && certificate_authority && *certificate_authority)
            ok = natsOptions_LoadCATrustedCertificates(raw, certificate_authority) == NATS_OK;
    }
    return ok ? std::move(options) : nullptr;
}

void LastCalls::expect() {
    const std::lock_guard lock(m_mutex);
    ++m_waiting;
}

void LastCalls::arrived() {
    const std::lock_guard lock(m_mutex);
    --m_waiting;
    // Notified under the lock, so the waiter cannot return and destroy the condition variable
    // while it is still in use here.
    m_changed.notify_all();
}

void LastCalls::wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_waiting <= 0; });
}

std::string nats_error(natsStatus status) {
    natsStatus last = NATS_OK;
    const char* text = nats_GetLastError(&last);
    std::string said = natsStatus_GetText(status);
    // Details stored for another status belong to a different failure and are left out.
    if (!text || !*text || last != status) return said;
    // The details come after where in the library they were found: "(conn.c:733): ...".
    std::string details = text;
    if (const std::size_t at = details.find("): "); details.starts_with("(") && at != std::string::npos)
        details.erase(0, at + 3);
    return details.empty() || details == said ? said : said + ": " + details;
}

} // namespace ravelpix

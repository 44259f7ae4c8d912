#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace ravelpix {

// A message server as share and watch addresses name it: nats://HOST:PORT, or tls://HOST:PORT
// for one that takes only TLS.
struct ShareServer {
    bool tls = false;
    std::string host; // an IPv6 address in its brackets
    int port = 4222;

    // The address without user or session, as the client library takes it.
    std::string url() const;
};

// Where a painter shares a session: nats://[USER@]HOST:PORT. The password never stands in
// the address, where every user of the machine could read it.
struct ShareAddress {
    ShareServer server;
    std::string user = "painter";
};

// A session to watch: nats://HOST:PORT/SESSION. Watchers need no credentials.
struct WatchAddress {
    ShareServer server;
    std::string session;

    std::string text() const { return server.url() + "/" + session; }
};

// The address, or a message that says what is wrong with it.
std::variant<ShareAddress, std::string> parse_share_address(std::string_view text);
std::variant<WatchAddress, std::string> parse_watch_address(std::string_view text);

// A session name is this many of these characters, as a painter makes them; nothing else is
// taken for one, so no name can reach the server as a subject or stream of another meaning.
inline constexpr std::size_t session_name_length = 12;
inline constexpr std::string_view session_name_alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
bool is_session_name(std::string_view name);
// A new name from the system's random source.
std::string new_session_name();

} // namespace ravelpix

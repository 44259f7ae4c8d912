/*
 * Turns the text of a server address into a ShareAddress or a WatchAddress, or into a message that
 * says what is wrong with it, and makes and checks session names. Both parsers go through split,
 * which cuts the text into scheme, path, user, host and port and checks each but the path. Each
 * parser then decides which of the parts its kind of address may or must have. Nothing is kept
 * between calls.
 */
#include "share/share_address.hpp"

#include <charconv>
#include <sys/random.h>

#include "platform/printable_text.hpp"

namespace ravelpix {

namespace {

struct Parts {
    ShareServer server;
    std::string user;     // empty when none is given
    std::string path;     // after the first '/', without it
    bool has_path = false;
};

// Spelled-out ranges keep the locale out of it and refuse bytes above 127.
bool host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

std::variant<Parts, std::string> split(std::string_view text) {
    Parts parts;
    // Made before the scheme is cut off, so that messages show the address as it was given.
    const std::string quoted = "'" + printable(text) + "'";
    if (text.starts_with("nats://"))
        text.remove_prefix(7);
    else if (text.starts_with("tls://"))
        text.remove_prefix(6), parts.server.tls = true;
    else
        return quoted + " is no server address: it starts with nats:// (or tls://)";
    // The scheme's own slashes are gone by now, so the first one left ends the authority:
    // "ana@host:4223/abc" gives "ana@host:4223" and "abc". Without a slash, substr takes
    // everything.
    const std::size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    if (slash != std::string_view::npos) {
        parts.has_path = true;
        parts.path = std::string(text.substr(slash + 1));
    }
    // The last '@' counts, so a password with an '@' in it still falls on the user's side and
    // meets the ':' check. That message leaves out the quoted address, which would show the
    // password again.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        if (user.find(':') != std::string_view::npos)
            return "no password in a server address, where every user of this machine can read it (ps): give "
                   "it in the environment variable RAVELPIX_SHARE_PASSWORD, or in a file only you can read named "
                   "by RAVELPIX_SHARE_PASSWORD_FILE";
        if (user.empty()) return quoted + " has an empty user name before '@'";
        for (const char c : user)
            if (!host_character(c) && c != '_') return quoted + ": a user name is letters, digits, '.', '-' and '_'";
        parts.user = std::string(user);
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    bool has_port = false;
    if (authority.starts_with("[")) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return quoted + ": an IPv6 address ends with ']'";
        // The brackets stay part of the host, so that url() can put ":port" behind it without
        // ambiguity. Both are known to be there, so size() - 2 cannot wrap. Only the characters
        // inside are checked, not whether they form an address.
        host = authority.substr(0, close + 1);
        const std::string_view inside = host.substr(1, host.size() - 2);
        if (inside.empty() || inside.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
            return quoted + ": '" + printable(host) + "' is no IPv6 address";
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(":")) return quoted + ": a ':' and the port follow the host";
        if (!rest.empty()) port = rest.substr(1), has_port = true;
    } else {
        // An IPv6 address without brackets fails here: "fe80::1" splits into host "fe80" and port
        // ":1", which is no number.
        if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            has_port = true;
        }
        if (host.empty()) return quoted + " names no host";
        for (const char c : host)
            if (!host_character(c)) return quoted + ": a host name is letters, digits, '.' and '-'";
    }
    parts.server.host = std::string(host);
    if (has_port) {
        int value = 0;
        // from_chars skips no spaces and reports overflow as an error; comparing end refuses
        // trailing text such as "4222x". Without a ':' the server keeps its default port.
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || error != std::errc{} || end != port.data() + port.size() || value < 1 || value > 65535)
            return quoted + ": the port is a whole number from 1 to 65535";
        parts.server.port = value;
    }
    return parts;
}

} // namespace

std::string ShareServer::url() const {
    return std::string(tls ? "tls://" : "nats://") + host + ":" + std::to_string(port);
}

// A lone '/' at the end is accepted. Without a user the address keeps the default one of
// ShareAddress.
std::variant<ShareAddress, std::string> parse_share_address(std::string_view text) {
    auto split_up = split(text);
    if (auto* error = std::get_if<std::string>(&split_up)) return std::move(*error);
    Parts& parts = std::get<Parts>(split_up);
    if (parts.has_path && !parts.path.empty())
        return "a share address names the server alone (nats://[USER@]HOST:PORT); the session's name is made "
               "when it starts";
    ShareAddress address{parts.server};
    if (!parts.user.empty()) address.user = parts.user;
    return address;
}

std::variant<WatchAddress, std::string> parse_watch_address(std::string_view text) {
    auto split_up = split(text);
    if (auto* error = std::get_if<std::string>(&split_up)) return std::move(*error);
    Parts& parts = std::get<Parts>(split_up);
    if (!parts.user.empty()) return "a watch address names no user: watchers need no credentials";
    if (!parts.has_path || parts.path.empty())
        return "a watch address ends with the session's name: nats://HOST:PORT/SESSION";
    if (!is_session_name(parts.path))
        return "'" + printable(parts.path) + "' is no session name (" + std::to_string(session_name_length) +
               " lower-case letters and digits)";
    return WatchAddress{parts.server, parts.path};
}

bool is_session_name(std::string_view name) {
    return name.size() == session_name_length && name.find_first_not_of(session_name_alphabet) == std::string_view::npos;
}

std::string new_session_name() {
    unsigned char bytes[session_name_length];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked, or -1 when a signal interrupts it; got counts
    // only what arrived, and the rest is asked for again.
    while (got < sizeof bytes) {
        const ssize_t read = getrandom(bytes + got, sizeof bytes - got, 0);
        if (read > 0) got += static_cast<std::size_t>(read);
    }
    // Byte 37 gives 37 % 36 = 1, a 'b'. As 256 = 7 * 36 + 4, 'a' to 'd' come from eight byte
    // values each, the others from seven.
    std::string name;
    // 36 letters: the bias of a byte taken modulo 36 leaves well over 60 bits a name.
    for (const unsigned char byte : bytes)
        name += session_name_alphabet[byte % session_name_alphabet.size()];
    return name;
}

} // namespace ravelpix

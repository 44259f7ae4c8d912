#include "platform/keyboard.hpp"

namespace ravelpix {

std::string Keyboard::poll_key() {
    const std::optional<HostKey> key = m_host.poll_key();
    if (!key) return {};
    switch (key->kind) {
    case HostKey::Kind::close:
        return std::string(1, escape_key);
    case HostKey::Kind::extended:
        return std::string{'\0', static_cast<char>(key->code)};
    case HostKey::Kind::character:
        break;
    }
    return std::string(1, static_cast<char>(key->code));
}

Key Keyboard::wait_key() {
    const HostKey key = m_host.wait_key();
    switch (key.kind) {
    case HostKey::Kind::close:
        throw WindowClosed();
    case HostKey::Kind::extended:
        return {0, key.code};
    case HostKey::Kind::character:
        break;
    }
    return {static_cast<char>(key.code), 0};
}

} // namespace ravelpix

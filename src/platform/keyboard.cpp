/*
 * Turns the host's keys into the program's, moving the single code byte into the character or the
 * scan code as the kind demands; the field not used stays 0.
 */
#include "platform/keyboard.hpp"

namespace ravelpix {

namespace {

Key key_of(const HostKey& key) {
    switch (key.kind) {
    case HostKey::Kind::close:
        return {Key::Kind::close, 0, 0};
    case HostKey::Kind::extended:
        return {Key::Kind::extended, 0, key.code};
    case HostKey::Kind::control:
        return {Key::Kind::control, static_cast<char>(key.code), 0};
    case HostKey::Kind::character:
        break;
    }
    return {Key::Kind::character, static_cast<char>(key.code), 0};
}

} // namespace

Key Keyboard::poll_key() {
    const std::optional<HostKey> key = m_host.poll_key();
    // With no key waiting, the default Key has Kind::none.
    return key ? key_of(*key) : Key{};
}

Key Keyboard::wait_key() {
    return key_of(m_host.wait_key());
}

} // namespace ravelpix

#include "host/script_host.hpp"

#include <iostream>

#include "formats/png_image.hpp"
#include "mainloop/run_flow.hpp"
#include "platform/machine.hpp"

namespace ravelpix {

ScriptHost::ScriptHost(ScriptSource commands, const Framebuffer& framebuffer)
    : m_commands(std::move(commands)), m_framebuffer(framebuffer) {}

bool ScriptHost::step() {
    const std::optional<ScriptCommand> next = m_commands.next();
    if (!next) return false;
    const ScriptCommand& command = *next;
    using K = ScriptCommand::Kind;
    switch (command.kind) {
    case K::move:
        m_pointer.screen_x = command.x;
        m_pointer.screen_y = command.y;
        break;
    case K::down:
        m_pointer.buttons = static_cast<std::uint16_t>(m_pointer.buttons | command.button);
        break;
    case K::up:
        m_pointer.buttons = static_cast<std::uint16_t>(m_pointer.buttons & ~command.button);
        break;
    case K::pass:
        m_passes_granted += command.count;
        break;
    case K::key:
    case K::type:
        for (const HostKey& key : command.keys)
            m_keys.push(key);
        break;
    case K::clock:
        m_clock = command.count;
        break;
    case K::shot:
        write_screen_png(command.text, m_framebuffer);
        break;
    case K::close:
        m_keys.push(close_request);
        break;
    case K::drop:
        m_drops.push(command.text);
        break;
    }
    return true;
}

PointerSample ScriptHost::read_pointer() {
    while (m_passes_granted == 0)
        if (!step()) throw ScriptEnded();
    --m_passes_granted;
    ++m_passes_read;
    return m_pointer;
}

std::optional<HostKey> ScriptHost::poll_key() {
    return m_keys.pop();
}

std::optional<std::string> ScriptHost::poll_drop() {
    return m_drops.pop();
}

HostKey ScriptHost::wait_key() {
    while (m_keys.empty())
        if (!step()) throw ScriptEnded();
    return *m_keys.pop();
}

void ScriptHost::finish() {
    while (step()) {
    }
}

std::optional<ScriptSource> load_script(const std::string& path) {
    auto source = open_script(path);
    if (auto* script = std::get_if<ScriptSource>(&source)) return std::move(*script);
    std::cerr << "ravelpix: " << std::get<std::string>(source) << "\n";
    return std::nullopt;
}

int run_script_file(const std::string& path, std::optional<OpenedPicture> opened) {
    std::optional<ScriptSource> commands = load_script(path);
    if (!commands) return 2;
    Framebuffer framebuffer;
    ScriptHost host(std::move(*commands), framebuffer);
    Machine machine(framebuffer, host);
    PaintState state;
    Session session;
    session.opened = std::move(opened);
    session.read_picture = open_picture;
    try {
        run_program(state, machine, &session);
        host.finish();
        if (!host.script_error().empty()) throw ScriptEnded();
    } catch (const ScriptEnded& error) {
        if (!host.script_error().empty()) {
            std::cerr << "ravelpix: " << path << ": " << host.script_error() << "\n";
            return 2;
        }
        std::cerr << "ravelpix: " << path << ": " << error.what() << "\n";
        return 3;
    } catch (const PngError& error) {
        std::cerr << "ravelpix: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace ravelpix

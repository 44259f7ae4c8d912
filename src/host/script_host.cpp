#include "host/script_host.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include "formats/png_image.hpp"
#include "mainloop/run_flow.hpp"
#include "platform/machine.hpp"

namespace ravelpix {

ScriptHost::ScriptHost(std::vector<ScriptCommand> commands, const Framebuffer& framebuffer)
    : m_commands(std::move(commands)), m_framebuffer(framebuffer) {}

bool ScriptHost::step() {
    if (m_next >= m_commands.size()) return false;
    const ScriptCommand& command = m_commands[m_next++];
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
    if (m_watcher) m_watcher(m_framebuffer, m_passes_read);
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

std::optional<std::vector<ScriptCommand>> load_script(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "ravelpix: cannot read script " << path << "\n";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return parse_script(text.str());
    } catch (const ScriptError& error) {
        std::cerr << "ravelpix: " << path << ": " << error.what() << "\n";
        return std::nullopt;
    }
}

int run_script_file(const std::string& path, std::optional<OpenedPicture> opened) {
    std::optional<std::vector<ScriptCommand>> commands = load_script(path);
    if (!commands) return 2;
    return run_script(path, std::move(*commands), std::move(opened));
}

int run_script(const std::string& path, std::vector<ScriptCommand> commands, std::optional<OpenedPicture> opened,
               const ScriptHost::PassWatcher& watcher, long* passes_read) {
    Framebuffer framebuffer;
    ScriptHost host(std::move(commands), framebuffer);
    host.watch_passes(watcher);
    Machine machine(framebuffer, host);
    PaintState state;
    Session session;
    session.opened = std::move(opened);
    session.read_picture = open_picture;
    int status = 0;
    try {
        run_program(state, machine, &session);
        host.finish();
    } catch (const ScriptEnded& error) {
        std::cerr << "ravelpix: " << path << ": " << error.what() << "\n";
        status = 3;
    } catch (const PngError& error) {
        std::cerr << "ravelpix: " << error.what() << "\n";
        status = 1;
    }
    if (passes_read) *passes_read = host.passes_read();
    return status;
}

} // namespace ravelpix

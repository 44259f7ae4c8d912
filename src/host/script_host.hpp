#pragma once
#include <stdexcept>
#include <vector>

#include "formats/opening.hpp"
#include "platform/framebuffer.hpp"
#include "platform/host.hpp"
#include "platform/key_codes.hpp"
#include "script/script_reader.hpp"

namespace ravelpix {

// The script ran out while the program still waited for input.
class ScriptEnded : public std::runtime_error {
  public:
    ScriptEnded() : std::runtime_error("the script ended while the program was still waiting for input") {}
};

// A headless host that replays a script. Commands are carried out only when the program
// asks for input: a pointer read takes one granted pass, a key poll takes a queued key or
// none, and a wait for a key carries out commands until one is queued.
class ScriptHost : public Host {
  public:
    ScriptHost(ScriptSource commands, const Framebuffer& framebuffer);

    PointerSample read_pointer() override;
    void show_pointer() override {}
    std::optional<HostKey> poll_key() override;
    HostKey wait_key() override;
    int seconds_since_midnight() override { return m_clock; }
    std::optional<std::string> poll_drop() override;

    // Carries out what is left once the program has ended (a last shot, say).
    void finish();
    // How many pointer reads the program made.
    long passes_read() const { return m_passes_read; }
    // Why the script stopped short of its end (it changed or failed as it was read), or "".
    const std::string& script_error() const { return m_commands.error(); }

  private:
    bool step();

    ScriptSource m_commands;
    const Framebuffer& m_framebuffer;
    PointerSample m_pointer;
    long m_passes_granted = 0;
    long m_passes_read = 0;
    KeyQueue m_keys;
    ArrivalQueue<std::string> m_drops;
    int m_clock = 0;
};

// A script file's commands, or nothing after saying on standard error why it cannot be had.
std::optional<ScriptSource> load_script(const std::string& path);

// Runs the program headless from a script file, on an opened picture if one is given;
// returns the exit status. A script writes no recovery files.
int run_script_file(const std::string& path, std::optional<OpenedPicture> opened = std::nullopt);

} // namespace ravelpix

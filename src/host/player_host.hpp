#pragma once
#include <vector>

#include "host/script_host.hpp"
#include "host/sdl_host.hpp"
#include "script/script.hpp"

namespace ravelpix {

// A script played in the window at the pace of the passes, the pointer shown where the script
// moves it. The first key or click of the person watching takes over: the rest of the script
// is dropped and that key or click acts as it would in any run. So does the end of the script.
class PlayerHost : public Host {
  public:
    PlayerHost(SdlHost& window, ScriptSource commands, const Framebuffer& framebuffer)
        : m_window(window), m_script(std::move(commands), framebuffer) {}

    PointerSample read_pointer() override;
    void show_pointer() override { m_window.show_pointer(); }
    std::optional<HostKey> poll_key() override;
    HostKey wait_key() override;
    int seconds_since_midnight() override;
    std::optional<std::string> poll_drop() override;

  private:
    SdlHost& m_window;
    ScriptHost m_script;
    bool m_playing = true;
    PointerSample m_shown{-1, -1, 0}; // where the pointer was last put
};

} // namespace ravelpix

#pragma once
#include <cstdint>
#include <string>

#include "host/window_layout.hpp"
#include "platform/file_calls.hpp"
#include "platform/framebuffer.hpp"
#include "platform/host.hpp"
#include "platform/key_codes.hpp"

namespace ravelpix {

// The program on a web page: the screen drawn into the page's canvas, pointer and keys from
// the page, the clock from the browser. Passes run at the pass rate, in bursts between the
// browser's frames; in the stepping mode (for tests) they run only when the page grants them,
// and the clock is the page's to set.
class WebHost : public Host {
  public:
    WebHost(Framebuffer& framebuffer, int pass_rate, bool stepping);
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    PointerSample read_pointer() override;
    void show_pointer() override {}
    std::optional<HostKey> poll_key() override;
    HostKey wait_key() override;
    int seconds_since_midnight() override;
    std::optional<std::string> poll_drop() override;

    // What the page tells the program (through the functions it exports).
    void grant_passes(int count) { m_granted += count; }
    long passes_run() const { return m_passes_run; }
    // How long the last whole run of granted passes took, in milliseconds.
    double last_run_ms() const { return m_last_run_ms; }
    bool waiting_for_key() const { return m_waiting; }
    // Whether the program has done all it can with what it was given: it waits for a key with
    // none left, or for a pass with none granted (keys then wait for the pass's key poll).
    bool settled() const { return m_blocked && (m_waiting ? m_keys.empty() : m_granted == 0); }
    void set_clock(int seconds) { m_clock = seconds; }
    void drop(std::string path) { m_drops.push(std::move(path)); }
    void pointer_event(int css_x, int css_y, int css_scale, int button, bool down, bool up);
    void release(int button) { pointer_event(m_pointer.screen_x, m_pointer.screen_y, 1, button, false, true); }
    void key_event(const HostKey& key) { m_keys.push(key); }

  private:
    // Shows the screen, then lets the browser run for ms.
    void yield(int ms);
    void present();

    Framebuffer& m_framebuffer;
    double m_pass_ms;
    bool m_stepping;
    double m_next_pass_ms = 0;
    long m_granted = 0;
    long m_passes_run = 0;
    double m_run_started_ms = -1;
    double m_last_run_ms = 0;
    bool m_waiting = false;
    bool m_blocked = false;
    int m_clock = 0;
    PointerSample m_pointer;
    ButtonLatch m_buttons;
    KeyQueue m_keys;
    ArrivalQueue<std::string> m_drops;
};

// The file calls of the page, where saved files are handed to the page as downloads.
class DownloadingFileCalls : public SystemFileCalls {
  public:
    int rename(const std::string& from, const std::string& to) override;
};

} // namespace ravelpix

#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "formats/picture.hpp"
#include "platform/framebuffer.hpp"
#include "platform/output_file.hpp"

namespace ravelpix {

// The folder recovery files live in: $XDG_STATE_HOME/ravelpix, else ~/.local/state/ravelpix.
// Empty when neither variable says where that is.
std::string recovery_folder(const char* xdg_state_home, const char* home);

// The recovery files that earlier runs left in a folder, oldest name first.
std::vector<std::string> recovery_files_in(const std::string& folder);

// What the program says on standard error about recovery files left by earlier runs.
std::string recovery_notice(const std::vector<std::string>& files);

// An up-to-date copy of the canvas in a file of its own while the run has changes that the
// file does not hold yet, written the safe way a save is: never more than max_lag behind the
// canvas, at once when asked, and gone when the run ends as it should.
class RecoveryCopy {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds max_lag{10};
    // How often the canvas is compared with the copy: well inside max_lag.
    static constexpr std::chrono::seconds check_interval{2};

    RecoveryCopy(std::string folder, std::string path, const Picture& base);

    // Once a pass: cheap, except once a check_interval, when the canvas is compared.
    void keep(const Framebuffer& framebuffer);
    void keep(const Framebuffer& framebuffer, Clock::time_point now);
    // The host writes the copy itself, with write_now, when it chooses: keep does nothing (and
    // reads no clock, which costs a page's pass a third of its time).
    void leave_checks_to_host() { m_host_checks = true; }
    // Now, whatever the time (a signal, a lost display). Nothing once the run has ended.
    void write_now(const Framebuffer& framebuffer);
    // The run ended as it should: the file goes and nothing is written any more.
    void discard();

    const std::string& path() const { return m_path; }
    bool written() const { return m_written; }
    bool discarded() const { return m_discarded; }

  private:
    void write(const Picture& picture);

    std::string m_folder;
    std::string m_path;
    Picture m_held; // what the file holds, or the start's picture while there is no file
    bool m_written = false;
    bool m_discarded = false;
    bool m_host_checks = false;
    Clock::time_point m_next_check{};
};

// What the program says on standard error when a run ends with its picture in a recovery
// file; nothing when there is none.
std::string recovery_told(const RecoveryCopy* recovery);

} // namespace ravelpix

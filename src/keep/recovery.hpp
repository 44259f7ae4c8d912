#pragma once
#include <chrono>
#include <ctime>
#include <functional>
#include <iostream>
#include <string>

#include "formats/picture.hpp"
#include "keep/recovery_folder.hpp"
#include "platform/framebuffer.hpp"

namespace ravelpix {

// An up-to-date copy of the canvas in a file of its own while the run has changes that the
// file does not hold yet, written the safe way a save is: never more than max_lag behind the
// canvas, at once when asked, and gone when the run ends as it should. The file is the user's
// alone (0600) and stays locked while the run goes on, so that other runs do not take it for
// one left over; removed under the run, it is written again at the next check. A write that
// fails is said once on `say`, and the end of a cut-short run says what was kept.
class RecoveryCopy {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds max_lag{10};
    // How often the canvas is compared with the copy: well inside max_lag.
    static constexpr std::chrono::seconds check_interval{2};

    // Where a line is said: a stream, or a function (so a caller can do without the streams).
    using Say = std::function<void(const std::string& line)>;

    // The file calls are the system's unless a test brings its own.
    RecoveryCopy(RecoveryPlace place, const Picture& base, Say say, FileCalls* calls = nullptr);
    RecoveryCopy(RecoveryPlace place, const Picture& base, std::ostream& say = std::cerr, FileCalls* calls = nullptr)
        : RecoveryCopy(std::move(place), base, Say([&say](const std::string& line) { say << line; }), calls) {}
    RecoveryCopy(std::string folder, std::string path, const Picture& base)
        : RecoveryCopy(RecoveryPlace{std::move(folder), std::move(path), {}}, base) {}
    ~RecoveryCopy();
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // Once a pass: cheap, except once a check_interval, when the canvas is compared.
    void keep(const Framebuffer& framebuffer, Clock::time_point now = Clock::now());
    // Now, whatever the time (a signal, a lost display). Nothing once the run has ended.
    void write_now(const Framebuffer& framebuffer);
    // The run ended as it should: the file goes and nothing is written any more.
    void discard();
    // The canvas was saved as it stands: the file goes, and only changes after this are kept.
    void saved(const Framebuffer& framebuffer);
    // The run ended without a save the user asked for or declined: the file is brought up to
    // the canvas and stays; nothing is written any more.
    void keep_unsaved(const Framebuffer& framebuffer);
    bool kept_unsaved() const { return m_kept_unsaved; }

    const std::string& path() const { return m_place.path; }
    // What the file holds (while there is none, the picture the run started with).
    const Picture& held() const { return m_held; }
    bool written() const { return m_written; }
    bool discarded() const { return m_discarded; }
    // The line for the prompt box when no copy can be kept; empty when one can.
    std::string start_line() const { return unusable_folder_line(m_place); }

    // After write_now at a cut-short end: 4 when the file holds the canvas as it is (or the
    // run changed nothing), else 5; and what is said about it.
    int cut_short_status() const;
    std::string cut_short_message() const;
    // After keep_unsaved: where the picture is, or what was lost; nothing when the run changed
    // nothing.
    std::string unsaved_message() const;

  private:
    void write(const Picture& picture);
    bool file_is_ours() const;
    std::string what_is_lost() const;

    RecoveryPlace m_place;
    Say m_say;
    SystemFileCalls m_system_calls;
    FileCalls& m_calls;
    Picture m_held; // what the file holds, or the start's picture while there is no file
    bool m_written = false;
    bool m_discarded = false;
    bool m_kept_unsaved = false;
    bool m_up_to_date = true; // at the last write_now
    std::string m_failure;    // why the last write failed; empty after one that did not
    bool m_failure_said = false;
    int m_lock_fd = -1; // the file as written, locked
    std::time_t m_written_at = 0;
    Clock::time_point m_next_check{};
};

// Exit statuses of a cut-short run.
inline constexpr int status_cut_short = 4;
inline constexpr int status_cut_short_lost = 5;

// What the program says on standard error when a run is cut short: where its picture is, or
// what was lost; nothing when there was nothing to keep.
std::string recovery_told(const RecoveryCopy* recovery);
// The status it ends with.
int recovery_status(const RecoveryCopy* recovery);

} // namespace ravelpix

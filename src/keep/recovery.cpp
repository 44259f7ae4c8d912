/*
 * Keeps a copy of the unsaved canvas in a file, removes it once the picture is saved or given up,
 * and words what became of it when a run ends. Calls to keep lead through write_now to write,
 * which runs when the canvas differs from m_held or the written file is no longer this run's. The
 * open descriptor in m_lock_fd is what ties the file at the path to this run. The exit status and
 * messages rest on m_up_to_date, and once discard or keep_unsaved was called nothing more is
 * written.
 */
#include "keep/recovery.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/image_program.hpp"
#include "platform/clock.hpp"

namespace ravelpix {

// The base counts as held, so no file is written until the canvas differs from it.
RecoveryCopy::RecoveryCopy(RecoveryPlace place, const Picture& base, Say say, FileCalls* calls)
    : m_place(std::move(place)), m_say(std::move(say)), m_calls(calls ? *calls : m_system_calls), m_held(base) {
    // Said at start already.
    m_failure = m_place.problem;
    m_failure_said = !m_failure.empty();
}

RecoveryCopy::~RecoveryCopy() {
    if (m_lock_fd >= 0) ::close(m_lock_fd);
}

bool RecoveryCopy::file_is_ours() const {
    struct stat held {};
    struct stat named {};
    if (m_lock_fd < 0 || ::stat(m_place.path.c_str(), &named) != 0) return false;
    // Where an open file has no identity to compare (the page's file system), the name is all.
    if (::fstat(m_lock_fd, &held) != 0 || held.st_ino == 0) return true;
    // The open descriptor keeps its inode from being reused, so a file put in the old one's place
    // cannot match.
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void RecoveryCopy::keep(const Framebuffer& framebuffer, Clock::time_point now) {
    if (m_discarded || m_kept_unsaved || now < m_next_check) return;
    // Set before the write, so one that fails is tried again only after the interval.
    m_next_check = now + check_interval;
    write_now(framebuffer);
}

void RecoveryCopy::write_now(const Framebuffer& framebuffer) {
    if (m_discarded || m_kept_unsaved) return;
    const Picture canvas = read_canvas(framebuffer);
    // A file someone removed (or put another in the place of) is written again.
    if (canvas != m_held || (m_written && !file_is_ours())) write(canvas);
    // Compared anew, since write changes m_held only when it succeeds: after a failure the canvas
    // still differs and this is false.
    m_up_to_date = canvas == m_held && (!m_written || file_is_ours());
}

void RecoveryCopy::write(const Picture& picture) {
    if (m_place.path.empty()) return;
    std::optional<FileError> error;
    const std::string folder = m_place.folder;
    // The folder may have gone with the file; after a failure it says best what is wrong.
    if (!m_failure.empty() || ::access(folder.c_str(), F_OK) != 0) {
        if (std::string problem = ready_recovery_folder(folder, m_calls); !problem.empty())
            error = FileError{problem, problem};
    }
    OutputFile output(m_calls, OutputKind{0600, true});
    if (!error) error = save_image_program(output, picture, m_place.path, SaveVariant::exit_save);
    if (error) {
        if (!m_failure_said)
            m_say("ravelpix: the recovery copy " + m_place.path + " could not be written: " + error->reason + "\n");
        m_failure = error->reason;
        // A row of failures is told once; the next success clears this.
        m_failure_said = true;
        return;
    }
    // A failed write has returned by now, so an earlier copy keeps its descriptor and time, and
    // what_is_lost can still name it.
    if (m_lock_fd >= 0) ::close(m_lock_fd);
    m_lock_fd = output.take_locked_fd();
    m_held = picture;
    m_written = true;
    m_written_at = std::time(nullptr);
    m_failure.clear();
    m_failure_said = false;
}

void RecoveryCopy::saved(const Framebuffer& framebuffer) {
    if (m_discarded || m_kept_unsaved) return;
    // Must come before the close: without the descriptor file_is_ours is false and the file would
    // stay.
    if (m_written && file_is_ours()) ::unlink(m_place.path.c_str());
    if (m_lock_fd >= 0) ::close(m_lock_fd);
    m_lock_fd = -1;
    m_written = false;
    m_held = read_canvas(framebuffer);
    m_up_to_date = true;
}

void RecoveryCopy::discard() {
    m_discarded = true;
    if (m_written && file_is_ours()) ::unlink(m_place.path.c_str());
    if (m_lock_fd >= 0) ::close(m_lock_fd);
    m_lock_fd = -1;
    m_written = false;
    m_up_to_date = true;
}

// The last write ignores the interval, and comes before the flag, which would make write_now
// return at once.
void RecoveryCopy::keep_unsaved(const Framebuffer& framebuffer) {
    write_now(framebuffer);
    m_kept_unsaved = true;
}

int RecoveryCopy::cut_short_status() const {
    return m_up_to_date ? status_cut_short : status_cut_short_lost;
}

// What is lost of a picture the file does not hold as it is.
std::string RecoveryCopy::what_is_lost() const {
    if (m_written && file_is_ours())
        return "the copy in " + m_place.path + " is from " + format_clock(local_seconds_since_midnight(m_written_at)) +
               "; the changes after that are lost";
    const std::string reason = m_failure.empty() ? "it went before it could be written again" : m_failure;
    return "no copy could be kept: " + reason + "; the unsaved picture is lost";
}

std::string RecoveryCopy::cut_short_message() const {
    if (m_discarded) return {};
    // Up to date with nothing written means the canvas equals the base or the last save, so there
    // is nothing to tell.
    if (m_up_to_date) return m_written ? "ravelpix: the unsaved picture is in " + m_place.path + "\n" : "";
    return "ravelpix: " + what_is_lost() + "\n";
}

std::string RecoveryCopy::unsaved_message() const {
    if (!m_kept_unsaved || (m_up_to_date && !m_written)) return {};
    return "ravelpix: the picture was not saved; " + (m_up_to_date ? "it is in " + m_place.path : what_is_lost()) + "\n";
}

std::string recovery_told(const RecoveryCopy* recovery) {
    return recovery ? recovery->cut_short_message() : std::string();
}

int recovery_status(const RecoveryCopy* recovery) {
    return recovery ? recovery->cut_short_status() : status_cut_short;
}

} // namespace ravelpix

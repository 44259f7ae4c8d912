#include "platform/output_file.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_attributes.hpp"
#include "platform/temporary_files.hpp"

namespace ravelpix {

namespace {

constexpr std::size_t flush_threshold = 1 << 16;
constexpr int max_links = 40;

// The system has no files without a name in this folder: a hidden one beside the target.
bool no_unnamed_files(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

std::string file_error_message(int error_number) {
    switch (error_number) {
    case ENOENT:
    case ENOTDIR:
        return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return "Permission denied";
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return "Bad file name";
    case EMFILE:
    case ENFILE:
        return "Too many files";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Disk full";
    case EIO:
        return "Device I/O error";
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return "Disk not ready";
    default:
        return "Path/File access error";
    }
}

FileError file_error(int error_number) {
    return {file_error_message(error_number), std::strerror(error_number)};
}

ResolvedPath follow_links(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < max_links; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) return {current, errno == ENOENT ? 0 : errno};
        if (!S_ISLNK(info.st_mode)) return {current, 0};
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
        if (length < 0) return {current, errno};
        const std::string link(target, static_cast<std::size_t>(length));
        current = link.front() == '/' ? link : folder_of(current) + "/" + link;
    }
    return {current, ELOOP};
}

OutputFile::~OutputFile() {
    abandon();
    if (m_locked_fd >= 0) ::close(m_locked_fd);
}

void OutputFile::hold_signals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGQUIT})
        sigaddset(&held, signal);
    m_signals_held = pthread_sigmask(SIG_BLOCK, &held, &m_saved_mask) == 0;
}

void OutputFile::release_signals() {
    if (m_signals_held) pthread_sigmask(SIG_SETMASK, &m_saved_mask, nullptr);
    m_signals_held = false;
}

std::optional<FileError> OutputFile::open_output(const std::string& path) {
    abandon();
    // A name ending in a slash names a folder.
    if (path.empty() || path.back() == '/')
        return FileError{"Bad file name", std::strerror(path.empty() ? ENOENT : EISDIR)};
    const ResolvedPath resolved = follow_links(m_in_current_folder ? path.substr(path.rfind('/') + 1) : path);
    if (resolved.error) return file_error(resolved.error);
    hold_signals();
    if (auto error = create_temporary(resolved.path)) {
        release_signals();
        return error;
    }
    m_target = resolved.path;
    m_given_path = path;
    m_sum = Sha256();
    m_buffer.clear();
    m_error = 0;
    return std::nullopt;
}

std::optional<FileError> OutputFile::create_temporary(const std::string& target) {
    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0;
    if (!replaces && errno != ENOENT) return file_error(errno);
    if (replaces) {
        // Only a plain file is replaced: a folder, a device or a pipe stays what it is.
        if (!S_ISREG(existing.st_mode))
            return FileError{"Path/File access error",
                             S_ISDIR(existing.st_mode) ? std::strerror(EISDIR) : "not a regular file"};
        // No write bit at all is a "do not touch" that holds for root too.
        if ((existing.st_mode & 0222) == 0) return file_error(EACCES);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return file_error(errno);
    }
    const std::string folder = folder_of(target);
    // A new file gets its kind's mode less the umask, applied by the system; a replacement
    // gets the old file's mode below.
    const mode_t create_mode = replaces ? 0600 : m_kind.new_file_mode;
    int fd = m_calls.create_unnamed(folder, create_mode);
    m_unnamed = fd >= 0;
    if (fd < 0 && !no_unnamed_files(errno)) return file_error(errno);
    std::string temp;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = temporary_name(folder, attempt);
        fd = m_calls.create_exclusive(temp, create_mode);
        if (fd < 0 && errno != EEXIST) return file_error(errno);
    }
    if (fd < 0) return file_error(EEXIST);
    m_fd = fd;
    m_temp_path = temp;
    m_replaces = replaces;
    if (replaces) return give_old_attributes(existing, target);
    return std::nullopt;
}

std::optional<FileError> OutputFile::give_old_attributes(const struct stat& existing, const std::string& target) {
    mode_t mode = existing.st_mode & 07777;
    // The owner where this process may set it (root), else the group where it may (one it
    // belongs to). What cannot be kept is not handed to someone else: a group that is now
    // this process's own loses the old group's bits, and the set-id bits go with what changed.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        bool owner_kept = m_calls.fchown(m_fd, existing.st_uid, existing.st_gid) == 0;
        bool group_kept = owner_kept;
        if (!owner_kept && errno != EPERM) {
            const int error = errno;
            abandon();
            return file_error(error);
        }
        owner_kept = owner_kept || existing.st_uid == ::geteuid();
        if (!group_kept) group_kept = m_calls.fchown(m_fd, static_cast<uid_t>(-1), existing.st_gid) == 0;
        group_kept = group_kept || existing.st_gid == ::getegid();
        if (!owner_kept) mode &= static_cast<mode_t>(~S_ISUID);
        if (!group_kept) mode &= static_cast<mode_t>(~(S_ISGID | 070));
    }
    if (give_attributes(m_calls, m_fd, mode, read_attributes(target)) != 0) {
        const int error = errno;
        abandon();
        return file_error(error);
    }
    return std::nullopt;
}

void OutputFile::write_line(std::string_view text) {
    if (m_fd < 0 || m_error) return;
    m_buffer.append(text);
    m_buffer.append("\r\n");
    if (m_buffer.size() >= flush_threshold) flush();
}

void OutputFile::write_bytes(std::string_view bytes) {
    if (m_fd < 0 || m_error) return;
    m_buffer.append(bytes);
    if (m_buffer.size() >= flush_threshold) flush();
}

void OutputFile::flush() {
    if (m_watcher && !m_error) m_sum.update(m_buffer);
    std::size_t done = 0;
    while (done < m_buffer.size() && !m_error) {
        const ssize_t n = m_calls.write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0) {
            if (errno != EINTR) m_error = errno;
            continue;
        }
        if (n == 0) m_error = EIO;
        done += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
}

// A file without a name gets the target's name at once if it is free, else a hidden one
// that the rename then moves over the target: the only moment a kill could leave it behind,
// for the next start to clear.
int OutputFile::put_in_place() {
    if (m_kind.locked && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) return -1;
    if (m_unnamed) {
        if (!m_replaces) {
            if (m_calls.link_unnamed(m_fd, m_target) == 0) {
                m_unnamed = false;
                return 0;
            }
            if (errno != EEXIST) return -1;
        }
        for (unsigned attempt = 0; m_unnamed && attempt < 100; ++attempt) {
            const std::string temp = temporary_name(folder_of(m_target), attempt);
            if (m_calls.link_unnamed(m_fd, temp) == 0) {
                m_temp_path = temp;
                m_unnamed = false;
            } else if (errno != EEXIST) {
                return -1;
            }
        }
        if (m_unnamed) {
            errno = EEXIST;
            return -1;
        }
        // At once: the file is on the disk already, its close can wait.
        if (m_calls.rename(m_temp_path, m_target) != 0) return -1;
        m_temp_path.clear();
        return 0;
    }
    if (!m_kind.locked) {
        const int closed = m_calls.close(m_fd);
        m_fd = -1;
        if (closed != 0) return -1;
    }
    if (m_calls.rename(m_temp_path, m_target) != 0) return -1;
    m_temp_path.clear();
    return 0;
}

std::optional<FileError> OutputFile::close_file() {
    if (m_fd < 0) return FileError{"Bad file mode", std::strerror(EBADF)};
    if (!m_error) flush();
    if (!m_error && m_calls.fdatasync(m_fd) != 0) m_error = errno;
    if (!m_error && put_in_place() != 0) m_error = errno;
    if (m_error) {
        abandon();
        return file_error(m_error);
    }
    if (m_kind.locked) {
        if (m_locked_fd >= 0) ::close(m_locked_fd);
        m_locked_fd = m_fd;
        m_fd = -1;
    } else if (m_fd >= 0) {
        // A file that had no name: its close is still to come.
        const int closed = m_calls.close(m_fd);
        m_fd = -1;
        if (closed != 0) {
            release_signals();
            return file_error(errno);
        }
    }
    // The rename is only durable once the folder is on the disk too. A file system that
    // cannot sync folders says so with EINVAL; nothing more can be done there.
    int error = 0;
    if (m_calls.sync_folder(folder_of(m_target)) != 0 && errno != EINVAL) error = errno;
    release_signals();
    if (error) return file_error(error);
    if (m_watcher) m_watcher->file_saved(m_given_path, m_sum.hex());
    return std::nullopt;
}

int OutputFile::take_locked_fd() {
    const int fd = m_locked_fd;
    m_locked_fd = -1;
    return fd;
}

void OutputFile::abandon() {
    if (m_fd >= 0) {
        m_calls.close(m_fd);
        m_fd = -1;
    }
    if (!m_temp_path.empty()) {
        m_calls.unlink(m_temp_path);
        m_temp_path.clear();
    }
    m_unnamed = false;
    release_signals();
}

} // namespace ravelpix

#include "platform/output_file.hpp"

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelpix {

namespace {

constexpr std::size_t flush_threshold = 1 << 16;
constexpr int max_links = 40;

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A name beside the target that no other run picks at the same moment.
std::string temporary_name(const std::string& folder, unsigned attempt) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long value = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20) ^
                          (attempt * 2654435761u);
    std::string name = folder + "/.ravelpix-";
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 8; ++i, value /= 36)
        name += letters[value % 36];
    return name;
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
    if (path.empty() || path.back() == '/') return FileError{"Bad file name"};
    const ResolvedPath resolved = follow_links(path);
    if (resolved.error) return FileError{file_error_message(resolved.error)};
    hold_signals();
    if (auto error = create_temporary(resolved.path)) {
        release_signals();
        return error;
    }
    m_target = resolved.path;
    m_buffer.clear();
    m_error = 0;
    return std::nullopt;
}

std::optional<FileError> OutputFile::create_temporary(const std::string& target) {
    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0;
    if (!replaces && errno != ENOENT) return FileError{file_error_message(errno)};
    if (replaces) {
        // Only a plain file is replaced: a folder, a device or a pipe stays what it is.
        if (!S_ISREG(existing.st_mode)) return FileError{"Path/File access error"};
        // No write bit at all is a "do not touch" that holds for root too.
        if ((existing.st_mode & 0222) == 0) return FileError{file_error_message(EACCES)};
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return FileError{file_error_message(errno)};
    }
    const std::string folder = folder_of(target);
    // A new file gets the usual mode less the umask, applied by the system; a replacement
    // gets the old file's mode below.
    const mode_t create_mode = replaces ? 0600 : 0666;
    int fd = -1;
    std::string temp;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = temporary_name(folder, attempt);
        fd = m_calls.create_exclusive(temp, create_mode);
        if (fd < 0 && errno != EEXIST) return FileError{file_error_message(errno)};
    }
    if (fd < 0) return FileError{file_error_message(EEXIST)};
    m_fd = fd;
    m_temp_path = temp;
    if (replaces) {
        // The owner where this process may set it (root, or a group it belongs to).
        if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
            m_calls.fchown(fd, existing.st_uid, existing.st_gid) != 0 && errno != EPERM) {
            const int error = errno;
            abandon();
            return FileError{file_error_message(error)};
        }
        if (m_calls.fchmod(fd, existing.st_mode & 07777) != 0) {
            const int error = errno;
            abandon();
            return FileError{file_error_message(error)};
        }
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

std::optional<FileError> OutputFile::close_file() {
    if (m_fd < 0) return FileError{"Bad file mode"};
    if (!m_error) flush();
    if (!m_error && m_calls.fdatasync(m_fd) != 0) m_error = errno;
    if (m_calls.close(m_fd) != 0 && !m_error) m_error = errno;
    m_fd = -1;
    if (!m_error && m_calls.rename(m_temp_path, m_target) != 0) m_error = errno;
    if (m_error) {
        abandon();
        return FileError{file_error_message(m_error)};
    }
    m_temp_path.clear();
    // The rename is only durable once the folder is on the disk too. A file system that
    // cannot sync folders says so with EINVAL; nothing more can be done there.
    int error = 0;
    if (m_calls.sync_folder(folder_of(m_target)) != 0 && errno != EINVAL) error = errno;
    release_signals();
    if (error) return FileError{file_error_message(error)};
    return std::nullopt;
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
    release_signals();
}

} // namespace ravelpix

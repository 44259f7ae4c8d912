#include "platform/output_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelpix {

namespace {

constexpr std::size_t flush_threshold = 1 << 16;

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

mode_t mode_for(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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

OutputFile::~OutputFile() {
    abandon();
}

std::optional<FileError> OutputFile::open_output(const std::string& path) {
    abandon();
    if (path.empty() || path.back() == '/') return FileError{"Bad file name"};
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return FileError{"Path/File access error"};
    const mode_t mode = mode_for(path);
    std::string temp = folder_of(path) + "/.ravelpix-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return FileError{file_error_message(errno)};
    ::fchmod(fd, mode);
    m_fd = fd;
    m_path = path;
    m_temp_path = temp;
    m_buffer.clear();
    m_error = 0;
    m_written = 0;
    return std::nullopt;
}

void OutputFile::write_line(std::string_view text) {
    if (m_fd < 0 || m_error) return;
    m_buffer.append(text);
    m_buffer.append("\r\n");
    if (m_buffer.size() >= flush_threshold) flush();
}

void OutputFile::flush() {
    std::size_t done = 0;
    while (done < m_buffer.size() && !m_error) {
        std::size_t chunk = m_buffer.size() - done;
        if (m_fault_at && m_written + chunk > *m_fault_at) {
            chunk = *m_fault_at - m_written;
            if (chunk == 0) {
                m_error = m_fault_error;
                m_fault_at.reset();
                break;
            }
        }
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, chunk);
        if (n < 0) {
            if (errno != EINTR) m_error = errno;
            continue;
        }
        done += static_cast<std::size_t>(n);
        m_written += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
}

std::optional<FileError> OutputFile::close_file() {
    if (m_fd < 0) return FileError{"Bad file mode"};
    if (!m_error) flush();
    if (!m_error && ::fdatasync(m_fd) != 0) m_error = errno;
    if (::close(m_fd) != 0 && !m_error) m_error = errno;
    m_fd = -1;
    if (!m_error && ::rename(m_temp_path.c_str(), m_path.c_str()) != 0) m_error = errno;
    if (m_error) {
        ::unlink(m_temp_path.c_str());
        m_temp_path.clear();
        return FileError{file_error_message(m_error)};
    }
    m_temp_path.clear();
    return std::nullopt;
}

void OutputFile::inject_write_fault(std::size_t after_bytes, int error_number) {
    m_fault_at = after_bytes;
    m_fault_error = error_number;
}

void OutputFile::abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp_path.empty()) {
        ::unlink(m_temp_path.c_str());
        m_temp_path.clear();
    }
}

} // namespace ravelpix

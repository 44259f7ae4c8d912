/*
 * The constructor opens a path and checks the descriptor it got, keeping it only if every check
 * passes; reading and rewinding then work on that descriptor, which one object at a time owns and
 * closes.
 */
#include "platform/regular_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ravelpix {

RegularFile::RegularFile(const std::string& path) {
    // O_NOCTTY keeps a terminal opened by mistake from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        m_error = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        // Opening a folder for reading succeeds, so it has to be turned down here.
        m_error = std::strerror(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
        // Not waiting was for the open alone; the flag is cleared before any read.
        m_error = "not a regular file";
    } else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        m_error = std::strerror(errno);
    } else {
        m_fd = fd;
        m_size = static_cast<std::uint64_t>(status.st_size);
        return;
    }
    ::close(fd);
}

// The source is left with -1, so its destructor closes nothing.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_error(std::move(other.m_error)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_error = std::move(other.m_error);
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (m_fd >= 0) ::close(m_fd);
}

ssize_t RegularFile::read(void* data, std::size_t size) {
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    // A read interrupted by a signal is tried again; a short count goes to the caller as it is.
    ssize_t got = 0;
    do {
        got = ::read(m_fd, data, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool RegularFile::rewind() {
    return m_fd >= 0 && ::lseek(m_fd, 0, SEEK_SET) == 0;
}

} // namespace ravelpix

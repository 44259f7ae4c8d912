#include "platform/file_calls.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelpix {

int SystemFileCalls::create_exclusive(const std::string& path, mode_t mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

ssize_t SystemFileCalls::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int SystemFileCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int SystemFileCalls::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

int SystemFileCalls::fdatasync(int fd) {
    return ::fdatasync(fd);
}

int SystemFileCalls::close(int fd) {
    return ::close(fd);
}

int SystemFileCalls::rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str());
}

int SystemFileCalls::unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

int SystemFileCalls::sync_folder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int synced = ::fsync(fd);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

} // namespace ravelpix

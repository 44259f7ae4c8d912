/*
 * Carries out file operations as thin calls into the operating system or, in the discarding
 * variant, against a descriptor of /dev/null. A new file either gets its name at creation or
 * starts unnamed and is linked to one later. Failures come back as -1 with the reason in errno.
 */
#include "platform/file_calls.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#if !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include "platform/temporary_files.hpp"

namespace ravelpix {

int SystemFileCalls::create_exclusive(const std::string& path, mode_t mode) {
    // O_EXCL makes an existing name, even a dangling symlink, fail with EEXIST; the umask still
    // narrows mode.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

int SystemFileCalls::create_unnamed(const std::string& folder, mode_t mode) {
#if defined(__EMSCRIPTEN__)
    (void)folder, (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#else
    // An unnamed file is named through /proc; without it only a privileged process could.
    if (::access("/proc/self/fd", X_OK) != 0 && ::geteuid() != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Leaving out O_EXCL matters here: with O_TMPFILE it would forbid linking the file to a name
    // later.
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#endif
}

int SystemFileCalls::link_unnamed(int fd, const std::string& path) {
#if defined(__EMSCRIPTEN__)
    (void)fd, (void)path;
    errno = EOPNOTSUPP;
    return -1;
#else
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // ENOENT can mean that /proc is absent, so the descriptor itself is tried; any other error,
    // such as EEXIST, is final.
    if (errno != ENOENT) return -1;
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
#endif
}

ssize_t SystemFileCalls::write(int fd, const void* data, std::size_t size) {
    // May write fewer bytes than size, so the count returned matters.
    return ::write(fd, data, size);
}

int SystemFileCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int SystemFileCalls::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

// The page's file system keeps no attributes.
int SystemFileCalls::fsetxattr(int fd, const std::string& name, const std::string& value) {
#if defined(__EMSCRIPTEN__)
    (void)fd, (void)name, (void)value;
    errno = EOPNOTSUPP;
    return -1;
#else
    return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
#endif
}

int SystemFileCalls::fremovexattr(int fd, const std::string& name) {
#if defined(__EMSCRIPTEN__)
    (void)fd, (void)name;
    // give_attributes accepts this error as having no ACL to remove, so the mode stays unnarrowed.
    errno = EOPNOTSUPP;
    return -1;
#else
    return ::fremovexattr(fd, name.c_str());
#endif
}

int SystemFileCalls::fdatasync(int fd) {
    return ::fdatasync(fd);
}

int SystemFileCalls::close(int fd) {
    return ::close(fd);
}

int SystemFileCalls::rename(const std::string& from, const std::string& to) {
    // An existing target is replaced in one step; across file systems it fails with EXDEV.
    return std::rename(from.c_str(), to.c_str());
}

int SystemFileCalls::unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

// A descriptor that takes anything, in place of the file.
int DiscardingFileCalls::create_exclusive(const std::string& path, mode_t) {
    return create_unnamed(folder_of(path), 0);
}

int DiscardingFileCalls::create_unnamed(const std::string& folder, mode_t) {
    // AT_EACCESS tests the effective ids, as a real creation would, where plain access tests the
    // real ones.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return -1;
    return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

int DiscardingFileCalls::close(int fd) {
    return ::close(fd);
}

int SystemFileCalls::sync_folder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    // Syncing the folder makes its entries durable, such as a new or renamed file's name.
    const int synced = ::fsync(fd);
    // The close below may overwrite errno, so the sync's own error is kept across it.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

} // namespace ravelpix

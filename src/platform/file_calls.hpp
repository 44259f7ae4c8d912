#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace ravelpix {

// The system calls the file service makes, one method each, so a test can watch their order
// and make any of them fail. Each returns what the system call returns and leaves errno set.
class FileCalls {
  public:
    virtual ~FileCalls() = default;
    virtual int create_exclusive(const std::string& path, mode_t mode) = 0; // open O_CREAT | O_EXCL
    // A file without a name in the folder (open O_TMPFILE); EOPNOTSUPP where there is none.
    virtual int create_unnamed(const std::string& folder, mode_t mode) = 0;
    // Gives an unnamed file its name (linkat); EEXIST when the name is taken.
    virtual int link_unnamed(int fd, const std::string& path) = 0;
    virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    virtual int fsetxattr(int fd, const std::string& name, const std::string& value) = 0;
    virtual int fremovexattr(int fd, const std::string& name) = 0;
    virtual int fdatasync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int unlink(const std::string& path) = 0;
    // Opens the folder, syncs it and closes it again.
    virtual int sync_folder(const std::string& path) = 0;
};

// The real ones.
class SystemFileCalls : public FileCalls {
  public:
    int create_exclusive(const std::string& path, mode_t mode) override;
    int create_unnamed(const std::string& folder, mode_t mode) override;
    int link_unnamed(int fd, const std::string& path) override;
    ssize_t write(int fd, const void* data, std::size_t size) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    int fsetxattr(int fd, const std::string& name, const std::string& value) override;
    int fremovexattr(int fd, const std::string& name) override;
    int fdatasync(int fd) override;
    int close(int fd) override;
    int rename(const std::string& from, const std::string& to) override;
    int unlink(const std::string& path) override;
    int sync_folder(const std::string& path) override;
};

// Files that go nowhere: each is made, written and put in place as far as the program can
// tell, but nothing reaches the disk. A folder no file could be made in still refuses it, as
// it would refuse a real one.
class DiscardingFileCalls : public FileCalls {
  public:
    int create_exclusive(const std::string& path, mode_t mode) override;
    int create_unnamed(const std::string& folder, mode_t mode) override;
    int link_unnamed(int, const std::string&) override { return 0; }
    ssize_t write(int, const void*, std::size_t size) override { return static_cast<ssize_t>(size); }
    int fchmod(int, mode_t) override { return 0; }
    int fchown(int, uid_t, gid_t) override { return 0; }
    int fsetxattr(int, const std::string&, const std::string&) override { return 0; }
    int fremovexattr(int, const std::string&) override { return 0; }
    int fdatasync(int) override { return 0; }
    int close(int fd) override;
    int rename(const std::string&, const std::string&) override { return 0; }
    int unlink(const std::string&) override { return 0; }
    int sync_folder(const std::string&) override { return 0; }
};

} // namespace ravelpix

#pragma once
#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_calls.hpp"

namespace ravelpix::testing {

// The real file calls, written down in order as they are made; any one can be made to fail,
// and the writes can be made to fail once a number of bytes has gone out.
class WatchedFileCalls : public FileCalls {
  public:
    std::vector<std::string> calls;
    std::optional<std::size_t> fail_write_after; // bytes, once
    int write_error = ENOSPC;
    std::string failing_call; // the name of a call that fails with failing_error
    int failing_error = EIO;
    bool unnamed_files = true; // false: the file system has no files without a name

    int create_exclusive(const std::string& path, mode_t mode) override {
        return record("create_exclusive") ? m_real.create_exclusive(path, mode) : -1;
    }
    int create_unnamed(const std::string& folder, mode_t mode) override {
        if (!record("create_unnamed")) return -1;
        if (unnamed_files) return m_real.create_unnamed(folder, mode);
        errno = EOPNOTSUPP;
        return -1;
    }
    int link_unnamed(int fd, const std::string& path) override {
        return record("link_unnamed") ? m_real.link_unnamed(fd, path) : -1;
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        if (!record("write")) return -1;
        if (fail_write_after) {
            if (m_written >= *fail_write_after) {
                // Once: the next file is written whole again.
                fail_write_after.reset();
                m_written = 0;
                errno = write_error;
                return -1;
            }
            size = std::min(size, *fail_write_after - m_written);
        }
        const ssize_t n = m_real.write(fd, data, size);
        if (n > 0) m_written += static_cast<std::size_t>(n);
        return n;
    }
    int fchmod(int fd, mode_t mode) override { return record("fchmod") ? m_real.fchmod(fd, mode) : -1; }
    int fchown(int fd, uid_t owner, gid_t group) override {
        return record("fchown") ? m_real.fchown(fd, owner, group) : -1;
    }
    int fsetxattr(int fd, const std::string& name, const std::string& value) override {
        return record("fsetxattr") ? m_real.fsetxattr(fd, name, value) : -1;
    }
    int fremovexattr(int fd, const std::string& name) override {
        return record("fremovexattr") ? m_real.fremovexattr(fd, name) : -1;
    }
    int fdatasync(int fd) override { return record("fdatasync") ? m_real.fdatasync(fd) : -1; }
    int close(int fd) override {
        const bool ok = record("close");
        const int result = m_real.close(fd);
        return ok ? result : -1;
    }
    int rename(const std::string& from, const std::string& to) override {
        return record("rename") ? m_real.rename(from, to) : -1;
    }
    int unlink(const std::string& path) override { return record("unlink") ? m_real.unlink(path) : -1; }
    int sync_folder(const std::string& path) override { return record("sync_folder") ? m_real.sync_folder(path) : -1; }

    // The calls with runs of writes shown once, so an order reads plainly.
    std::vector<std::string> order() const {
        std::vector<std::string> shown;
        for (const std::string& call : calls)
            if (shown.empty() || shown.back() != call || call != "write") shown.push_back(call);
        return shown;
    }

  private:
    bool record(const char* name) {
        calls.emplace_back(name);
        if (failing_call != name) return true;
        errno = failing_error;
        return false;
    }

    SystemFileCalls m_real;
    std::size_t m_written = 0;
};

} // namespace ravelpix::testing

#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ravelpix {

// A file opened for reading only when it is a regular file. The open never waits (a FIFO
// or a device with nobody at the other end would hold the program up forever), and the file
// is opened once, so what is checked is what is read.
class RegularFile {
  public:
    // Opens path; error() says why when it is not open.
    explicit RegularFile(const std::string& path);
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool is_open() const { return m_fd >= 0; }
    // "not a regular file", or the system's words for the failure ("No such file or directory").
    const std::string& error() const { return m_error; }
    // The size the file had when it was opened.
    std::uint64_t size() const { return m_size; }

    // Up to size bytes; 0 at the end, -1 with errno set when the read fails.
    ssize_t read(void* data, std::size_t size);
    // Back to the first byte.
    bool rewind();

  private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::string m_error;
};

} // namespace ravelpix

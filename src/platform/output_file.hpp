#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ravelpix {

// What a file operation reports when it fails, in the words the user sees.
struct FileError {
    std::string message;
};

std::string file_error_message(int error_number);

// Where a writer puts its lines; the file service and the tests both provide one.
class LineSink {
  public:
    virtual ~LineSink() = default;
    // The text's bytes unchanged, then CR LF.
    virtual void write_line(std::string_view text) = 0;
};

// One text file written line by line. The new contents go to a file beside the target and
// replace it only when they are complete, so a failure leaves any older file as it was.
class OutputFile : public LineSink {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() override;

    std::optional<FileError> open_output(const std::string& path);
    void write_line(std::string_view text) override;
    // Writes out what is buffered and puts the file in place; adds nothing.
    std::optional<FileError> close_file();

    // For tests: the write of byte number after_bytes (from 0) of the next file fails once
    // with error_number.
    void inject_write_fault(std::size_t after_bytes, int error_number);

  private:
    void flush();
    void abandon();

    int m_fd = -1;
    std::string m_path;
    std::string m_temp_path;
    std::string m_buffer;
    int m_error = 0;
    std::size_t m_written = 0;
    std::optional<std::size_t> m_fault_at;
    int m_fault_error = 0;
};

} // namespace ravelpix

#pragma once
#include <csignal>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_calls.hpp"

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
// replace it only when they are complete and on the disk, so a failure, a crash or a power
// cut leaves any older file as it was. A symbolic link is followed and stays a link; the new
// file keeps the mode and owner of the one it replaces; a file the user may not write is not
// replaced. Termination signals wait until the file is in place or given up.
class OutputFile : public LineSink {
  public:
    OutputFile() : m_calls(m_system_calls) {}
    explicit OutputFile(FileCalls& calls) : m_calls(calls) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() override;

    std::optional<FileError> open_output(const std::string& path);
    void write_line(std::string_view text) override;
    // The bytes as they are, nothing added.
    void write_bytes(std::string_view bytes);
    // Writes out what is buffered and puts the file in place; adds nothing.
    std::optional<FileError> close_file();

  private:
    std::optional<FileError> create_temporary(const std::string& target);
    void flush();
    void abandon();
    void hold_signals();
    void release_signals();

    SystemFileCalls m_system_calls;
    FileCalls& m_calls;
    int m_fd = -1;
    std::string m_target;
    std::string m_temp_path;
    std::string m_buffer;
    int m_error = 0;
    bool m_signals_held = false;
    sigset_t m_saved_mask{};
};

// Where a path leads once every symbolic link on its last part is followed (a link that
// points nowhere yet leads to the file it would create), or the error that stops it.
struct ResolvedPath {
    std::string path;
    int error = 0;
};
ResolvedPath follow_links(const std::string& path);

} // namespace ravelpix

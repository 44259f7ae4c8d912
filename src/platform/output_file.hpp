#pragma once
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "platform/file_calls.hpp"
#include "platform/sha256.hpp"

namespace ravelpix {

// What a file operation reports when it fails: in the program's own words, which the save
// shows in the prompt box, and in the system's, for a message on standard error.
struct FileError {
    std::string message;
    std::string reason;
};

std::string file_error_message(int error_number);
// A failed system call's error in both words.
FileError file_error(int error_number);

// Where a writer puts its lines; the file service and the tests both provide one.
class LineSink {
  public:
    virtual ~LineSink() = default;
    // The text's bytes unchanged, then CR LF.
    virtual void write_line(std::string_view text) = 0;
};

// Told of each file put in place whole, with the SHA-256 of its bytes.
class SavedFileWatcher {
  public:
    virtual ~SavedFileWatcher() = default;
    // path: as it was given to open_output.
    virtual void file_saved(const std::string& path, const std::string& sha256) = 0;
};

// How a new file is made: its mode before the umask, and whether it stays open under an
// exclusive flock once in place (taken before the file has its name, so that nobody finds it
// unlocked).
struct OutputKind {
    mode_t new_file_mode = 0666;
    bool locked = false;
};

// One text file written line by line. The new contents go to a file without a name in the
// target's folder (a hidden one beside the target where the system has no such files) and
// replace the target only when they are complete and on the disk, so a failure, a crash, a
// kill or a power cut leaves any older file as it was and nothing else behind. A symbolic link
// is followed and stays a link; the new file keeps the mode, owner, ACL and extended
// attributes of the one it replaces where the file system keeps them, and never allows more
// than the old one did; a file the user may not write is not replaced. Termination signals
// wait until the file is in place or given up.
class OutputFile : public LineSink {
  public:
    OutputFile() : m_calls(m_system_calls) {}
    explicit OutputFile(FileCalls& calls) : m_calls(calls) {}
    explicit OutputFile(OutputKind kind) : m_calls(m_system_calls), m_kind(kind) {}
    OutputFile(FileCalls& calls, OutputKind kind) : m_calls(calls), m_kind(kind) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() override;

    std::optional<FileError> open_output(const std::string& path);
    void write_line(std::string_view text) override;
    // The bytes as they are, nothing added.
    void write_bytes(std::string_view bytes);
    // Writes out what is buffered and puts the file in place; adds nothing.
    std::optional<FileError> close_file();
    // The file just put in place, open and locked, for a locked kind: the caller's to close.
    int take_locked_fd();
    // Tells watcher of every file this puts in place from now on.
    void watch(SavedFileWatcher* watcher) { m_watcher = watcher; }
    // From now on every file lands in the current folder under its own name, wherever its
    // path points: for runs whose names someone else typed (a watched session).
    void keep_in_current_folder() { m_in_current_folder = true; }

  private:
    std::optional<FileError> create_temporary(const std::string& target);
    std::optional<FileError> give_old_attributes(const struct stat& existing, const std::string& target);
    int put_in_place();
    void flush();
    void abandon();
    void hold_signals();
    void release_signals();

    SystemFileCalls m_system_calls;
    FileCalls& m_calls;
    OutputKind m_kind;
    int m_fd = -1;
    int m_locked_fd = -1;
    bool m_unnamed = false; // m_fd has no name yet
    bool m_replaces = false;
    std::string m_target;
    std::string m_given_path;
    bool m_in_current_folder = false;
    std::string m_temp_path;
    std::string m_buffer;
    int m_error = 0;
    bool m_signals_held = false;
    sigset_t m_saved_mask{};
    SavedFileWatcher* m_watcher = nullptr;
    Sha256 m_sum; // of the bytes so far, while watched
};

// Where a path leads once every symbolic link on its last part is followed (a link that
// points nowhere yet leads to the file it would create), or the error that stops it.
struct ResolvedPath {
    std::string path;
    int error = 0;
};
ResolvedPath follow_links(const std::string& path);

} // namespace ravelpix

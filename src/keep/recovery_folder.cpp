#include "keep/recovery_folder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/geometry.hpp"
#include "platform/latin1.hpp"
#include "platform/output_file.hpp"
#include "platform/temporary_files.hpp"

namespace ravelpix {

namespace {

constexpr std::string_view recovery_prefix = "recovery-";
constexpr std::string_view recovery_suffix = ".bas";
// A copy is some 45 KB; the try at start writes a little more.
constexpr std::size_t trial_size = 64 * 1024;

// mkdir -p, each folder made private as the base directory rules ask.
int make_folders(const std::string& folder) {
    // The search starts past the leading slash, which would give an empty name. "/a/b" makes "/a",
    // then "/a/b", as substr with npos takes the whole path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return -1;
        if (slash == std::string::npos) return 0;
    }
}

// A file of a copy's size, written and gone again; no name is left where the system can do without.
int try_a_write(const std::string& folder, FileCalls& calls) {
    std::string name;
    int fd = calls.create_unnamed(folder, 0600);
    // An unnamed file comes first; the listed errors lead to a named one, and EEXIST moves on to
    // the next name. Any other error, such as a refused permission, ends the loop at once.
    for (unsigned attempt = 0;
         fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == EEXIST) && attempt < 100;
         ++attempt) {
        name = temporary_name(folder, attempt);
        fd = calls.create_exclusive(name, 0600);
    }
    if (fd < 0) return -1;
    const std::string block(trial_size, '\0');
    int error = 0;
    // A short write goes on from where it stopped and an interrupted one is repeated. A write of
    // nothing counts as EIO, or the loop could spin forever.
    for (std::size_t done = 0; done < block.size() && !error;) {
        const ssize_t n = calls.write(fd, block.data() + done, block.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    // Closing can report a write that failed late; an earlier error is kept, as it is nearer the
    // cause.
    if (calls.close(fd) != 0 && !error) error = errno;
    if (!name.empty()) calls.unlink(name);
    // Set last, since close and unlink may change errno, which the caller turns into its message.
    errno = error;
    return error ? -1 : 0;
}

// Whether the file is this user's. The browser build's system calls every process root,
// whoever runs it (its tests run under node as any user), so there the folder is taken as ours
// and the file system refuses a change that is not.
bool owned_by_this_user([[maybe_unused]] const struct stat& info) {
#if defined(__EMSCRIPTEN__)
    return true;
#else
    return info.st_uid == ::geteuid();
#endif
}

std::string local_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // Each part has a fixed width with leading zeros, so sorting the names as text sorts them by
    // time.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

} // namespace

std::string recovery_folder(const char* xdg_state_home, const char* home) {
    // A relative (or empty) path is to be ignored, as the base directory rules say.
    if (xdg_state_home && xdg_state_home[0] == '/') return std::string(xdg_state_home) + "/ravelpix";
    if (home && home[0] == '/') return std::string(home) + "/.local/state/ravelpix";
    return {};
}

// The process number keeps two runs started in the same second apart. recovery_files_in finds
// files by this same prefix and suffix.
std::string recovery_file_name(const std::string& folder) {
    return folder + "/" + std::string(recovery_prefix) + local_stamp() + "-" + std::to_string(::getpid()) +
           std::string(recovery_suffix);
}

std::string ready_recovery_folder(const std::string& folder, FileCalls& calls) {
    if (folder.empty()) return "XDG_STATE_HOME and HOME name no absolute folder";
    if (make_folders(folder) != 0) return std::strerror(errno);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
    // Unsaved pictures are nobody else's business, whatever an older run made the folder.
    if (owned_by_this_user(info) && (info.st_mode & 077) != 0) ::chmod(folder.c_str(), info.st_mode & 0700);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    if (try_a_write(folder, calls) != 0) return std::strerror(errno);
    return {};
}

bool recovery_file_in_use(const std::string& path) {
    // A run replaces its file by a new one, already locked: a lock got on the one it left is
    // worth nothing, so the name must still lead to the locked file.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a pipe
        // that has no writer.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) return false;
        // The shared lock fails with EWOULDBLOCK while another open file holds an exclusive one.
        // Any other failure, such as a file system without locks, counts as not in use.
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held;
        }
        struct stat opened {};
        struct stat named {};
        const bool same = ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
                          (opened.st_ino == 0 || (opened.st_dev == named.st_dev && opened.st_ino == named.st_ino));
        ::close(fd);
        if (same) return false;
    }
    // Five times the name no longer led to the file that was locked, so something is still
    // replacing it: it counts as in use.
    return true;
}

std::vector<std::string> recovery_files_in(const std::string& folder) {
    std::vector<std::string> files;
    DIR* listing = ::opendir(folder.c_str());
    // A folder that is missing or has an empty name gives an empty list, not an error.
    if (!listing) return files;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(recovery_prefix) || !name.ends_with(recovery_suffix)) continue;
        const std::string path = folder + "/" + std::string(name);
        struct stat info {};
        // lstat does not follow links, so only regular files in the folder itself get as far as
        // the lock test.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !recovery_file_in_use(path))
            files.push_back(path);
    }
    ::closedir(listing);
    // readdir promises no order, and recovery_notice counts on the newest being last.
    std::sort(files.begin(), files.end());
    return files;
}

std::string recovery_notice(const std::vector<std::string>& files, const std::string& folder) {
    if (files.empty()) return {};
    std::string text = "ravelpix: pictures of earlier runs that ended before they were saved:\n";
    const std::size_t named = std::min(files.size(), recovery_files_named);
    // Newest first; the names begin with the time.
    for (std::size_t i = 0; i < named; ++i)
        text += "  " + files[files.size() - 1 - i] + "\n";
    // With 8 files, the loop names files[7] down to files[3], and this line tells of 3 more.
    if (files.size() > named) text += "  and " + std::to_string(files.size() - named) + " more in " + folder + "\n";
    text += "Open one with 'ravelpix FILE.bas', or turn it into a picture with 'ravelpix-convert FILE.bas "
            "FILE.png'; delete the files you no longer need.\n";
    return text;
}

std::string unusable_folder_notice(const RecoveryPlace& place) {
    if (place.problem.empty()) return {};
    std::string text = "ravelpix: no recovery copy can be kept";
    if (!place.folder.empty()) text += " in " + place.folder;
    return text + ": " + place.problem + "; save your work as you go\n";
}

// The folder is turned into Latin-1 before it is measured, so that one character counts as one
// column; if that fails, its bytes are used as they are.
std::string unusable_folder_line(const RecoveryPlace& place) {
    if (place.problem.empty()) return {};
    std::string line = "No Recovery Copy: " + place.problem;
    if (place.folder.empty()) return line.substr(0, prompt_width);
    line += " (";
    // The folder's end says most; a long one loses its start.
    std::string folder = latin1_from_utf8(place.folder).value_or(place.folder);
    // One column is kept for the closing bracket. With 12 left, a folder of 30 characters shows
    // "..." and its last 9; with 3 or fewer, it is left out.
    const std::size_t room = prompt_width > line.size() + 1 ? prompt_width - line.size() - 1 : 0;
    if (folder.size() > room) folder = room > 3 ? "..." + folder.substr(folder.size() - (room - 3)) : "";
    return (line + folder + ")").substr(0, prompt_width);
}

RecoveryPlace start_recovery(const char* xdg_state_home, const char* home, std::ostream& say) {
    RecoveryPlace place;
    place.folder = recovery_folder(xdg_state_home, home);
    SystemFileCalls calls;
    place.problem = ready_recovery_folder(place.folder, calls);
    if (!place.folder.empty()) {
        place.path = recovery_file_name(place.folder);
        remove_stale_temporaries(place.folder);
    }
    // Names typed at a prompt are saved here.
    remove_stale_temporaries(".");
    // Said even when the folder failed its trial, since old files there may still be readable.
    say << recovery_notice(recovery_files_in(place.folder), place.folder);
    say << unusable_folder_notice(place);
    return place;
}

} // namespace ravelpix

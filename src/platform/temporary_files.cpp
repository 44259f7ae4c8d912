#include "platform/temporary_files.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelpix {

namespace {

constexpr std::string_view prefix = ".ravelpix-";
constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int older_form_letters = 8;
constexpr time_t older_form_age = 60 * 60;

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool all_letters(std::string_view text) {
    for (const char c : text)
        if (!is_letter(c)) return false;
    return !text.empty();
}

// A process that has ended but is still to be reaped by its parent writes nothing any more.
bool ended_unreaped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // pid (name) state ...: the name may hold anything, the state follows its last ')'.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Whether a temporary file's name says it is still being written, as far as can be told.
bool may_be_in_use(std::string_view rest, time_t modified) {
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) {
        // Older runs named their files without a process number.
        if (rest.size() != older_form_letters || !all_letters(rest)) return true;
        return std::time(nullptr) - modified < older_form_age;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc() || end != rest.data() + dash || pid <= 0 || !all_letters(rest.substr(dash + 1)))
        return true;
    if (::kill(pid, 0) != 0) return errno != ESRCH;
    return !ended_unreaped(pid);
}

} // namespace

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string temporary_name(const std::string& folder, unsigned attempt) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long value = static_cast<unsigned long>(now.tv_nsec) ^ (attempt * 2654435761u);
    std::string name = folder + "/" + std::string(prefix) + std::to_string(::getpid()) + "-";
    for (int i = 0; i < 6; ++i, value /= 36)
        name += letters[value % 36];
    return name;
}

int remove_stale_temporaries(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return 0;
    const int folder_fd = ::dirfd(listing);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        struct stat info {};
        if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (may_be_in_use(name.substr(prefix.size()), info.st_mtime)) continue;
        if (::unlinkat(folder_fd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

} // namespace ravelpix

/*
 * Finds the painter's password by trying the given value, then the named file, then the default
 * file in the server's state folder. An empty value or file name counts as not given. A file that
 * is found but refused ends the search with its error, so a later source never hides the problem.
 */
#include "share/painter_password.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "keep/recovery_folder.hpp"
#include "platform/printable_text.hpp"

namespace ravelpix {

namespace {

// The first line of a file only its owner, the user, can read or write.
PainterPassword password_from(const std::string& path, bool must_exist) {
    // A symbolic link as the last path component is refused, and a FIFO cannot block the open. The
    // checks below use the descriptor, so they hold for the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Neither password nor error: the caller takes this as no default file and gives its
        // general message.
        if (!must_exist && errno == ENOENT) return {};
        return {std::nullopt, "cannot read the password file " + printable(path) + ": " + std::strerror(errno)};
    }
    struct stat status {};
    std::string text;
    std::string problem;
    if (::fstat(fd, &status) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(status.st_mode))
        problem = "not a regular file";
    else if (status.st_uid != ::geteuid())
        problem = "it is not yours";
    else if ((status.st_mode & 077) != 0)
        problem = "others can read or change it: chmod 600 it";
    else {
        char buffer[512];
        ssize_t got = 0;
        // Stops once 4096 bytes are held, so a huge file is not read whole.
        while (text.size() < 4096 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        if (got < 0) problem = std::strerror(errno);
    }
    ::close(fd);
    if (!problem.empty()) return {std::nullopt, "the password file " + printable(path) + " is not used: " + problem};
    // Without a line end, find_first_of gives npos and the whole text is kept.
    text = text.substr(0, text.find_first_of("\r\n"));
    if (text.empty()) return {std::nullopt, "the password file " + printable(path) + " holds no password"};
    return {text, {}};
}

} // namespace

std::string share_server_folder(const char* xdg_state_home, const char* home) {
    const std::string folder = recovery_folder(xdg_state_home, home);
    // An empty folder stays empty, so no path under the root directory is made from it.
    return folder.empty() ? folder : folder + "/share-server";
}

PainterPassword painter_password(const char* password, const char* password_file, const char* xdg_state_home,
                                 const char* home) {
    if (password && *password) return {password, {}};
    if (password_file && *password_file) return password_from(password_file, true);
    const std::string folder = share_server_folder(xdg_state_home, home);
    if (!folder.empty()) {
        PainterPassword found = password_from(folder + "/painter-password", false);
        if (found.password || !found.error.empty()) return found;
    }
    return {std::nullopt, "no password for the painter: set RAVELPIX_SHARE_PASSWORD, or name a file only you can "
                          "read in RAVELPIX_SHARE_PASSWORD_FILE"};
}

} // namespace ravelpix

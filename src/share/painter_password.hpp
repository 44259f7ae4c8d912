#pragma once
#include <optional>
#include <string>

namespace ravelpix {

// The painter's password for a share, never from the command line: the environment variable
// RAVELPIX_SHARE_PASSWORD, else the first line of the file RAVELPIX_SHARE_PASSWORD_FILE names,
// else that of the file the project's server writes on its first start (painter-password in
// the server's state folder). A file must be the user's own and closed to everyone else.
struct PainterPassword {
    std::optional<std::string> password;
    std::string error; // why none could be had, when none could
};
PainterPassword painter_password(const char* password, const char* password_file, const char* xdg_state_home,
                                 const char* home);

// The folder make share-server keeps its store and the painter's password in.
std::string share_server_folder(const char* xdg_state_home, const char* home);

} // namespace ravelpix

#pragma once
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/file_calls.hpp"

namespace ravelpix {

// The extended attributes of a file (its access ACL among them), read so that a file that
// replaces it can be given the same.
struct FileAttributes {
    std::vector<std::pair<std::string, std::string>> entries; // name, value

    const std::string* find(const std::string& name) const;
};

inline constexpr const char* access_acl_name = "system.posix_acl_access";

FileAttributes read_attributes(const std::string& path);

// The mode bits an access ACL allows, for a file that cannot carry the ACL itself: the group
// bits are what the owning group may do under the mask, never the mask alone (which also
// covers the named users and groups). A value that is no ACL leaves the mode as it is.
mode_t mode_without_acl(mode_t mode, const std::string& acl);

// Gives the open file fd the attributes and mode of the one it replaces, where the file
// system keeps them: an ACL the folder's default gave it goes, the old one's comes; an ACL
// that cannot be set narrows the mode instead, so nobody gets more than before. Returns 0,
// or -1 with errno set when the mode itself cannot be set.
int give_attributes(FileCalls& calls, int fd, mode_t mode, const FileAttributes& attributes);

} // namespace ravelpix

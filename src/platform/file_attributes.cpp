#include "platform/file_attributes.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

#if !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif

namespace ravelpix {

namespace {

// The Linux form of an ACL in an attribute: a 4-byte version, then 8-byte entries of tag,
// permissions and id, all little-endian.
constexpr std::uint32_t acl_version = 2;
constexpr std::uint16_t acl_group_obj = 0x04;
constexpr std::uint16_t acl_mask = 0x10;
constexpr std::size_t acl_header_size = 4;
constexpr std::size_t acl_entry_size = 8;

std::uint32_t little_endian(const std::string& bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

#if !defined(__EMSCRIPTEN__)
// One attribute's value, however long it has grown since its size was asked.
bool read_value(const std::string& path, const std::string& name, std::string& value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}
#endif

} // namespace

const std::string* FileAttributes::find(const std::string& name) const {
    for (const auto& [key, value] : entries)
        if (key == name) return &value;
    return nullptr;
}

FileAttributes read_attributes(const std::string& path) {
    FileAttributes attributes;
#if !defined(__EMSCRIPTEN__)
    std::string names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size <= 0) return attributes;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return attributes;
        names.clear();
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        std::string value;
        if (!name.empty() && read_value(path, name, value)) attributes.entries.emplace_back(name, value);
    }
#else
    (void)path;
#endif
    return attributes;
}

mode_t mode_without_acl(mode_t mode, const std::string& acl) {
    if (acl.size() < acl_header_size || (acl.size() - acl_header_size) % acl_entry_size != 0 ||
        little_endian(acl, 0, 4) != acl_version)
        return mode;
    unsigned group = 7;
    unsigned mask = 7;
    for (std::size_t at = acl_header_size; at < acl.size(); at += acl_entry_size) {
        const std::uint32_t tag = little_endian(acl, at, 2);
        const unsigned permissions = little_endian(acl, at + 2, 2) & 7u;
        if (tag == acl_group_obj) group = permissions;
        if (tag == acl_mask) mask = permissions;
    }
    return static_cast<mode_t>((mode & ~static_cast<mode_t>(070)) | ((group & mask & (mode >> 3) & 7u) << 3));
}

int give_attributes(FileCalls& calls, int fd, mode_t mode, const FileAttributes& attributes) {
    const std::string* acl = attributes.find(access_acl_name);
    // A default ACL of the folder may have given the new file entries the old one lacks.
    if (!acl && calls.fremovexattr(fd, access_acl_name) != 0 && errno != ENODATA && errno != EOPNOTSUPP) {
        // Still there: the mode below is all the new file may allow, under that ACL's mask.
        mode &= static_cast<mode_t>(~077);
    }
    if (calls.fchmod(fd, mode) != 0) return -1;
    for (const auto& [name, value] : attributes.entries) {
        if (calls.fsetxattr(fd, name, value) == 0) continue;
        // Without its ACL the file shows only what the owning group could do before.
        if (name == access_acl_name && calls.fchmod(fd, mode_without_acl(mode, value)) != 0) return -1;
    }
    return 0;
}

} // namespace ravelpix

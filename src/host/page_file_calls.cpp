#include "host/page_file_calls.hpp"

#include <cerrno>

namespace ravelpix {

bool browser_keeps_name(std::string_view name) {
    constexpr std::string_view replaced = "\"*:<>?\\|";
    constexpr std::string_view nbsp = "\xc2\xa0";
    if (name.empty() || name.front() == '.' || name.front() == ' ' || name.front() == '~' || name.starts_with(nbsp))
        return false;
    if (name.back() == ' ') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 32 || byte == 127 || replaced.find(name[i]) != std::string_view::npos) return false;
        // U+0080 to U+009F (control characters) and U+00AD (the soft hyphen, a format character).
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (byte == 0xc2 && (next < 0xa0 || next == 0xad)) return false;
    }
    return true;
}

int KeepingFileCalls::rename(const std::string& from, const std::string& to) {
    if (!browser_keeps_name(std::string_view(to).substr(to.find_last_of('/') + 1))) {
        errno = EINVAL;
        return -1;
    }
    const int result = DownloadingFileCalls::rename(from, to);
    if (result == 0 && m_keeping) m_keeping->saved();
    return result;
}

} // namespace ravelpix

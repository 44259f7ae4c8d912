#include "host/page_file_calls.hpp"

#include <emscripten.h>

#include <cerrno>
#include <unistd.h>

namespace ravelpix {

namespace {

// The page's script hands the file over (Module.ravelpixDownload).
EM_JS(void, download_file, (const char* path, const char* name), {
    Module.ravelpixDownload(FS.readFile(UTF8ToString(path)), UTF8ToString(name), "text/plain");
});

EM_JS(void, download_bytes, (const char* bytes, std::size_t size, const char* name, const char* type), {
    Module.ravelpixDownload(HEAPU8.slice(bytes, bytes + size), UTF8ToString(name), UTF8ToString(type));
});

} // namespace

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

void hand_over(const std::string& bytes, const std::string& name, const char* type) {
    download_bytes(bytes.data(), bytes.size(), name.c_str(), type);
}

// A save goes to the page as a download once it is whole and in place (not as the temporary
// file it is written as), and then away: the page's file system keeps nothing.
int KeepingFileCalls::rename(const std::string& from, const std::string& to) {
    const std::string name = to.substr(to.find_last_of('/') + 1);
    if (!browser_keeps_name(name)) {
        errno = EINVAL;
        return -1;
    }
    const int result = SystemFileCalls::rename(from, to);
    if (result != 0) return result;
    if (m_handing_over) download_file(to.c_str(), name.c_str());
    ::unlink(to.c_str());
    if (m_keeping) m_keeping->saved();
    return 0;
}

} // namespace ravelpix

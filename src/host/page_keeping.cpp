#include "host/page_keeping.hpp"

#include <emscripten.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ravelpix {

namespace {

EM_JS(void, page_run_started, (void* keeping), {
    Module.ravelpixKeeping = keeping;
    if (Module.onRavelpixRun) Module.onRavelpixRun();
});

// A copy that cannot be written is said in the browser's console, without the C++ streams:
// they would bring their locales into the page, a fifth of the site.
void say_in_console(const std::string& line) {
    std::fputs(line.c_str(), stderr);
}

} // namespace

PageKeeping::PageKeeping(const Framebuffer& framebuffer, const std::string& file_name, const Picture& base,
                         bool brought_back)
    : m_framebuffer(framebuffer), m_file_name(file_name), m_brought_back(brought_back) {
    m_copy.emplace(RecoveryPlace{copy_folder, copy_path, {}}, base, say_in_console);
}

void PageKeeping::saved() {
    if (m_copy->discarded()) return;
    // A fresh copy in the same place, so the run's pointer to it holds.
    m_copy.emplace(RecoveryPlace{copy_folder, copy_path, {}}, read_canvas(m_framebuffer), say_in_console);
    ::unlink(copy_path);
    m_brought_back = false;
}

bool PageKeeping::unsaved() {
    m_copy->write_now(m_framebuffer);
    if (m_copy->discarded()) return false;
    return m_copy->written() || m_brought_back;
}

std::optional<OpenedPicture> PageKeeping::left_unsaved() {
    if (!m_copy->kept_unsaved() || !unsaved()) return std::nullopt;
    std::string name = m_file_name;
    name.erase(name.find_last_not_of(' ') + 1); // the status panel's padding
    return OpenedPicture{m_copy->held(), name, {}};
}

std::optional<OpenedPicture> brought_back_picture() {
    if (::access(PageKeeping::restore_path, F_OK) != 0) return std::nullopt;
    OpenedPicture opened = open_image_program(PageKeeping::restore_path);
    // Read with the system's calls: a file stream would bring the C++ streams and locales
    // into the page, a fifth of the site.
    opened.name.clear();
    if (const int fd = ::open(PageKeeping::restore_name_path, O_RDONLY); fd >= 0) {
        char buffer[256];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            opened.name.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
    }
    ::unlink(PageKeeping::restore_path);
    ::unlink(PageKeeping::restore_name_path);
    if (!opened.picture) return std::nullopt;
    return opened;
}

void tell_page_run_started(PageKeeping& keeping) {
    page_run_started(&keeping);
}

} // namespace ravelpix

extern "C" {

// Whether the run holds a picture that is not in a saved file; the copy in the page's file
// system is brought up to date first.
EMSCRIPTEN_KEEPALIVE int ravelpix_keep_now(ravelpix::PageKeeping* keeping) {
    return keeping->unsaved() ? 1 : 0;
}

// The name the status panel shows for the picture (Latin-1, maybe padded with blanks).
EMSCRIPTEN_KEEPALIVE const char* ravelpix_kept_name(ravelpix::PageKeeping* keeping) {
    return keeping->file_name().c_str();
}
}

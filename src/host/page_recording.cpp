#include "host/page_recording.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "host/page_file_calls.hpp"
#include "platform/latin1.hpp"

namespace ravelpix {

namespace {

// Only a page out of memory has no room for a stream; it then records into nothing.
std::FILE* memory_stream(char** text, std::size_t* size) {
    std::FILE* stream = open_memstream(text, size);
    return stream ? stream : std::fopen("/dev/null", "w");
}

} // namespace

PageRecording::PageRecording(int pass_rate)
    : m_out(memory_stream(&m_text, &m_size)), m_recorder(m_out, "the page's recording", pass_rate) {}

PageRecording::~PageRecording() {
    std::fclose(m_out);
    std::free(m_text);
}

PictureReader PageRecording::reader(PictureReader read) {
    return [this, read = std::move(read)](const std::string& path) {
        OpenedPicture opened = read(path);
        m_recorder.picture_read(path, opened);
        return opened;
    };
}

std::string PageRecording::so_far() const {
    // Each line is flushed as it is written: the text is whole up to its last line.
    return std::string(m_text ? m_text : "", m_size) + m_recorder.held_lines();
}

std::string download_name(const std::string& file_name, std::string_view extension) {
    const std::string name = utf8_from_latin1(file_name.substr(0, file_name.find_last_not_of(' ') + 1));
    return (browser_keeps_name(name) ? name : "ravelpix") + std::string(extension);
}

bool write_page_file(const std::string& path, std::string_view bytes) {
    // With the system's calls: a file stream would bring the C++ streams and locales into the
    // page, a fifth of the site.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool whole = true;
    for (std::size_t done = 0; whole && done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        whole = wrote > 0;
        if (whole) done += static_cast<std::size_t>(wrote);
    }
    return ::close(fd) == 0 && whole;
}

} // namespace ravelpix

#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "formats/opening.hpp"
#include "script/recorder.hpp"

namespace ravelpix {

// The page records every run, as the window does with --record, into memory: the page's script
// keeps the recording with the copy in the browser's storage and hands it out as a download,
// each time whole (what the recorder still holds written out after what it wrote).
class PageRecording {
  public:
    explicit PageRecording(int pass_rate);
    ~PageRecording();
    PageRecording(const PageRecording&) = delete;
    PageRecording& operator=(const PageRecording&) = delete;

    Recorder& recorder() { return m_recorder; }
    // What reads the run's dropped files: read, and written down as the program read them.
    PictureReader reader(PictureReader read);
    // The recording as it stands: it replays up to where the run stands.
    std::string so_far() const;

  private:
    char* m_text = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_out; // into m_text, a line at a time
    Recorder m_recorder;
};

// The name a download of the run's picture, recording or time-lapse goes by: the picture's
// name in the status panel (Latin-1, maybe padded) with extension, "ravelpix" for a picture
// without a name or with one the browser would hand over as another.
std::string download_name(const std::string& file_name, std::string_view extension);

// Writes bytes to a file of the page's file system, whole; false when it cannot.
bool write_page_file(const std::string& path, std::string_view bytes);

} // namespace ravelpix

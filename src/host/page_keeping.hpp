#pragma once
#include <optional>
#include <string>

#include "formats/opening.hpp"
#include "keep/recovery.hpp"
#include "platform/framebuffer.hpp"

namespace ravelpix {

// The page's side of "nothing lost on reload": a recovery copy of the canvas in the page's file
// system (copy_path), which the page's script mirrors into the browser's storage, and the
// picture the script brought back from there for the first run of a visit.
class PageKeeping {
  public:
    static constexpr const char* copy_folder = "/keep";
    static constexpr const char* copy_path = "/keep/copy.bas";
    static constexpr const char* restore_path = "/restore/copy.bas";
    static constexpr const char* restore_name_path = "/restore/name";
    // The recording of the run the copy was kept from, when it came with it.
    static constexpr const char* restore_recording_path = "/restore/run.script";

    // base: the picture the run starts with; brought_back: it is an unsaved picture of an
    // earlier visit, kept until it is saved or the run ends.
    PageKeeping(const Framebuffer& framebuffer, const std::string& file_name, const Picture& base, bool brought_back);
    PageKeeping(const PageKeeping&) = delete;
    PageKeeping& operator=(const PageKeeping&) = delete;

    // The copy the run keeps (the page's script asks for it every few seconds and when the
    // page goes; the host never does).
    RecoveryCopy* copy() { return &*m_copy; }
    // A save put the canvas in a file: nothing is unsaved until it changes again.
    void saved();
    // Writes the copy now if the canvas changed; whether the run holds a picture to keep.
    bool unsaved();
    // The picture a run that ended without a save left unsaved (the exit offer answered
    // neither with a save nor a no), for the next run to start with.
    std::optional<OpenedPicture> left_unsaved();
    const std::string& file_name() const { return m_file_name; }

  private:
    const Framebuffer& m_framebuffer;
    const std::string& m_file_name;
    std::optional<RecoveryCopy> m_copy; // always there; made anew at each save
    bool m_brought_back;
};

// The unsaved picture the page's script put in the file system before the program started,
// with the name it had; the files go once read. Nothing when there is none or it cannot be read.
std::optional<OpenedPicture> brought_back_picture();

// Tells the page's script that a run started, so it can ask the copy about its picture.
void tell_page_run_started(PageKeeping& keeping);

} // namespace ravelpix

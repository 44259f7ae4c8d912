#pragma once
#include <string>
#include <string_view>

#include "host/page_keeping.hpp"
#include "platform/file_calls.hpp"

namespace ravelpix {

// Whether a browser hands a download of this name (UTF-8, no folder) over as it is: Chromium
// drops leading dots, and puts '_' for a leading blank or '~', for a trailing blank, for
// control and format characters and for the characters some systems refuse in names.
bool browser_keeps_name(std::string_view name);

// Hands bytes to the person as a download of this name (UTF-8) and MIME type.
void hand_over(const std::string& bytes, const std::string& name, const char* type);

// The page's file calls: a save is a download, refused as a bad name when the browser would
// hand it over under another name, and it tells the run's copy that the canvas is saved.
class KeepingFileCalls : public SystemFileCalls {
  public:
    int rename(const std::string& from, const std::string& to) override;
    void keep_for(PageKeeping* keeping) { m_keeping = keeping; }
    // Off while a run the page had already is replayed: its saves were handed over then.
    void hand_over_saves(bool on) { m_handing_over = on; }

  private:
    PageKeeping* m_keeping = nullptr;
    bool m_handing_over = true;
};

} // namespace ravelpix

#pragma once
#include <optional>
#include <string>

#include "formats/picture.hpp"
#include "platform/output_file.hpp"

namespace ravelpix {

// What a run made, as the last line of its recording says it: the SHA-256 of the canvas it
// left (its 201 x 201 colour numbers, row by row) and the SHA-256 of the list of the files it
// saved, in order, one line each as sha256sum prints them ("SUM  NAME"). A replay that makes
// another canvas or other files did not replay exactly.
class RunDigest : public SavedFileWatcher {
  public:
    void file_saved(const std::string& path, const std::string& sha256) override;

    // The two sums, as a digest line carries them.
    std::string sums(const Picture& canvas) const;
    std::string line(const Picture& canvas) const { return "digest " + sums(canvas); }
    // What of the run differs from what recorded says (a digest line's text), if anything.
    std::optional<std::string> differs(const std::string& recorded, const Picture& canvas) const;

  private:
    std::string m_saved; // the list of the saved files
};

} // namespace ravelpix

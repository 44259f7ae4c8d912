/*
 * Gathers a line for each saved file and hashes that list beside the canvas, so that two runs
 * compare as two sums in one string.
 */
#include "script/run_digest.hpp"

namespace ravelpix {

void RunDigest::file_saved(const std::string& path, const std::string& sha256) {
    m_saved += sha256 + "  " + path + "\n";
}

std::string RunDigest::sums(const Picture& canvas) const {
    const std::string_view pixels(reinterpret_cast<const char*>(canvas.pixels.data()), canvas.pixels.size());
    return sha256_hex(pixels) + " " + sha256_hex(m_saved);
}

std::optional<std::string> RunDigest::differs(const std::string& recorded, const Picture& canvas) const {
    const std::string made = sums(canvas);
    if (made == recorded) return std::nullopt;
    // A sum is 64 hex digits, so the blank stands at position 64 and the second sum starts at 65;
    // recorded must have the same layout.
    const bool canvas_differs = made.substr(0, 64) != recorded.substr(0, 64);
    const bool files_differ = made.substr(65) != recorded.substr(65);
    if (canvas_differs && files_differ) return "the canvas and the saved files differ from the recorded run's";
    return canvas_differs ? "the canvas differs from the recorded run's" : "the saved files differ from the recorded run's";
}

} // namespace ravelpix

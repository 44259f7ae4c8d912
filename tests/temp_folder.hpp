/*
 * Gives a test a folder that lives as long as its TempFolder object, and reads and writes whole
 * files as bytes.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace ravelpix::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the six X in place, so it needs a writable string; it returns null on
        // failure, and then the constructor throws.
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelpix-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : throw std::runtime_error("no temp folder");
    }
    ~TempFolder() {
        // With an error_code, remove_all reports a failure without throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& root() const { return m_path; }

    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_path), {}));
    }

  private:
    std::filesystem::path m_path;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::string& path, const std::string& contents) {
    // The temporary stream closes at the end of the statement, so a read_file right after sees the
    // contents.
    std::ofstream(path, std::ios::binary) << contents;
}

} // namespace ravelpix::testing

#include "keep/recovery.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "formats/image_program.hpp"

namespace ravelpix {

namespace {

constexpr std::string_view recovery_prefix = "recovery-";
constexpr std::string_view recovery_suffix = ".bas";

} // namespace

std::string recovery_folder(const char* xdg_state_home, const char* home) {
    // A relative XDG path is to be ignored, as the base directory rules say.
    if (xdg_state_home && xdg_state_home[0] == '/') return std::string(xdg_state_home) + "/ravelpix";
    if (home && home[0] == '/') return std::string(home) + "/.local/state/ravelpix";
    return {};
}

std::vector<std::string> recovery_files_in(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(recovery_prefix) && name.ends_with(recovery_suffix) && entry.is_regular_file(error))
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string recovery_notice(const std::vector<std::string>& files) {
    if (files.empty()) return {};
    std::string text = "ravelpix: pictures of earlier runs that ended before they were saved:\n";
    for (const std::string& file : files)
        text += "  " + file + "\n";
    text += "Open one with 'ravelpix FILE.bas', or turn it into a picture with 'ravelpix-convert FILE.bas "
            "FILE.png'; delete the files you no longer need.\n";
    return text;
}

std::string recovery_told(const RecoveryCopy* recovery) {
    if (!recovery || !recovery->written()) return {};
    return "ravelpix: the unsaved picture is in " + recovery->path() + "\n";
}

RecoveryCopy::RecoveryCopy(std::string folder, std::string path, const Picture& base)
    : m_folder(std::move(folder)), m_path(std::move(path)), m_held(base) {}

void RecoveryCopy::keep(const Framebuffer& framebuffer) {
    if (!m_host_checks) keep(framebuffer, Clock::now());
}

void RecoveryCopy::keep(const Framebuffer& framebuffer, Clock::time_point now) {
    if (m_discarded || now < m_next_check) return;
    m_next_check = now + check_interval;
    write_now(framebuffer);
}

void RecoveryCopy::write_now(const Framebuffer& framebuffer) {
    if (m_discarded) return;
    const Picture canvas = read_canvas(framebuffer);
    if (canvas != m_held) write(canvas);
}

void RecoveryCopy::write(const Picture& picture) {
    std::error_code ignored;
    std::filesystem::create_directories(m_folder, ignored);
    OutputFile output;
    if (save_image_program(output, picture, m_path, SaveVariant::exit_save)) return;
    m_held = picture;
    m_written = true;
}

void RecoveryCopy::discard() {
    m_discarded = true;
    if (m_written) ::unlink(m_path.c_str());
    m_written = false;
}

} // namespace ravelpix

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/framebuffer.hpp"
#include "platform/output_file.hpp"

namespace ravelpix {

// Colour numbers as an indexed PNG whose palette entry i is colour i's screen colour, as bytes
// in memory, or why it cannot be made.
std::variant<std::string, FileError> indexed_png_bytes(int width, int height, const std::uint8_t* pixels, int stride);
// The screen as that PNG, written as safely as a save: "cannot write PATH: REASON" when it
// cannot be, with any older file left as it was.
std::optional<std::string> write_screen_png(const std::string& path, const Framebuffer& framebuffer);

} // namespace ravelpix

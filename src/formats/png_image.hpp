#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/framebuffer.hpp"
#include "platform/output_file.hpp"

namespace ravelpix {

// Writes colour numbers as an indexed PNG whose palette entry i is colour i's screen colour;
// the reason when it cannot.
std::optional<std::string> write_indexed_png(const std::string& path, int width, int height,
                                             const std::uint8_t* pixels, int stride);
std::optional<std::string> write_screen_png(const std::string& path, const Framebuffer& framebuffer);
// The same PNG as bytes in memory, or why it cannot be made.
std::variant<std::string, FileError> indexed_png_bytes(int width, int height, const std::uint8_t* pixels, int stride);

} // namespace ravelpix

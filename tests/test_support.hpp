#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fake_file_calls.hpp"
#include "formats/picture.hpp"
#include "formats/picture_files.hpp"
#include "formats/png_reader.hpp"
#include "host/script_host.hpp"
#include "mainloop/run_flow.hpp"
#include "platform/font.hpp"
#include "platform/machine.hpp"
#include "platform/screen_colours.hpp"

namespace ravelpix::testing {

// The generator's seed after the first random_unit of a run: the mark of one rainbow step or
// one spray coordinate.
inline constexpr std::uint32_t seed_after_one_draw = 11837123;

// The commands of a script a test wrote; one that does not parse fails the test.
inline std::vector<ScriptCommand> script_commands(std::string_view script) {
    auto parsed = parse_script(script);
    if (const auto* error = std::get_if<ScriptError>(&parsed)) {
        ADD_FAILURE() << "the test's script does not parse: " << describe(*error);
        return {};
    }
    return std::get<std::vector<ScriptCommand>>(std::move(parsed));
}

// The program on a script, in this process, so a test can look at its state and screen.
struct ProgramRun {
    explicit ProgramRun(std::string_view script = "")
        : feed(script_commands(script)),
          run_(std::make_unique<Run>(RunSetup{&file_calls, std::nullopt, nullptr, feed.reader()})) {}

    // Runs until the program ends or the script runs out; true when the program ended.
    bool run() {
        last_end = run_on_script(*run_, feed);
        return last_end.kind != ScriptRunEnd::Kind::ran_out;
    }
    long passes_run() const { return run_->program.passes_run(); }

    int screen(int x, int y) const { return framebuffer.at(x, y); }
    int canvas(int x, int y) const { return framebuffer.at(canvas_rect.left + x, canvas_rect.top + y); }

    WatchedFileCalls file_calls;
    ScriptFeed feed;
    std::unique_ptr<Run> run_;
    ScriptRunEnd last_end;
    Framebuffer& framebuffer = run_->framebuffer;
    Machine& machine = run_->machine;
    PaintState& state = run_->state;
    // As the program runs it: with undo, and drops read as the program reads them.
    Session& session = run_->session;
};

// A picture with something in every part, in all sixteen colours.
inline Picture sixteen_colours() {
    Picture picture;
    for (int y = 0; y < image_size; ++y)
        for (int x = 0; x < image_size; ++x)
            picture.at(x, y) = static_cast<std::uint8_t>((x / 13 + y / 13 * 3) % 16);
    return picture;
}

// A picture region as rows of hex digits, one per pixel, so a failure reads as a diff.
inline std::string crop_hex(const Framebuffer& framebuffer, int left, int top, int right, int bottom) {
    std::string rows;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x)
            rows += "0123456789ABCDEF"[framebuffer.at(x, y) & 15];
        rows += '\n';
    }
    return rows;
}

// Reads a text row back from the screen by matching each cell against the font: '?' where a
// cell holds no printable character in any colour, trailing blanks dropped.
inline std::string text_row(const Framebuffer& framebuffer, int row) {
    std::string text;
    for (int column = 1; column <= 80; ++column) {
        const int x0 = (column - 1) * 8;
        const int y0 = (row - 1) * 16;
        int colour = 0;
        for (int y = 0; y < 16 && !colour; ++y)
            for (int x = 0; x < 8 && !colour; ++x)
                colour = framebuffer.at(x0 + x, y0 + y);
        char found = '?';
        for (int c = 32; c < 127 && found == '?'; ++c) {
            bool same = true;
            for (int y = 0; y < 16 && same; ++y)
                for (int x = 0; x < 8 && same; ++x) {
                    const bool on = font_glyphs[static_cast<std::size_t>(c)][static_cast<std::size_t>(y)] & (0x80 >> x);
                    same = framebuffer.at(x0 + x, y0 + y) == (on ? colour : 0);
                }
            if (same) found = static_cast<char>(c);
        }
        text += found;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A PNG a test wrote or the program saved; one that cannot be read fails the test.
inline RgbImage png_image(const std::string& path) {
    PngReading reading = read_png(path);
    if (!reading.image) throw std::runtime_error("cannot read " + path + ": " + reading.error);
    return std::move(*reading.image);
}

// The picture the top-left corner of such a PNG shows, in the nearest screen colours.
inline Picture png_picture(const std::string& path) {
    auto read = read_png_picture(path, Mapping::nearest);
    if (const auto* error = std::get_if<std::string>(&read)) throw std::runtime_error(*error);
    return std::get<Picture>(std::move(read));
}

// A screenshot read back into colour numbers through its colours.
inline void read_screenshot(const std::string& path, Framebuffer& framebuffer) {
    const RgbImage image = png_image(path);
    Display display(framebuffer);
    std::uint8_t row[screen_width];
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            const std::uint8_t* rgb = &image.rgb[static_cast<std::size_t>((y * image.width + x) * 3)];
            for (std::uint8_t c = 0; c < 16; ++c)
                if (screen_rgb(c).red == rgb[0] && screen_rgb(c).green == rgb[1] && screen_rgb(c).blue == rgb[2])
                    row[x] = c;
        }
        display.put_pixels(0, y, row);
    }
}

inline std::string read_png_text_row(const std::string& path, int row) {
    Framebuffer framebuffer;
    read_screenshot(path, framebuffer);
    return text_row(framebuffer, row);
}

// Counts pixels of a colour in a region of the screen.
inline int count_colour(const Framebuffer& framebuffer, int left, int top, int right, int bottom, int colour) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            n += framebuffer.at(x, y) == colour;
    return n;
}

} // namespace ravelpix::testing

/*
 * Checks the conversions between a Picture, the text of an image program and a PNG: round trips
 * that must lose nothing, edited files that must still read, broken ones that must be refused with
 * the right line and message, and the mapping of RGB to the sixteen colours. Most cases start from
 * a program text written by the code under test, which small helpers then alter by line number.
 * Those numbers therefore depend on the header that the chosen save variant writes. Files live in
 * a TempFolder made for each test or helper call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <png.h>

#include "formats/colour_mapping.hpp"
#include "formats/picture_files.hpp"
#include "formats/image_program_reader.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::read_file;
using testing::sixteen_colours;
using testing::TempFolder;

// A refused text is recorded as a failure with its line and message, but the caller goes on with
// an empty Picture, so its own comparison still runs.
Picture read_ok(const std::string& text) {
    auto result = read_image_program(text);
    if (const auto* error = std::get_if<ReadError>(&result))
        ADD_FAILURE() << "line " << error->line << ": " << error->message;
    return std::holds_alternative<Picture>(result) ? std::get<Picture>(result) : Picture{};
}

// The assertion ends only this helper, not the test that called it. A row stride of 0 tells libpng
// that the rows are packed without padding, so rgb must hold width * height * 3 bytes.
void write_rgb_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
    png_image image;
    // libpng's simplified API wants the structure zeroed before its version and size are set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
}

// The path is program text, Picture, PNG, Picture and text again. The last step uses the variant
// of the first save, as the two headers would otherwise differ and the bytes with them.
TEST(Convert, ASavedFileGoesToPngAndBackByteForByte) {
    TempFolder folder;
    // A picture painted and saved by the program itself, with both headers.
    testing::ProgramRun program("move 60 40\ndown\npass\nmove 95 255\npass\nmove 305 255\npass\nmove 150 120\npass\n"
                                "move 320 240\npass\nmove 200 200\npass\nup\npass\n");
    program.run();
    for (const SaveVariant variant : {SaveVariant::exit_save, SaveVariant::title_bar_save}) {
        const std::string saved = folder.path("saved.bas");
        ASSERT_FALSE(save_image_program(program.machine.output, read_canvas(program.machine.display.framebuffer()), saved, variant));
        const Picture picture = read_ok(read_file(saved));
        ASSERT_FALSE(write_picture_png(picture, folder.path("saved.png")));
        const Picture from_png = testing::png_picture(folder.path("saved.png"));
        ASSERT_FALSE(write_picture_program(from_png, folder.path("again.bas"), variant));
        EXPECT_EQ(read_file(folder.path("again.bas")), read_file(saved));
    }
}

TEST(Convert, AllSixteenColoursSurviveTheRoundTrip) {
    TempFolder folder;
    const Picture picture = sixteen_colours();
    ASSERT_FALSE(write_picture_program(picture, folder.path("all.bas"), SaveVariant::exit_save));
    EXPECT_EQ(std::filesystem::file_size(folder.path("all.bas")), 45056u);
    EXPECT_EQ(read_ok(read_file(folder.path("all.bas"))).pixels, picture.pixels);
    ASSERT_FALSE(write_picture_png(picture, folder.path("all.png")));
    const RgbImage png = testing::png_image(folder.path("all.png"));
    EXPECT_EQ(png.width, 201);
    // The PNG holds exact screen colours, so the nearest colour to each pixel must be the one it
    // was written from.
    EXPECT_EQ(picture_from_rgb(png, Mapping::nearest).pixels, picture.pixels);
}

// A saved program as text, with a hook to change it the way a user might.
std::string saved_text(const Picture& picture) {
    // The folder is local, so the text is read into the result before the folder goes. EXPECT is
    // used because a fatal assertion cannot stand in a function that returns a value.
    TempFolder folder;
    EXPECT_FALSE(write_picture_program(picture, folder.path("p.bas"), SaveVariant::title_bar_save));
    return read_file(folder.path("p.bas"));
}

// Lines count from 1, must exist and must end in CR LF. The line's own ending stays, so the new
// text needs none, and it may hold further CR LFs to put several lines in place of one.
std::string replace_line(std::string text, int line, const std::string& with) {
    std::size_t start = 0;
    for (int i = 1; i < line; ++i)
        start = text.find("\r\n", start) + 2;
    const std::size_t end = text.find("\r\n", start);
    return text.replace(start, end - start, with);
}

// Takes the line ending away too, so every later line moves up by one number.
std::string remove_line(std::string text, int line) {
    std::size_t start = 0;
    for (int i = 1; i < line; ++i)
        start = text.find("\r\n", start) + 2;
    return text.erase(start, text.find("\r\n", start) + 2 - start);
}

TEST(Convert, ReadsWhatAUserMayReasonablyHaveDoneToTheFile) {
    const Picture picture = sixteen_colours();
    const std::string original = saved_text(picture);
    std::string edited = remove_line(original, 1); // no comment line
    edited = replace_line(edited, 2, "SCREEN 12"); // another case
    edited = replace_line(edited, 5, "For X=0 To Xend");
    edited = replace_line(edited, 1, "DEFINT A-Z\r\nxpos = 100: ypos=-20\r\n' placed by hand");
    std::string lf; // plain LF line ends
    std::string cr; // an old editor's CR alone
    for (const char c : edited) {
        if (c != '\r') lf += c;
        if (c != '\n') cr += c;
    }
    const std::string marked = "\xEF\xBB\xBF" + edited; // an editor's byte-order mark
    for (const std::string& text : {edited, lf, cr, marked})
        EXPECT_EQ(read_ok(text).pixels, picture.pixels);
}

std::string first_lines(const std::string& text, int lines) {
    std::size_t end = 0;
    for (int i = 0; i < lines; ++i)
        end = text.find("\r\n", end) + 2;
    return text.substr(0, end);
}

TEST(Convert, NamesTheLineAndWhatWasExpected) {
    const std::string good = saved_text(Picture{});
    const std::string zeros = std::string(65, '0');
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {replace_line(good, 16, "DATA " + std::string(64, '0')), 16, "expected 65 digits, found 64"},
        {replace_line(good, 20, "DATA " + std::string(66, '0')), 20, "expected 65 digits, found 66"},
        {replace_line(good, 637, "DATA " + std::string(35, '0')), 637, "expected 36 digits, found 35"},
        {replace_line(good, 30, "DATA 0G" + std::string(63, '0')), 30, "'G' is not a hexadecimal digit"},
        {replace_line(good, 15, "DATA 200, 100"), 15, "expected the size line 'DATA 200, 200', found 'DATA 200, 100'"},
        {remove_line(good, 14), 14, "expected the label 'image:', found 'DATA 200, 200'"},
        {replace_line(good, 3, "screen 13"), 3, "expected 'screen 12', found 'screen 13'"},
        {remove_line(good, 100), 636, "expected 65 digits, found 36"},
        {first_lines(good, 300), 301, "the file ends; expected 337 more DATA line(s) of pixels"},
        {good + "DATA 00\r\n", 638, "expected the end of the file after the last DATA line, found 'DATA 00'"},
        {"", 1, "the file ends; expected 'defint a-z'"},
        {replace_line(good, 200, "PRINT 1"), 200, "expected a DATA line of pixels, found 'PRINT 1'"},
        // The file's control characters are shown, not sent to the terminal.
        {replace_line(good, 3, "\x1b[2J\x9b screen\x7f"), 3, "expected 'screen 12', found '\\x1b[2J\\x9b screen\\x7f'"},
        {replace_line(good, 30, "DATA 0\x07" + std::string(63, '0')), 30, "'\\x07' is not a hexadecimal digit"},
        {replace_line(good, 3, "\u00e9cran 12"), 3, "expected 'screen 12', found '\u00e9cran 12'"},
        // A line longer than any statement is refused, unless it is a comment.
        {replace_line(good, 40, "DATA " + std::string(70000, '0')), 40, "the line is longer than 65536 characters"},
        {"'" + std::string(100000, 'x') + "\n", 2, "the file ends; expected 'defint a-z'"},
        {"\n\n\n", 4, "the file ends; expected 'defint a-z'"},
        {std::string(16 << 20, '\n') + "x", 0, "too long for an image program"},
    };
    for (const Case& c : cases) {
        const auto result = read_image_program(c.text);
        const auto* error = std::get_if<ReadError>(&result);
        // Fatal, because the checks below read through the pointer, which is null when the text
        // was accepted.
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->line, c.line) << c.message;
        EXPECT_EQ(error->message, c.message);
    }
}

TEST(Convert, PngsOfAnySizeGiveTheirTopLeftCornerPaddedWithBlack) {
    TempFolder folder;
    struct Case {
        int width, height;
    };
    // The first size is larger than the canvas both ways and must be cropped; the second is
    // smaller both ways and must be padded.
    for (const Case c : {Case{300, 250}, Case{50, 40}}) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(c.width * c.height * 3));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Gives colours 1 to 15 and never 0, so picture pixels cannot be mistaken for the
                // black padding: x + y = 14 gives 15, and 15 gives 1 again.
                const Rgb colour = screen_rgb((x + y) % 15 + 1);
                std::uint8_t* p = &rgb[static_cast<std::size_t>((y * c.width + x) * 3)];
                p[0] = colour.red, p[1] = colour.green, p[2] = colour.blue;
            }
        const std::string path = folder.path("in.png");
        write_rgb_png(path, c.width, c.height, rgb);
        const Picture picture = testing::png_picture(path);
        // Mismatches are counted and checked once, so a wrong picture gives one failure instead of
        // thousands.
        int wrong = 0;
        for (int y = 0; y < image_size; ++y)
            for (int x = 0; x < image_size; ++x) {
                const int expected = x < c.width && y < c.height ? (x + y) % 15 + 1 : 0;
                wrong += picture.at(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << c.width << " x " << c.height;
    }
}

TEST(Convert, MapsColoursToTheNearestScreenColour) {
    struct Case {
        int red, green, blue, colour;
    };
    // The greys mark out the border between colours 8 and 7: 90 goes to 8, while 128 already goes
    // to 7.
    const Case cases[] = {{0, 0, 0, 0},       {255, 255, 255, 15}, {170, 170, 170, 7}, {90, 90, 90, 8},
                          {128, 128, 128, 7}, {200, 0, 0, 4},      {255, 90, 80, 12},  {0, 0, 255, 1},
                          {160, 80, 10, 6},   {30, 250, 40, 10},   {255, 255, 0, 14},  {10, 10, 10, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(nearest_colour(c.red, c.green, c.blue), c.colour) << c.red << "," << c.green << "," << c.blue;
}

// Nearest mapping turns an even grey of 128 into colour 7 throughout. Dithering must instead mix
// in more than 1000 pixels of colour 8 and bring the average back to within 2 of 128. Only red is
// summed, the input being grey.
TEST(Convert, DitheringMixesColoursToKeepTheAverage) {
    RgbImage grey{201, 201, std::vector<std::uint8_t>(201 * 201 * 3, 128)};
    const Picture nearest = picture_from_rgb(grey, Mapping::nearest);
    EXPECT_EQ(std::count(nearest.pixels.begin(), nearest.pixels.end(), 7), 201 * 201);
    const Picture dithered = picture_from_rgb(grey, Mapping::dither);
    double sum = 0;
    for (const std::uint8_t colour : dithered.pixels)
        sum += screen_rgb(colour).red;
    EXPECT_NEAR(sum / (201 * 201), 128.0, 2.0);
    EXPECT_GT(std::count(dithered.pixels.begin(), dithered.pixels.end(), 8), 1000);
}

TEST(Convert, TheFuzzCorpusReadsWithoutHarm) {
    for (const auto& entry : std::filesystem::directory_iterator(RAVELPIX_FUZZ_CORPUS)) {
        const auto result = read_image_program(read_file(entry.path().string()));
        // Either outcome passes, but a refusal must say why. The order matters: std::get throws if
        // the result holds a Picture, and the first test keeps it from being reached then.
        EXPECT_TRUE(std::holds_alternative<Picture>(result) || !std::get<ReadError>(result).message.empty());
    }
}

} // namespace
} // namespace ravelpix

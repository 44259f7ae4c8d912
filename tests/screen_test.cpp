/*
 * Checks the drawn screen pixel by pixel: frames, title bar, banner, swatches, tool buttons and
 * status texts. The FirstPass tests each play the same one-pass script with a fixed clock, then
 * read the framebuffer as colour counts, text rows or crops with one hex digit per pixel. The
 * remaining tests call the drawing functions themselves or reprint the status fields, to show what
 * a drawing step leaves behind. Rectangles include both corners, and text rows and columns count
 * from 1, with cells 8 pixels wide and 16 high.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "screen/chrome.hpp"
#include "screen/palette.hpp"
#include "screen/status_panel.hpp"
#include "screen/tool_buttons.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::count_colour;
using testing::crop_hex;
using testing::ProgramRun;
using testing::text_row;

// The screen after the first pass, with the pointer on the canvas and a fixed clock.
struct FirstPass : ::testing::Test {
    ProgramRun program{"clock 12:34:56\nmove 155 125\npass 1\n"};
    // Refers into program, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const Framebuffer& fb = program.framebuffer;
    void SetUp() override { program.run(); }
    std::string text(int row, int column, std::size_t length) const {
        std::string line = text_row(fb, row);
        // A row can come back shorter than the screen is wide, and substr throws when it starts
        // past the end. Padding to 80 columns prevents that, and max keeps a longer line from
        // being cut.
        line.resize(std::max<std::size_t>(line.size(), 80), ' ');
        return line.substr(static_cast<std::size_t>(column - 1), length);
    }
};

// A rectangle that must be one colour throughout. Lines are given as rectangles one pixel thick,
// so their ends also settle which line owns a shared corner.
struct Region {
    const char* name;
    PixelRect rect;
    int colour;
};

TEST_F(FirstPass, RegionsHaveTheirColours) {
    // Corners differ from frame to frame. The prompt box's bottom line starts at x 10, so its
    // lower left corner is 15, while the panel frame's bottom line starts at 41 and leaves
    // (40,293) in 8. Changing the order in which lines are drawn can swap such a pixel.
    const Region regions[] = {
        {"canvas", {50, 20, 250, 220}, 0},
        {"canvas border, left", {49, 19, 49, 221}, 8},
        {"canvas border, right", {251, 19, 251, 221}, 8},
        {"canvas border, top", {49, 19, 251, 19}, 8},
        {"canvas border, bottom", {49, 221, 251, 221}, 8},
        {"background left of the canvas", {0, 16, 48, 239}, 7},
        {"background between canvas and banner", {252, 16, 254, 119}, 7},
        {"background below the groove", {0, 422, 639, 479}, 7},
        {"groove, upper line", {10, 420, 600, 420}, 8},
        {"groove, lower line", {10, 421, 600, 421}, 15},
        {"prompt box, top", {10, 300, 599, 300}, 8},
        {"prompt box, left", {10, 300, 10, 409}, 8},
        {"prompt box, bottom", {10, 410, 600, 410}, 15},
        {"prompt box, right", {600, 300, 600, 410}, 15},
        {"prompt box, inside", {11, 301, 599, 409}, 7},
        {"banner box, top", {255, 31, 631, 31}, 8},
        {"banner box, left", {255, 31, 255, 79}, 8},
        {"banner box, bottom", {255, 80, 632, 80}, 15},
        {"banner box, right", {632, 31, 632, 80}, 15},
        {"panel frame, top", {280, 120, 599, 120}, 8},
        {"panel frame, upper left edge", {280, 120, 280, 240}, 8},
        {"panel frame, lower top", {40, 240, 280, 240}, 8},
        {"panel frame, left", {40, 240, 40, 293}, 8},
        {"panel frame, right", {600, 120, 600, 293}, 15},
        {"panel frame, bottom", {41, 293, 600, 293}, 15},
        {"palette frame, top", {45, 245, 169, 245}, 15},
        {"palette frame, left", {45, 245, 45, 279}, 15},
        {"palette frame, bottom", {45, 280, 170, 280}, 0},
        {"palette frame, right", {170, 245, 170, 280}, 0},
        {"tool panel frame, top", {295, 175, 334, 175}, 15},
        {"tool panel frame, left", {295, 175, 295, 284}, 15},
        {"tool panel frame, bottom", {295, 285, 335, 285}, 0},
        {"tool panel frame, right", {335, 175, 335, 285}, 0},
        {"coordinate box, left", {191, 255, 191, 287}, 8},
        {"coordinate box, top", {191, 255, 263, 255}, 8},
        {"coordinate box, bottom", {192, 288, 264, 288}, 15},
        {"coordinate box, right", {264, 256, 264, 288}, 15},
        {"gap between button columns", {316, 180, 316, 263}, 7},
        {"gap between button rows", {300, 196, 332, 196}, 7},
        {"gap above SIZE", {300, 264, 332, 264}, 7},
        {"corner (170,245)", {170, 245, 170, 245}, 0},
        {"corner (45,280)", {45, 280, 45, 280}, 0},
        {"corner (632,31)", {632, 31, 632, 31}, 15},
        {"corner (40,293)", {40, 293, 40, 293}, 8},
        {"last pixel of the title sweep", {0, 16, 0, 16}, 7},
    };
    for (const Region& r : regions) {
        // The + 1 on each side counts both corners: the upper groove line, 10 to 600 across and
        // one row high, has 591 pixels.
        const int area = (r.rect.right - r.rect.left + 1) * (r.rect.bottom - r.rect.top + 1);
        EXPECT_EQ(count_colour(fb, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, r.colour), area) << r.name;
    }
}

TEST_F(FirstPass, TitleBarIsBlueWithWhiteGlyphsOnlyInTheTitleCells) {
    // The two counts add up to the whole bar only if no third colour is in it.
    EXPECT_EQ(count_colour(fb, 0, 0, 639, 15, 1) + count_colour(fb, 0, 0, 639, 15, 15), 640 * 16);
    // The title may use x 112 to 383, which is text columns 15 to 48; the bar on either side must
    // hold no white.
    EXPECT_EQ(count_colour(fb, 0, 0, 111, 15, 15) + count_colour(fb, 384, 0, 639, 15, 15), 0);
    EXPECT_GT(count_colour(fb, 112, 0, 383, 15, 15), 300);
    // With the blue read back as black, the title reads as printed text.
    Framebuffer title;
    // A second framebuffer takes the recoloured copy, so the screen under test stays as it was. A
    // fresh Display also counts from the screen's corner, which puts the copy in text row 1.
    Display title_display(title);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 640; ++x)
            title_display.set_pixel(x, y, fb.at(x, y) == 1 ? 0 : fb.at(x, y));
    EXPECT_EQ(text_row(title, 1), std::string(14, ' ') + std::string(title_text));
}

TEST_F(FirstPass, BannerAndStatusTextsStandInTheirCells) {
    EXPECT_EQ(text(3, 33, 47), banner_lines[0]);
    EXPECT_EQ(text(4, 33, 47), banner_lines[1]);
    // The clock starts in column 71, which is 33 + 38, so only the first 38 characters of the
    // third banner line are compared.
    EXPECT_EQ(text(5, 33, 38), banner_lines[2].substr(0, 38));
    EXPECT_EQ(text(5, 71, 9), "12:34:56 ");
    // Column 71 starts at x 560 and row 5 at y 64. The two probed pixels lie in the clock's first
    // digit, and one of them in white is enough.
    EXPECT_EQ(fb.at(70 * 8 + 2, 4 * 16 + 5) == 15 || fb.at(70 * 8 + 3, 4 * 16 + 5) == 15, true) << "clock in colour 15";
    // Covers rows 3 to 5 from column 33 up to x 559, the last pixel before the clock, so the
    // clock's white does not count here.
    EXPECT_EQ(count_colour(fb, 256, 32, 559, 79, 15), 0) << "banner in colour 2";
    EXPECT_EQ(text(12, 48, 13), "File Name:  X");
    EXPECT_EQ(text(14, 48, 25), "Selected Color:  white   ");
    EXPECT_EQ(text(16, 48, 16), "Tool Size:   10 ");
    EXPECT_EQ(text(18, 48, 24), "Selected Tool:  square  ");
    EXPECT_EQ(text(17, 25, 9), "X =  155 ");
    EXPECT_EQ(text(18, 25, 9), "Y =  125 ");
}

TEST_F(FirstPass, SwatchesAreFilledSquaresButSilverIsAnOutline) {
    for (const ColourEntry& entry : colour_table) {
        const int x = entry.swatch_x;
        const int y = entry.swatch_y;
        if (entry.outline) {
            // A swatch is 11 by 11, 121 pixels. The outline takes 40 of them and leaves the inner
            // 9 by 9, 81 pixels, in background grey.
            EXPECT_EQ(count_colour(fb, x, y, x + 10, y + 10, 8), 40) << entry.name;
            EXPECT_EQ(count_colour(fb, x + 1, y + 1, x + 9, y + 9, 7), 81) << entry.name;
        } else {
            EXPECT_EQ(count_colour(fb, x, y, x + 10, y + 10, entry.number), 121) << entry.name;
        }
        // The gap is 4 columns by 11 rows. A swatch drawn one pixel too wide would show here,
        // though its own count would still be right.
        EXPECT_EQ(count_colour(fb, x + 11, y, x + 14, y + 10, 7), 44) << "gap after " << entry.name;
    }
    EXPECT_EQ(count_colour(fb, 50, 261, 165, 264, 7), 116 * 4) << "gap between the rows";
}

// Every button of the tool panel: its place, and the rows 5 to 11 of it that hold the glyph.
struct ButtonCase {
    const char* name;
    // The upper left corner on the screen. Buttons are 16 high and stand 17 apart, which leaves
    // one grey line between them; SIZE is 33 wide because it spans both columns and that gap, 16 +
    // 1 + 16.
    int x, y, width;
    // One hex digit per pixel, with a line end after each row. The first F and the last 0 of a row
    // are the bevel's edges, not part of the glyph.
    const char* glyph_rows;
};
const ButtonCase button_cases[] = {
    {"square", 300, 180, 16,
     "F777700000077770\n"
     "F777700000077770\n"
     "F777700000077770\n"
     "F777700000077770\n"
     "F777700000077770\n"
     "F777700000077770\n"
     "F777777777777770\n"},
    {"eraser", 300, 197, 16,
     "F7777FFFFFF77770\n"
     "F7777FFFFFF77770\n"
     "F7777FFFFFF77770\n"
     "F7777FFFFFF77770\n"
     "F7777FFFFFF77770\n"
     "F7777FFFFFF77770\n"
     "F777777777777770\n"},
    {"linear", 300, 214, 16,
     "F777707777777770\n"
     "F777770777777770\n"
     "F777777077777770\n"
     "F777777707777770\n"
     "F777777770777770\n"
     "F777777777077770\n"
     "F777777777777770\n"},
    {"box", 300, 231, 16,
     "F777700000077770\n"
     "F777707777077770\n"
     "F777707777077770\n"
     "F777707777077770\n"
     "F777707777077770\n"
     "F777700000077770\n"
     "F777777777777770\n"},
    {"ring", 300, 248, 16,
     "F777777000777770\n"
     "F777770777077770\n"
     "F777707777707770\n"
     "F777707777707770\n"
     "F777707777707770\n"
     "F777770777077770\n"
     "F777777000777770\n"},
    {"X tool", 317, 180, 16,
     "F777707777077770\n"
     "F777770770777770\n"
     "F777777007777770\n"
     "F777777007777770\n"
     "F777770770777770\n"
     "F777707777077770\n"
     "F777777777777770\n"},
    {"spray", 317, 197, 16,
     "F777770770777770\n"
     "F777707707777770\n"
     "F777770777777770\n"
     "F777707707077770\n"
     "F777777070777770\n"
     "F777707070777770\n"
     "F777777777777770\n"},
    {"fill", 317, 214, 16,
     "F777700000077770\n"
     "F777707777777770\n"
     "F777707777777770\n"
     "F777700000077770\n"
     "F777707777777770\n"
     "F777707777777770\n"
     "F777777777777770\n"},
    {"rainbow", 317, 231, 16,
     "F777711111177770\n"
     "F777711111177770\n"
     "F777744444477770\n"
     "F777744444477770\n"
     "F777722222277770\n"
     "F777722222277770\n"
     "F777777777777770\n"},
    {"star", 317, 248, 16,
     "F777700000077770\n"
     "F777707777777770\n"
     "F777700000077770\n"
     "F777777777077770\n"
     "F777777777077770\n"
     "F777700000077770\n"
     "F777777777777770\n"},
    {"SIZE", 300, 265, 33,
     "F77770000007070000007000000777770\n"
     "F77770777777077777077077777777770\n"
     "F77770000007077770777000777777770\n"
     "F77777777707077707777077777777770\n"
     "F77777777707077077777077777777770\n"
     "F77770000007070000007000000777770\n"
     "F77777777777777777777777777777770\n"},
};

TEST_F(FirstPass, ButtonsAreRaisedBevelsWithTheirGlyphsOnTheBackground) {
    // A button added to either program table changes this sum, and the test then fails until the
    // button has a row in button_cases.
    std::size_t drawn = tool_catalogue.size() + command_buttons.size();
    EXPECT_EQ(std::size(button_cases), drawn);
    for (const ButtonCase& b : button_cases) {
        const int right = b.x + b.width - 1;
        const int bottom = b.y + 15;
        // The light edges stop one pixel short, and the dark ones run their full length. For the
        // square button at (300,180), both (315,180) and (300,195) are therefore dark.
        EXPECT_EQ(count_colour(fb, b.x, b.y, right - 1, b.y, 15), b.width - 1) << b.name;
        EXPECT_EQ(count_colour(fb, b.x, b.y, b.x, bottom - 1, 15), 15) << b.name;
        EXPECT_EQ(count_colour(fb, b.x, bottom, right, bottom, 0), b.width) << b.name;
        EXPECT_EQ(count_colour(fb, right, b.y, right, bottom, 0), 16) << b.name;
        // Outside the glyph rows the inside is background.
        EXPECT_EQ(count_colour(fb, b.x + 1, b.y + 1, right - 1, b.y + 4, 7), (b.width - 2) * 4) << b.name;
        // Rows 12 to 14 lie between the glyph and the bottom edge; for a 16 wide button that is 14
        // * 3 = 42 grey pixels.
        EXPECT_EQ(count_colour(fb, b.x + 1, b.y + 12, right - 1, bottom - 1, 7), (b.width - 2) * 3) << b.name;
        EXPECT_EQ(crop_hex(fb, b.x, b.y + 5, right, b.y + 11), b.glyph_rows) << b.name;
    }
    // The table above names the same places the program draws.
    for (const ToolRow& row : tool_catalogue)
        EXPECT_TRUE(std::any_of(std::begin(button_cases), std::end(button_cases), [&](const ButtonCase& b) {
            // Matches by place alone; the names in button_cases serve only the failure messages.
            return b.x == row.button.x && b.y == row.button.y;
        })) << row.name;
}

TEST(Chrome, TitleSweepVisitsEveryTitlePixelAndThenOnePixelBelow) {
    Framebuffer framebuffer;
    Display display(framebuffer);
    PaintState state;
    // Starts from an all black screen, so a title pixel the sweep missed would still be 0 and be
    // counted below.
    display.clear_screen();
    draw_chrome(state, display);
    // The sweep turned every black pixel of the title rows into the bar's colour.
    EXPECT_EQ(count_colour(framebuffer, 0, 0, 639, 15, 0), 0);
    EXPECT_EQ(state.file_name, "X");
    EXPECT_EQ(display.text_colour(), 15);
    // After a complete start of the program this area is black, so the blackening comes later than
    // draw_chrome.
    EXPECT_EQ(count_colour(framebuffer, 50, 20, 250, 220, 15), 201 * 201) << "white until the pointer starts";
    // draw_chrome leaves the display's origin at the canvas corner, so drawing code that runs
    // after it must not pass screen coordinates to set_pixel.
    display.set_pixel(0, 0, 4);
    EXPECT_EQ(framebuffer.at(50, 20), 4) << "graphics count from the canvas corner";
    draw_banner(display);
    // The banner's lines are in colour 2, yet the text colour must be 15 again afterwards for
    // whatever prints next.
    EXPECT_EQ(display.text_colour(), 15);
}

TEST(StatusPanel, NothingIsErasedBeforeAFieldIsReprinted) {
    ProgramRun program("move 100 300\npass\nmove 5 300\npass\n");
    program.run();
    // The first pass prints "X =  100 ". The second prints "X =  5 " over it, 7 characters, so the
    // last 0 and its blank stay in view.
    EXPECT_EQ(text_row(program.framebuffer, 17).substr(24, 9), "X =  5 0 ");
}

TEST(StatusPanel, NegativeSizesShowTheirSignAndLongFileNamesAreCut) {
    ProgramRun program("pass\n");
    program.run();
    program.state.tool_size = -7;
    program.state.file_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Row 13 covers y 192 to 207. It has to be captured before the redraw, as a name that wrapped
    // past column 80 would run into it.
    const std::string row13_before = crop_hex(program.framebuffer, 0, 192, 639, 207);
    draw_status_panel(program.state, program.machine);
    const std::string row12 = text_row(program.framebuffer, 12);
    // The label starts in column 48 and takes 12 characters, which leaves 21 columns up to 80: A
    // to U.
    EXPECT_EQ(row12.substr(47), "File Name:  ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(crop_hex(program.framebuffer, 0, 192, 639, 207), row13_before) << "nothing reaches row 13";
    // The minus sign takes the place of the blank before a positive number. "-7 " is printed over
    // " 10 ", and its closing blank covers the 0.
    EXPECT_EQ(text_row(program.framebuffer, 16).substr(47, 16), "Tool Size:  -7  ") << "the 0 of 10 was a blank";
}

} // namespace
} // namespace ravelpix

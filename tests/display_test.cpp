/*
 * Draws through a Display onto a Framebuffer and compares the resulting pixels with pictures
 * written as hex digits, one digit per pixel, or with counts and single pixels. The tests share
 * one route: clear the screen, optionally set a viewport, draw, then read back from the
 * framebuffer or through read_pixel. Graphics coordinates count from the viewport's corner, while
 * text goes by rows and columns of 8 x 16 cells on the whole screen. clear_screen is also the
 * reset between cases, because it drops the viewport and restores the cursor and text colour along
 * with the pixels.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/display.hpp"
#include "platform/font.hpp"
#include "platform/random.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::crop_hex;

// GoogleTest builds a new fixture for each test, so no pixels, viewport or cursor position carry
// over from one test to the next.
struct DisplayTest : ::testing::Test {
    Framebuffer framebuffer;
    // Declared after the framebuffer because members are initialised in order and the display is
    // built on that framebuffer.
    Display display{framebuffer};
    void SetUp() override { display.clear_screen(); }
};

// A 5 x 5 viewport at screen (2,2)-(6,6) with its colour-8 border one pixel outside.
constexpr const char* empty_viewport = "000000000\n"
                                       "088888880\n"
                                       "080000080\n"
                                       "080000080\n"
                                       "080000080\n"
                                       "080000080\n"
                                       "080000080\n"
                                       "088888880\n"
                                       "000000000\n";

// The draw runs in viewport coordinates, where (0,0) is screen (2,2). The expected picture is in
// screen coordinates and covers (0,0)-(8,8), so it holds the viewport, its border and one ring of
// untouched screen.
struct ClipCase {
    const char* name;
    std::function<void(Display&)> draw;
    const char* expected;
};

// The border and the ring outside it work as tripwires: a pixel that escapes clipping by one
// replaces an 8, and one that escapes by two replaces a 0. Both show up in the compared picture.
TEST_F(DisplayTest, EveryPrimitiveClipsAtEveryViewportEdge) {
    const ClipCase cases[] = {
        {"fill_box far past all edges", [](Display& d) { d.fill_box(40, 40, -40, -40, 3); },
         "000000000\n088888880\n083333380\n083333380\n083333380\n083333380\n083333380\n088888880\n000000000\n"},
        {"horizontal line through left and right", [](Display& d) { d.draw_line(-30, 2, 30, 2, 4); },
         "000000000\n088888880\n080000080\n080000080\n084444480\n080000080\n080000080\n088888880\n000000000\n"},
        {"vertical line through top and bottom", [](Display& d) { d.draw_line(2, 30, 2, -30, 4); },
         "000000000\n088888880\n080040080\n080040080\n080040080\n080040080\n080040080\n088888880\n000000000\n"},
        {"box whose right and bottom sides fall outside", [](Display& d) { d.draw_box(0, 0, 6, 6, 5); },
         "000000000\n088888880\n085555580\n085000080\n085000080\n085000080\n085000080\n088888880\n000000000\n"},
        {"circle whose outer points fall outside", [](Display& d) { d.draw_circle(2, 2, 3.0, 6); },
         "000000000\n088888880\n086000680\n080000080\n080000080\n080000080\n086000680\n088888880\n000000000\n"},
        {"pixels just outside each edge",
         [](Display& d) {
             // Each of these lands on the border if it is not clipped. For example, (-1, i) is
             // screen x = 2 - 1 = 1, where an 8 would turn into a 9.
             for (int i = 0; i < 5; ++i) {
                 d.set_pixel(-1, i, 9);
                 d.set_pixel(5, i, 9);
                 d.set_pixel(i, -1, 9);
                 d.set_pixel(i, 5, 9);
             }
         },
         empty_viewport},
        {"flood fill stops at the viewport", [](Display& d) { d.flood_fill(0, 0, 9); },
         "000000000\n088888880\n089999980\n089999980\n089999980\n089999980\n089999980\n088888880\n000000000\n"},
        {"clear_viewport after painting",
         [](Display& d) {
             // Paints all 25 pixels first, so that clear_viewport has something to remove. It must
             // bring back the fill colour 0 and leave the border alone.
             d.fill_box(0, 0, 4, 4, 12);
             d.clear_viewport();
         },
         empty_viewport},
    };
    for (const ClipCase& c : cases) {
        // Drops the previous case's viewport as well as its pixels, so the corners given next
        // start from the same state for each case.
        display.clear_screen();
        display.set_viewport(2, 2, 6, 6, 0, 8);
        c.draw(display);
        EXPECT_EQ(crop_hex(framebuffer, 0, 0, 8, 8), c.expected) << c.name;
    }
}

// The screen's rows are written through the Display alone, which marks what it changes.
static_assert(std::is_same_v<decltype(std::declval<Framebuffer&>().row(0)), const std::uint8_t*>);

// Whatever a primitive changes is inside the area the hosts show next, and counts as a change
// (a pass that changed nothing lets a host sleep); what changes nothing counts as nothing.
TEST_F(DisplayTest, EveryChangeIsMarkedForTheHosts) {
    // Nine pixels placed from x = 630 end at x = 638, just inside the right edge of the screen.
    // None is 0, so each one changes the cleared screen.
    const std::uint8_t row[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The draws touch corners, edges and the middle, so a marked area that is too small on one
    // side is noticed. The text case starts seven characters at column 75 of the last row, where
    // only six columns are left. The last entry paints 0 over 0 and stands for a draw that changes
    // nothing.
    const std::pair<const char*, std::function<void(Display&)>> draws[] = {
        {"pixel", [](Display& d) { d.set_pixel(10, 400, 4); }},
        {"line", [](Display& d) { d.draw_line(5, 7, 300, 200, 9); }},
        {"box", [](Display& d) { d.draw_box(600, 10, 20, 90, 3); }},
        {"filled box", [](Display& d) { d.fill_box(30, 30, 60, 35, 12); }},
        {"circle", [](Display& d) { d.draw_circle(320, 240, 50.5, 14); }},
        {"flood fill", [](Display& d) { d.flood_fill(5, 470, 2, 3); }},
        {"pixels", [&](Display& d) { d.put_pixels(630, 100, row); }},
        {"viewport", [](Display& d) { d.set_viewport(100, 100, 140, 120, 5, 6); }},
        {"clear viewport", [](Display& d) {
             d.set_viewport(100, 100, 140, 120, 5, 6);
             d.clear_viewport();
         }},
        {"erase cells", [](Display& d) { d.erase_cells(3, 70, 2, 20, 7); }},
        {"text", [](Display& d) {
             d.locate(30, 75);
             d.print_text("wrapped", LineEnd::newline);
         }},
        {"character", [](Display& d) {
             d.locate(2, 2);
             d.put_character('Q');
         }},
        {"the same again", [](Display& d) { d.fill_box(0, 0, 639, 479, 0); }},
    };
    for (const auto& [name, draw] : draws) {
        // Undoes the viewport, cursor and colours the previous draw may have left, which would
        // otherwise move or clip the next one.
        display.clear_screen();
        display.fill_box(0, 0, 639, 479, 0);
        // The order matters from here: copy the pixels, forget the marks made by the preparation,
        // note the counter, and only then draw. Marks left over from clearing the screen would
        // cover the whole picture and hide a draw that fails to mark its own pixels.
        const std::vector<std::uint8_t> before(framebuffer.data(), framebuffer.data() + screen_width * screen_height);
        framebuffer.clear_changed();
        const std::uint64_t changes = framebuffer.changes();
        draw(display);
        const Framebuffer::Area area = framebuffer.changed_area();
        int changed = 0;
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x) {
                // The copy is one flat run of rows, so (10, 400) is found at 400 * 640 + 10 =
                // 256010.
                if (framebuffer.at(x, y) == before[static_cast<std::size_t>(y * screen_width + x)]) continue;
                ++changed;
                // The area's four edges are inclusive. The check goes one way only: the area may
                // be larger than what changed, but no changed pixel may lie outside it.
                EXPECT_TRUE(x >= area.left && x <= area.right && y >= area.top && y <= area.bottom)
                    << name << " changed (" << x << ", " << y << ") unmarked";
            }
        // Compares two truths, so it fails in both directions: a change that was not counted, and
        // a count without a change, as in the last entry, where no pixel differs.
        EXPECT_EQ(changed > 0, framebuffer.changes() != changes) << name;
        EXPECT_EQ(changed > 0, framebuffer.changed()) << name;
    }
}

TEST_F(DisplayTest, ViewportFillsFramesAndCountsFromItsCorner) {
    // The corners are sorted to (2,2)-(6,4), which gives 5 x 3 pixels of colour 15 inside a border
    // of 8.
    display.set_viewport(6, 4, 2, 2, 15, 8); // corners in any order
    EXPECT_EQ(crop_hex(framebuffer, 0, 0, 8, 6), "000000000\n"
                                                 "088888880\n"
                                                 "08FFFFF80\n"
                                                 "08FFFFF80\n"
                                                 "08FFFFF80\n"
                                                 "088888880\n"
                                                 "000000000\n");
    display.set_pixel(0, 0, 2);
    EXPECT_EQ(framebuffer.at(2, 2), 2);
    EXPECT_EQ(display.read_pixel(0, 0), 2);
    EXPECT_EQ(display.read_pixel(4, 2), 15);
    // Outside the viewport the answer is -1 even though the screen has a pixel there. (-1,0),
    // (5,0) and (0,3) are the border pixels (1,2), (7,2) and (2,5), which hold 8.
    EXPECT_EQ(display.read_pixel(-1, 0), -1);
    EXPECT_EQ(display.read_pixel(5, 0), -1);
    EXPECT_EQ(display.read_pixel(0, 3), -1);
}

TEST_F(DisplayTest, ReadPixelWithoutViewportIsTheScreen) {
    display.set_pixel(639, 479, 14);
    EXPECT_EQ(display.read_pixel(639, 479), 14);
    // x needs its own bound: in a flat array of rows 640 wide, (640, 0) would have the same index
    // as (0, 1) and give a real pixel.
    EXPECT_EQ(display.read_pixel(640, 0), -1);
    EXPECT_EQ(display.read_pixel(0, -1), -1);
}

TEST_F(DisplayTest, ColoursAboveFifteenDrawAsFifteenAndCornersComeInAnyOrder) {
    display.set_pixel(0, 0, 16);
    EXPECT_EQ(framebuffer.at(0, 0), 15);
    // Both pairs of corners are reversed, so the box covers x 3 to 5 and y 1 to 3. Colour 16 is
    // drawn as 15 and not wrapped round to 0.
    display.fill_box(5, 3, 3, 1, 16);
    EXPECT_EQ(crop_hex(framebuffer, 2, 0, 6, 4), "00000\n0FFF0\n0FFF0\n0FFF0\n00000\n");
}

TEST_F(DisplayTest, LinesIncludeBothEndsAndDiagonalsTakeOnePixelPerRow) {
    display.draw_line(1, 1, 5, 5, 3);
    display.draw_line(5, 0, 5, 0, 4); // a point
    EXPECT_EQ(crop_hex(framebuffer, 0, 0, 6, 6), "0000040\n"
                                                 "0300000\n"
                                                 "0030000\n"
                                                 "0003000\n"
                                                 "0000300\n"
                                                 "0000030\n"
                                                 "0000000\n");
}

// A half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Rounding halves up would
// turn 2.5 into 3, and cutting off the fraction would turn 3.5 into 3. Radius 0.4 becomes 0, which
// still draws the centre point.
TEST_F(DisplayTest, CircleRadiusIsRoundedHalfToEven) {
    display.draw_circle(10, 10, 0.0, 5);
    EXPECT_EQ(crop_hex(framebuffer, 9, 9, 11, 11), "000\n050\n000\n");
    struct Case {
        double radius;
        int drawn;
    };
    for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{3.0, 3}, Case{0.4, 0}}) {
        display.clear_screen();
        display.draw_circle(50, 50, c.radius, 5);
        EXPECT_EQ(framebuffer.at(50 + c.drawn, 50), 5) << c.radius;
        EXPECT_EQ(framebuffer.at(50, 50 - c.drawn), 5) << c.radius;
        // One pixel beyond the expected radius must stay empty. This is what catches 2.5 drawn as
        // 3, since 51 + 2 = 53 would then be painted.
        EXPECT_EQ(framebuffer.at(51 + c.drawn, 50), 0) << c.radius;
    }
}

TEST_F(DisplayTest, FloodFillStopsAtItsBorderColourAndSkipsBorderSeeds) {
    display.draw_box(10, 10, 20, 20, 4);
    display.set_pixel(15, 15, 2); // already the paint colour: painted through
    display.set_pixel(12, 12, 6); // another colour inside: painted over
    display.flood_fill(15, 15, 2, 4);
    // The box's sides run from 10 to 20, so the inside is 9 x 9 = 81 pixels and the outline is 4 *
    // 10 = 40. The next checks make sure that the outline survives and that nothing leaks past it.
    EXPECT_EQ(testing::count_colour(framebuffer, 11, 11, 19, 19, 2), 81);
    EXPECT_EQ(testing::count_colour(framebuffer, 10, 10, 20, 20, 4), 40);
    EXPECT_EQ(framebuffer.at(9, 15), 0);
    EXPECT_EQ(framebuffer.at(21, 15), 0);

    display.flood_fill(10, 10, 9, 4); // a seed of the border colour changes nothing
    EXPECT_EQ(testing::count_colour(framebuffer, 0, 0, 639, 479, 9), 0);

    // Without a border colour the fill colour is the border: the box is painted over too.
    display.flood_fill(0, 0, 2);
    // The inside of the box already has colour 2 and stops the fill, but it needs no paint.
    // Everything else, the colour-4 outline included, is reached and painted, so the whole screen
    // ends up in one colour.
    EXPECT_EQ(testing::count_colour(framebuffer, 0, 0, 639, 479, 2), 640 * 480);
}

// Breadth-first reference for the span fill, on a noisy picture.
TEST_F(DisplayTest, FloodFillMatchesAReferenceFillOnANoisyPicture) {
    // The first round uses the paint colour as the border, so the fill stops at 2 and paints over
    // 4. The second stops at 4 and has to pass through pixels that are already 2, where a fill may
    // not take "already painted" to mean "already visited".
    for (const bool same_border : {true, false}) {
        display.clear_screen();
        display.set_viewport(100, 100, 300, 300, 0, 8);
        Random random;
        // The viewport is 201 x 201, with both coordinates running from 0 to 200. At most 12000 of
        // its 40401 pixels get noise, so the background stays open enough for the fill to spread
        // around many small obstacles.
        for (int i = 0; i < 12000; ++i)
            display.set_pixel(static_cast<int>(random.random_unit() * 201),
                              static_cast<int>(random.random_unit() * 201), random.random_unit() < 0.7f ? 4 : 2);
        const int colour = 2;
        const int border = same_border ? 2 : 4;
        std::vector<int> expected(201 * 201);
        for (int y = 0; y < 201; ++y)
            for (int x = 0; x < 201; ++x)
                expected[static_cast<std::size_t>(y * 201 + x)] = display.read_pixel(x, y);
        std::vector<bool> seen(201 * 201);
        std::deque<std::pair<int, int>> queue{{100, 100}};
        // A seed on the border colour fills nothing, so the expected picture stays as it was read.
        if (display.read_pixel(100, 100) == border) queue.clear();
        while (!queue.empty()) {
            const auto [x, y] = queue.front();
            queue.pop_front();
            if (x < 0 || y < 0 || x > 200 || y > 200) continue;
            const auto i = static_cast<std::size_t>(y * 201 + x);
            // Reads the display, which is not painted until the reference is complete, so borders
            // are judged on the original picture. A pixel can be queued by several neighbours; the
            // repeats are dropped here, and that is also what ends the loop.
            if (seen[i] || display.read_pixel(x, y) == border) continue;
            seen[i] = true;
            expected[i] = colour;
            // Only the four straight neighbours are followed, so a diagonal gap between two border
            // pixels does not let the fill through.
            queue.insert(queue.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
        }
        display.flood_fill(100, 100, colour, border);
        // Counts the mismatches so that a wrong fill gives one failure, not up to 40401 of them.
        int differences = 0;
        for (int y = 0; y < 201; ++y)
            for (int x = 0; x < 201; ++x)
                differences += display.read_pixel(x, y) != expected[static_cast<std::size_t>(y * 201 + x)];
        EXPECT_EQ(differences, 0) << "same border: " << same_border;
    }
}

// Renders the expected text with plain cell-by-cell printing, for comparison.
std::string cells_of(std::string_view text) {
    // Uses a screen of its own, so the reference text leaves the fixture's pixels and cursor
    // untouched.
    Framebuffer framebuffer;
    Display display(framebuffer);
    display.clear_screen();
    for (const char c : text)
        display.put_character(c);
    // A cell is 8 pixels wide and 16 high. Three characters therefore reach from x = 0 to 3 * 8 -
    // 1 = 23, and y runs from 0 to 15.
    return crop_hex(framebuffer, 0, 0, static_cast<int>(text.size()) * 8 - 1, 15);
}

// A number that is not negative gets a space where the minus would stand, and each number is
// followed by one space. So 5 takes three cells and leaves the cursor in column 4. -32768 is
// included because its positive counterpart does not fit in 16 bits.
TEST_F(DisplayTest, NumbersPrintWithSignPositionDigitsAndOneSpace) {
    struct Case {
        std::int16_t value;
        const char* text;
    };
    for (const Case c :
         {Case{0, " 0 "}, Case{5, " 5 "}, Case{-7, "-7 "}, Case{639, " 639 "}, Case{-32768, "-32768 "}}) {
        display.clear_screen();
        display.print_number(c.value, LineEnd::none);
        const int width = static_cast<int>(std::string_view(c.text).size());
        EXPECT_EQ(crop_hex(framebuffer, 0, 0, width * 8 - 1, 15), cells_of(c.text)) << c.value;
        EXPECT_EQ(display.cursor_column(), width + 1) << c.value;
    }
}

TEST_F(DisplayTest, TextCellsAreRewrittenWholeInTheTextColourOverColourZero) {
    display.fill_box(0, 0, 639, 479, 7);
    display.set_viewport(100, 100, 110, 110, 0, 8); // text ignores the viewport
    display.set_text_colour(14);
    display.print_text("A", LineEnd::none);
    const Glyph& glyph = font_glyphs['A'];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(framebuffer.at(x, y), (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? 14 : 0)
                << x << "," << y;
    // The first pixel after the cell keeps the background, so one character writes no more than
    // its eight columns.
    EXPECT_EQ(framebuffer.at(8, 0), 7);
}

TEST_F(DisplayTest, ReprintingATextOverAnythingElseRestoresItsCells) {
    // Nine cells: two blocks of four that are compared at once, and one more.
    constexpr std::string_view text = "ABCDEFGHI";
    // Row 3, column 3 starts at pixel (16, 32), since (3 - 1) * 8 = 16 and (3 - 1) * 16 = 32. Nine
    // cells then reach to x = 87 and y = 47, which is the area compared below.
    const auto print = [&] {
        display.locate(3, 3);
        display.print_text(text, LineEnd::none);
    };
    print();
    const std::string clean = crop_hex(framebuffer, 16, 32, 87, 47);
    using Draw = std::function<void(Display&)>;
    // Each entry spoils the cells by a different route: single pixels, shapes, a fill, a cleared
    // screen, another character, and the same characters in another colour. A print that skipped
    // cells because the same text had been printed there before would fail on these.
    const Draw draws[] = {
        [](Display& d) { d.set_pixel(17, 33, 4); },  // the first cell
        [](Display& d) { d.set_pixel(58, 40, 4); },  // the sixth, inside the second block
        [](Display& d) { d.set_pixel(83, 44, 4); },  // the ninth, after the blocks
        [](Display& d) { d.draw_line(0, 40, 639, 40, 9); },
        [](Display& d) { d.fill_box(20, 30, 26, 50, 2); },
        [](Display& d) { d.flood_fill(19, 46, 5, 15); },
        [](Display& d) { d.clear_screen(); },
        [](Display& d) {
            d.locate(3, 8);
            d.print_text("X", LineEnd::none);
        },
        [](Display& d) {
            d.set_text_colour(12);
            d.locate(3, 3);
            d.print_text("ABCDEFGHI", LineEnd::none);
            d.set_text_colour(15);
        },
    };
    for (std::size_t i = 0; i < std::size(draws); ++i) {
        draws[i](display);
        // Proves that the draw really damaged the text. Without this, an entry that missed the
        // cells would let the comparison after the reprint pass for nothing.
        ASSERT_NE(crop_hex(framebuffer, 16, 32, 87, 47), clean) << i;
        print();
        EXPECT_EQ(crop_hex(framebuffer, 16, 32, 87, 47), clean) << i;
    }
}

TEST_F(DisplayTest, AnItemThatDoesNotFitStartsOnTheNextRowUnlessInColumnOne) {
    struct Case {
        int column;
        std::string text;
        int end_row, end_column;
    };
    // The screen has 80 columns, and the cursor may rest in column 81 after the last one is used.
    // From column 75 six characters end there, while seven move to row 2 and end in column 8. A
    // hundred characters from column 1 fill row 1 and put 20 on row 2, which leaves the cursor in
    // column 21.
    const Case cases[] = {
        {75, "abcdef", 1, 81},             // fits exactly
        {75, "abcdefg", 2, 8},             // one too many: starts on row 2
        {1, std::string(100, 'x'), 2, 21}, // column 1: wraps character by character
        {81, "", 1, 81},                   // nothing to print
    };
    for (const Case& c : cases) {
        display.locate(1, c.column == 81 ? 1 : c.column);
        // Column 81 is reached by printing 80 characters from column 1, the way a full row comes
        // about in use.
        if (c.column == 81) display.print_text(std::string(80, 'y'), LineEnd::none);
        display.print_text(c.text, LineEnd::none);
        EXPECT_EQ(display.cursor_row(), c.end_row) << c.text;
        EXPECT_EQ(display.cursor_column(), c.end_column) << c.text;
        display.clear_screen();
    }
    display.locate(1, 75);
    display.print_text("abcdef", LineEnd::none);
    display.print_text("z", LineEnd::newline); // no columns left: a line end first
    // The full first row sends "z" to row 2, and its own line end then moves the cursor to row 3.
    EXPECT_EQ(display.cursor_row(), 3);
    EXPECT_EQ(display.cursor_column(), 1);
}

TEST_F(DisplayTest, ALineEndOnTheLastRowDoesNotScroll) {
    display.set_pixel(3, 3, 9);
    display.locate(30, 1);
    display.print_text("last row", LineEnd::newline);
    display.print_text("again", LineEnd::newline);
    EXPECT_EQ(display.cursor_row(), 30);
    EXPECT_EQ(display.cursor_column(), 1);
    EXPECT_EQ(framebuffer.at(3, 3), 9);
    // Row 30 starts at y = 29 * 16 = 464, so any text colour above that line would mean the text
    // had moved up. The pixel at (3, 3) staying in place shows the same for the picture.
    EXPECT_EQ(testing::count_colour(framebuffer, 0, 0, 639, 463, 15), 0);
}

TEST_F(DisplayTest, SetModeClearsTheScreenAndResetsTheTextState) {
    display.set_viewport(10, 10, 20, 20, 5, 6);
    display.set_text_colour(2);
    display.locate(7, 9);
    display.clear_screen();
    // A second clear finds nothing left to reset and must end in the same state as the first.
    display.clear_screen();
    EXPECT_EQ(testing::count_colour(framebuffer, 0, 0, 639, 479, 0), 640 * 480);
    EXPECT_EQ(display.text_colour(), 15);
    EXPECT_EQ(display.cursor_row(), 1);
    EXPECT_EQ(display.cursor_column(), 1);
    // Shows that the viewport is gone: with (10,10)-(20,20) still set, this position would be
    // outside it and read as -1.
    EXPECT_EQ(display.read_pixel(639, 479), 0);
}

} // namespace
} // namespace ravelpix

/*
 * Checks how typed text becomes an entry, first as plain functions and then on a machine with a
 * screen. The table tests give accept_line and accept_number a finished line and look at the
 * result. The EntryTest cases queue scripted keys in the machine's input, run an input task over
 * them and then read both its result and the text rows it drew. The keys have to be queued before
 * the task starts, because nothing supplies more while it runs.
 */
#include <gtest/gtest.h>

#include "script/script_feed.hpp"
#include "dialogues/line_input.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

// An empty optional means the line is refused. Blanks outside quotes go and those inside stay; a
// comma is refused unless quoted, and so is text after a closing quote.
TEST(AcceptLine, TrimsBlanksAndAppliesTheQuoteAndCommaRules) {
    struct Case {
        const char* typed;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"  y  ", "y"},
        {"", ""},
        {"   ", ""},
        {"Cat", "Cat"},
        {"my picture", "my picture"},
        {"a,b", std::nullopt},
        {"\"a,b\"", "a,b"},
        {"  \" padded \"  ", " padded "},
        {"\"open quote, no end", "open quote, no end"},
        {"\"quoted\" tail", std::nullopt},
        {"in\"side", "in\"side"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accept_line(c.typed), c.result) << '[' << c.typed << ']';
}

TEST(AcceptNumber, RoundsHalfToEvenAndRefusesTextAndOverflow) {
    using S = NumberEntry::Status;
    struct Case {
        const char* typed;
        S status;
        int value;
    };
    // Ties go to the even neighbour before the range is checked: 32767.5 becomes 32768 and
    // overflows, while -32768.5 becomes -32768 and still fits.
    const Case cases[] = {
        {"200", S::accepted, 200},
        {"150", S::accepted, 150},
        {"", S::accepted, 0},
        {"  ", S::accepted, 0},
        {"abc", S::not_a_number, 0},
        {"40000", S::overflow, 0},
        {"2.5", S::accepted, 2},
        {"3.5", S::accepted, 4},
        {"-7", S::accepted, -7},
        {" 12 ", S::accepted, 12},
        {"+5", S::accepted, 5},
        {".5", S::accepted, 0},
        {"1e2", S::accepted, 100},
        {"32767", S::accepted, 32767},
        {"-32768", S::accepted, -32768},
        {"32767.5", S::overflow, 0},
        {"-32768.5", S::accepted, -32768},
        {"1e999", S::overflow, 0},
        {"5,6", S::not_a_number, 0},
        {"12abc", S::not_a_number, 0},
        {"-", S::not_a_number, 0},
        {"1e", S::not_a_number, 0},
        {"\"7\"", S::not_a_number, 0},
    };
    for (const Case& c : cases) {
        const NumberEntry entry = accept_number(c.typed);
        EXPECT_EQ(entry.status, c.status) << '[' << c.typed << ']';
        // The value means something only for an accepted entry, so it is not compared for the
        // others.
        if (c.status == S::accepted) {
            EXPECT_EQ(entry.value, c.value) << '[' << c.typed << ']';
        }
    }
}

// A machine whose input holds a script's keys, and the entries run on it to their end.
struct EntryTest : ::testing::Test {
    void keys(std::string_view script) {
        ScriptFeed(testing::script_commands(script)).finish(machine.input, framebuffer);
    }
    std::string row_text(int row) { return testing::text_row(framebuffer, row); }
    // Every key is queued before the entry starts, so it ends without stopping.
    template <typename T> T entered(Task<T> entry) {
        entry.start();
        EXPECT_TRUE(entry.done()) << "the entry still waits for a key";
        // A task that is not done has no result to take, so a default value lets the test fail
        // without reading one.
        return entry.done() ? entry.result() : T{};
    }

    // The framebuffer must be declared before the machine, which is built on it, and the machine
    // before the reference to its display.
    Framebuffer framebuffer;
    Machine machine{framebuffer};
    Display& display = machine.display;
    void SetUp() override { display.clear_screen(); }
};

TEST_F(EntryTest, EchoesAfterThePromptAndEditsWithBackspace) {
    keys("type Caz\nkey backspace t enter\n");
    // Starting at column 3 leaves the two blanks that the expected row begins with.
    display.locate(21, 3);
    EXPECT_EQ(entered(input_line(machine, "Enter Name Of To Save As:")), "Cat");
    EXPECT_EQ(row_text(21), "  Enter Name Of To Save As:? Cat");
    EXPECT_EQ(display.cursor_row(), 22);
    EXPECT_EQ(display.cursor_column(), 1);
}

TEST_F(EntryTest, EscapeRubsOutTheWholeLineAndExtendedKeysAreIgnored) {
    keys("type wrong\nkey esc left f1\ntype right\nkey enter\n");
    EXPECT_EQ(entered(input_line(machine, "")), "right");
    EXPECT_EQ(row_text(1), "? right");
}

TEST_F(EntryTest, ALineHoldsAtMost255Characters) {
    // Of the 300 characters typed, the last 45 are dropped, and enter still ends the line.
    keys("type " + std::string(300, 'a') + "\nkey enter\n");
    EXPECT_EQ(entered(input_line(machine, "")), std::string(255, 'a'));
    // "? " and 255 characters run over four rows: 80 + 80 + 80 + 17.
    EXPECT_EQ(row_text(4), std::string(17, 'a'));
    EXPECT_EQ(display.cursor_row(), 5);
}

TEST_F(EntryTest, BackspaceWorksAcrossARowBoundary) {
    // With "? " the 79 letters take 81 columns, so one lies on row 2. The two backspaces rub out
    // that one and the last on row 1, and c then fills column 80.
    keys("type " + std::string(79, 'b') + "\nkey backspace backspace\ntype c\nkey enter\n");
    EXPECT_EQ(entered(input_line(machine, "")), std::string(77, 'b') + "c");
    EXPECT_EQ(row_text(1), "? " + std::string(77, 'b') + "c");
    EXPECT_EQ(row_text(2), "");
}

TEST_F(EntryTest, ARefusedLineIsAskedAgainAfterRedoFromStart) {
    keys("type a,b\nkey enter\ntype \"a,b\"\nkey enter\n");
    display.locate(20, 3);
    EXPECT_EQ(entered(input_line(machine, "Really Save:(Y/N)")), "a,b");
    // The prompt first stands at column 3, but after the refusal it is repeated from column 1. The
    // quotes stay on the screen and are missing only from the result.
    EXPECT_EQ(row_text(20), "  Really Save:(Y/N)? a,b");
    EXPECT_EQ(row_text(21), "Redo from start");
    EXPECT_EQ(row_text(22), "Really Save:(Y/N)? \"a,b\"");
}

TEST_F(EntryTest, NumbersOutOfRangeSayOverflowFirst) {
    // 40000 is a number out of range and gets both messages; abc is no number and gets only the
    // second. 3.5 then rounds to 4.
    keys("type 40000\nkey enter\ntype abc\nkey enter\ntype 3.5\nkey enter\n");
    display.locate(16, 59);
    EXPECT_EQ(entered(input_number(machine, "")), 4);
    EXPECT_EQ(row_text(17), "Overflow");
    EXPECT_EQ(row_text(18), "Redo from start");
    EXPECT_EQ(row_text(19), "? abc");
    EXPECT_EQ(row_text(20), "Redo from start");
    EXPECT_EQ(row_text(21), "? 3.5");
}

TEST_F(EntryTest, AClosedWindowEndsTheEntryWithNothing) {
    keys("type 12\nclose\ntype 3\nkey enter\n");
    // The 12 already typed is dropped: a close gives no number, not a partial one.
    EXPECT_EQ(entered(input_number(machine, "")), std::nullopt);
    // The keys after the close are left for whoever reads next.
    EXPECT_EQ(entered(input_line(machine, "")), "3");
}

} // namespace
} // namespace ravelpix

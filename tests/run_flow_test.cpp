/*
 * Plays short input scripts through the whole program and checks what they leave in its state and
 * framebuffer. A script queues pointer moves, button changes and keys, and a pass line lets the
 * main loop take them. run() is true when the program came to its own end and false when the
 * script ran out first, so scripts expecting true also answer the exit offer and, where the
 * farewell follows, supply the key that ends it. Two tests go other ways: one steps the loop
 * directly to post a notice between passes, the other plays a script from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "mainloop/run_flow.hpp"
#include "screen/chrome.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::count_colour;
using testing::ProgramRun;
using testing::text_row;

TEST(RunFlow, StartUpSetsTheDefaultsAndABlackCanvas) {
    ProgramRun program("");
    EXPECT_FALSE(program.run());
    const PaintState& s = program.state;
    EXPECT_EQ(s.colour_name, "white   ");
    EXPECT_EQ(s.current_tool, ToolCode::square);
    EXPECT_EQ(s.tool_name, "square  ");
    EXPECT_EQ(s.current_colour, 15.0f);
    EXPECT_EQ(s.tool_size, 10);
    EXPECT_EQ(s.rainbow_on, 0);
    EXPECT_EQ(s.file_name, "X");
    // Both corners count, so the canvas from 50 to 250 across and 20 to 220 down is 201 pixels
    // each way, and one pixel of another colour fails this.
    EXPECT_EQ(count_colour(program.framebuffer, canvas_rect.left, canvas_rect.top, canvas_rect.right, canvas_rect.bottom, 0), 201 * 201);
    EXPECT_EQ(program.machine.display.text_colour(), 15);
}

TEST(RunFlow, APassTakesThePointerAndTellsTheLeftButtonFromTheOthers) {
    struct Case {
        const char* buttons;
        bool left;
    };
    // The fourth case is the telling one: pressing the right button while the left is held must
    // not hide the left. The right or middle button alone must not count as left.
    const Case cases[] = {
        {"", false}, {"down\n", true}, {"down right\n", false}, {"down\ndown right\n", true}, {"down middle\n", false}};
    for (const Case& c : cases) {
        ProgramRun program(std::string("move 630 470\n") + c.buttons + "pass\n");
        EXPECT_FALSE(program.run());
        EXPECT_EQ(program.state.left_down, c.left) << c.buttons;
        EXPECT_EQ(program.state.pointer_x, 630);
        EXPECT_EQ(program.state.pointer_y, 470);
    }
}

TEST(RunFlow, EscapeWhileDrawingDrawsFirstAndOtherKeysAreOnePerPass) {
    // Ten passes are offered but only three run, because each pass takes one key and the third is
    // Escape. The lines after that answer the exit offer with n, and the space ends the farewell.
    ProgramRun program("move 155 125\ndown\nkey a b esc\npass 10\ntype n\nkey enter\nkey space\n");
    ASSERT_TRUE(program.run());
    EXPECT_EQ(program.passes_run(), 3) << "a, b, then Escape, one per pass";
    EXPECT_EQ(program.state.answer_text, "n");
}

TEST(RunFlow, HeldButtonRepeatsTheStampInEveryPass) {
    // There is one press and no release, so the second stamp can only come from the held button.
    // The pointer is at canvas (105,105), then (10,10), and a joined stroke would cross (50,50),
    // which must stay black.
    ProgramRun program("move 155 125\ndown\npass\nmove 60 30\npass\n");
    program.run();
    EXPECT_EQ(program.canvas(100, 100), 15);
    EXPECT_EQ(program.canvas(5, 5), 15);
    EXPECT_EQ(program.canvas(50, 50), 0) << "stamps are not joined";
}

TEST(RunFlow, TheQuitAreaEndsThePassBeforeTheKeyPoll) {
    // The x is queued before the pass. Had that pass polled the keyboard, x would be used up there
    // and the answer would be empty.
    ProgramRun program("move 80 10\ndown\nkey x\npass\nup\nkey enter space\n");
    ASSERT_TRUE(program.run());
    EXPECT_EQ(program.state.answer_text, "x") << "the waiting key went to the exit offer";
}

TEST(RunFlow, TheTitleBarSavePassDrawsNothing) {
    // The first press lands on the rainbow button, which starts at (317,231), and the second on
    // the title bar. Rainbow is still on at that point, so a further step would draw another
    // random number and move the seed past the expected value.
    ProgramRun program("move 320 235\ndown\npass\nup\npass\nmove 10 10\ndown\npass\nup\ntype n\nkey enter\n");
    program.run();
    EXPECT_EQ(program.machine.random.seed(), testing::seed_after_one_draw) << "one rainbow step, none in the save pass";
}

TEST(RunFlow, ADropsMessageGoesWhenAGoodDropOrTheNextQuestionTakesItsPlace) {
    testing::TempFolder folder;
    const std::string good = folder.path("Good.bas");
    // Makes the file that the third case drops. The name is typed without its extension, while the
    // drop uses Good.bas, so this also relies on the save adding it.
    ProgramRun painted("move 60 40\ndown\npass\nup\nkey esc\npass\ntype y\nkey enter\ntype " +
                       folder.path("Good") + "\nkey enter\nkey space\n");
    ASSERT_TRUE(painted.run());
    struct Case {
        std::string script;
        const char* question_row;
        const char* name_row;
    };
    const Case cases[] = {
        {"pass\ndroptext\npass\n", "Cannot Open: not a local file", ""},
        {"pass\ndrop /no/such/a-long-name.bas\npass\ndrop /no/such/b.bas\npass\n", "Cannot Open B",
         "No such file or directory"},
        {"pass\ndrop /no/such/a.bas\npass\ndrop " + good + "\npass\n", "", ""},
        {"pass\ndrop /no/such/a-long-name.bas\npass\nkey esc\npass\n", "Do you Want To Save:(Y/N)? ", ""},
    };
    // The text from the prompt box's column, then bare grey for as long as a longer message
    // before it would have reached.
    const auto shows = [](const Framebuffer& fb, int row, const std::string& text) {
        // Text columns count from 1 and are 8 pixels wide. For "Cannot Open B", 13 characters, the
        // grey must start 13 cells right of the prompt column and run for 40 cells. With an empty
        // text the comparison passes by itself, and the grey count does all the checking.
        const int left = (prompt_column - 1 + static_cast<int>(text.size())) * 8;
        const int top = (row - 1) * 16;
        return text_row(fb, row).substr(prompt_column - 1, text.size()) == text &&
               count_colour(fb, left, top, left + 8 * 40 - 1, top + 15, background_colour) == 8 * 40 * 16;
    };
    for (const Case& c : cases) {
        ProgramRun program(c.script);
        program.run();
        EXPECT_TRUE(shows(program.framebuffer, prompt_question_row, c.question_row)) << c.script;
        EXPECT_TRUE(shows(program.framebuffer, prompt_name_row, c.name_row)) << c.script;
    }
}

// A line the host tells the prompt box (two, with a line end) shows once a pass takes it with
// the left button up, and goes as the start's line goes: at the next press.
TEST(RunFlow, ALineToldLaterShowsOnceTheButtonIsUpAndGoesAtTheNextPress) {
    ravelpix::Run run(RunSetup{});
    Input& input = run.machine.input;
    // The two rows' text from the prompt box's column up to the bare grey ('?').
    const auto row = [&](int number) {
        // Cutting at the first '?' works only for texts without a question mark of their own,
        // which holds for both notice lines.
        const std::string text = text_row(run.framebuffer, number).substr(prompt_column - 1);
        return text.substr(0, text.find('?'));
    };
    const auto told = [&] { return row(prompt_question_row) + "|" + row(prompt_name_row); };
    run.program.run(0);
    input.move_pointer(100, 100);
    input.press(left_button_bit);
    run.program.run(1);
    // Posted while the left button is still down, so the next two passes must hold it back without
    // losing it.
    input.post_notice("The first line.\nThe second.");
    run.program.run(2);
    EXPECT_EQ(told(), "|") << "not within a stroke";
    input.release(left_button_bit);
    run.program.run(1);
    EXPECT_EQ(told(), "The first line.|The second.");
    // Five idle passes must not clear the notice; only a press does.
    run.program.run(5);
    EXPECT_EQ(told(), "The first line.|The second.");
    input.press(left_button_bit);
    run.program.run(1);
    EXPECT_EQ(told(), "|");
}

TEST(RunFlow, FarewellShowsFourLinesAndAWaitingKeyEndsIt) {
    ProgramRun program("key esc\npass\ntype n\nkey enter x\n");
    ASSERT_TRUE(program.run());
    const Framebuffer& fb = program.framebuffer;
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(text_row(fb, row + 1), farewell_lines[row]);
    EXPECT_GT(count_colour(fb, 0, 0, 639, 63, 2), 500);
    // The first count stops at row 63, the end of the fourth text line, while the second covers
    // the screen. They reach 640 * 480 only if everything outside the green letters is black.
    EXPECT_EQ(count_colour(fb, 0, 0, 639, 63, 2) + count_colour(fb, 0, 0, 639, 479, 0), 640 * 480);
}

TEST(RunFlow, ClosingTheWindowLeadsToTheExitOfferAndThenEnds) {
    struct Case {
        const char* script;
        const char* expect;
    };
    const Case cases[] = {
        // In the main loop: the offer comes; answered, the farewell follows.
        {"pass\nclose\npass\ntype n\nkey enter\nkey space\n", "farewell"},
        // In the size entry: the entry is left and the offer comes.
        {"move 310 270\ndown\npass\nup\ntype 12\nclose\ntype n\nkey enter\nkey space\n", "farewell"},
        // During the offer: the program ends there.
        {"key esc\npass\ntype y\nclose\n", "offer"},
    };
    for (const Case& c : cases) {
        ProgramRun program(c.script);
        ASSERT_TRUE(program.run()) << c.script;
        // Anything other than the farewell's first line counts as "offer"; the assertion before
        // this has already shown that the program ended.
        const bool farewell = text_row(program.framebuffer, 1) == farewell_lines[0];
        EXPECT_EQ(farewell ? "farewell" : "offer", std::string(c.expect)) << c.script;
        EXPECT_EQ(program.state.tool_size, 10) << "a left entry changes nothing";
    }
}

TEST(RunFlow, AScriptRunWritesAScreenshotOfTheFarewellAndExitsZero) {
    testing::TempFolder folder;
    const std::string script = folder.path("farewell.script");
    const std::string shot = folder.path("farewell.png");
    // The shot line must stand before the space, since that key ends the farewell and the program
    // with it.
    testing::write_file(script, "pass 3\nkey esc\npass\ntype n\nkey enter\nshot " + shot + "\nkey space\n");
    EXPECT_EQ(run_script_file(script), 0);
    Framebuffer framebuffer;
    testing::read_screenshot(shot, framebuffer);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(text_row(framebuffer, row + 1), farewell_lines[row]);
    EXPECT_EQ(count_colour(framebuffer, 0, 0, 639, 63, 2) + count_colour(framebuffer, 0, 0, 639, 479, 0), 640 * 480);
}

} // namespace
} // namespace ravelpix

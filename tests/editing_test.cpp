/*
 * Drives the whole program with scripts of mouse and key input, and the undo history directly, to
 * check what counts as a change and what undo, redo, opening and saving make of it. A script names
 * screenshots as it goes; after the run the tests read the canvas or the panel text back from
 * those files and compare them with each other or with a known picture. An opened picture has to
 * be put into the session before the run, because it is the base that undo may not go behind. The
 * history tests use an empty script just to get a display, then feed strokes or whole pictures to
 * a History of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/resource.h>

#include "formats/picture_files.hpp"
#include "edit/history.hpp"
#include "formats/opening.hpp"
#include "keep/recovery.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::ProgramRun;
using testing::TempFolder;

// Runs a script in a folder of its own, so its shots and files land there.
struct FolderRun {
    // Shots and saved files are read back from here after the run, so the folder lives as long as
    // the run object.
    TempFolder folder;
    ProgramRun program;
    bool ended = false;
    explicit FolderRun(const std::string& script) : program(script) {}
    void run() {
        // The script's shots and saved pictures have relative names, so they follow the current
        // folder. That folder belongs to the whole process and is put back for the tests that come
        // later. Files a script drops are given by full path for the same reason.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.root());
        ended = program.run();
        std::filesystem::current_path(previous);
    }
    Picture canvas_in(const std::string& shot) const {
        Framebuffer framebuffer;
        testing::read_screenshot(folder.path(shot), framebuffer);
        // Takes only the canvas out of the full screenshot, so two shots can be equal although the
        // panels around the canvas differ.
        return read_canvas(framebuffer);
    }
};

// A pass after the press and another after the release give the program a turn with the button
// down and a turn with it up.
const std::string press_at = "down\npass\nup\npass\n";
std::string click(int x, int y) {
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\n" + press_at;
}
// The button stays down across the move, so this is one change for the history although it spans
// several passes.
const std::string stroke = "move 100 100\ndown\npass\nmove 150 150\npass\nup\npass\n";
const std::string undo = "key ctrl+z\npass\n";
const std::string redo = "key ctrl+y\npass\n";

TEST(Editing, UndoAndRedoWalkThroughStrokesFillsAndSprays) {
    // The shots are named for what they should equal: c1 to c3 after each change, u2 to u0 going
    // back, r1 to r3 going forward. u0b and r3b press once more at either end, where nothing may
    // happen.
    FolderRun run(stroke + "shot c1.png\n" +
                  // blue, the fill tool, a fill of the whole canvas
                  click(55, 255) + click(322, 218) + click(200, 200) + "shot c2.png\n" +
                  // the rainbow and the spray, held for 200 passes
                  click(322, 235) + click(322, 200) + "move 120 120\ndown\npass 200\nup\npass\nshot c3.png\n" + undo +
                  "shot u2.png\n" + undo + "shot u1.png\n" + undo + "shot u0.png\n" + undo + "shot u0b.png\n" + redo +
                  "shot r1.png\n" + redo + "shot r2.png\n" + "key ctrl+shift+z\npass\n" + "shot r3.png\n" + redo +
                  "shot r3b.png\n" +
                  // A new stroke after an undo ends what could be redone.
                  undo + "move 60 180\ndown\npass\nup\npass\nshot c4.png\n" + redo + "shot c4b.png\n");
    run.run();
    const Picture blank{};
    const Picture c1 = run.canvas_in("c1.png"), c2 = run.canvas_in("c2.png"), c3 = run.canvas_in("c3.png");
    EXPECT_NE(c1, blank);
    EXPECT_NE(c2, c1);
    EXPECT_NE(c3, c2);
    EXPECT_EQ(run.canvas_in("u2.png"), c2);
    EXPECT_EQ(run.canvas_in("u1.png"), c1);
    EXPECT_EQ(run.canvas_in("u0.png"), blank);
    EXPECT_EQ(run.canvas_in("u0b.png"), blank) << "nothing before the start";
    EXPECT_EQ(run.canvas_in("r1.png"), c1);
    EXPECT_EQ(run.canvas_in("r2.png"), c2);
    EXPECT_EQ(run.canvas_in("r3.png"), c3) << "Ctrl+Shift+Z redoes too";
    EXPECT_EQ(run.canvas_in("r3b.png"), c3) << "nothing after the last change";
    const Picture c4 = run.canvas_in("c4.png");
    // The undo before this stroke went from c3 back to c2, so c2 is the picture that the new
    // stroke changed.
    EXPECT_NE(c4, c2);
    EXPECT_EQ(run.canvas_in("c4b.png"), c4) << "a new stroke clears what could be redone";
    // The three are the first stroke, the fill and the last stroke. The undone spray was dropped
    // when the new stroke came, and the clicks that picked colours and tools were never recorded.
    EXPECT_EQ(run.program.session.history.undo_count(), 3u);
    // Undo gave back pixels only: tool, colour and the random numbers went on.
    EXPECT_EQ(run.program.state.current_tool, ToolCode::spray);
    EXPECT_EQ(run.program.state.rainbow_on, 1);
}

TEST(Editing, ClicksOnButtonsAndSaveAreNoChanges) {
    FolderRun run(click(55, 255) + click(305, 200) + click(310, 270) + "type 5\nkey enter\n" + click(10, 10) +
                  "type n\nkey enter\npass\n");
    run.run();
    // The button went down and up on each of these clicks, so a history that recorded every press
    // would not be empty here.
    EXPECT_EQ(run.program.session.history.undo_count(), 0u);
}

TEST(Editing, APictureOpenedAtStartIsTheBaseAndDropsAreChangesWithTheirNames) {
    TempFolder files;
    const Picture base = testing::sixteen_colours();
    // The writers return something that tests true on failure, so ASSERT_FALSE means the file was
    // written.
    ASSERT_FALSE(write_picture_program(base, files.path("Cat.bas"), SaveVariant::title_bar_save));
    Picture other = base;
    // Reversing the pixel array turns the picture by half a turn, which gives a second picture
    // from the same colours.
    std::reverse(other.pixels.begin(), other.pixels.end());
    ASSERT_FALSE(write_picture_png(other, files.path("Other.png")));
    testing::write_file(files.path("Bad.bas"), "'a comment\r\nscreen 12\r\n");

    // The status panel shows a new name from the pass after the change: one pass more each.
    FolderRun run(stroke + "shot c1.png\n" + "drop " + files.path("Other.png") + "\npass 2\nshot d.png\n" + undo +
                  "pass\nshot u1.png\n" + undo + "shot u0.png\n" + undo + "shot u0b.png\n" + redo + redo +
                  "pass\nshot r2.png\n" + "drop " + files.path("Bad.bas") + "\npass\nshot bad.png\n");
    // Set before the run, since the program takes it as its starting picture and not as a change.
    run.program.session.opened = open_picture(files.path("Cat.bas"));
    run.run();
    const auto name_in = [&](const std::string& shot) {
        // Seventeen characters hold "File Name:  " and five letters. "CAT" is therefore compared
        // with two spaces after it, which fails if the last letters of "OTHER" were left on the
        // panel.
        return testing::read_png_text_row(run.folder.path(shot), 12).substr(47, 17);
    };
    const Picture c1 = run.canvas_in("c1.png");
    EXPECT_NE(c1, base);
    EXPECT_EQ(run.canvas_in("d.png"), other);
    EXPECT_EQ(name_in("d.png"), "File Name:  OTHER");
    // The first undo takes back only the dropped picture and leaves the stroke that was made
    // before it.
    EXPECT_EQ(run.canvas_in("u1.png"), c1);
    EXPECT_EQ(name_in("u1.png"), "File Name:  CAT  ") << "undoing a drop brings the name back, all of OTHER gone";
    EXPECT_EQ(run.canvas_in("u0.png"), base);
    EXPECT_EQ(run.canvas_in("u0b.png"), base) << "never back past the opened picture";
    EXPECT_EQ(run.canvas_in("r2.png"), other);
    EXPECT_EQ(name_in("r2.png"), "File Name:  OTHER");
    // A file that cannot be read changes nothing and says why where the save messages go.
    EXPECT_EQ(run.canvas_in("bad.png"), other);
    EXPECT_EQ(testing::read_png_text_row(run.folder.path("bad.png"), 20).substr(2, 15), "Cannot Open BAD");
    EXPECT_EQ(testing::read_png_text_row(run.folder.path("bad.png"), 21).substr(2, 33),
              "line 2: expected 'defint a-z', fo");
}

TEST(Editing, AScriptPaintsOnAnOpenedPictureAndSavesItWithTheStrokes) {
    TempFolder files;
    const Picture base = testing::sixteen_colours();
    ASSERT_FALSE(write_picture_program(base, files.path("Cat.bas"), SaveVariant::exit_save));
    ASSERT_FALSE(write_picture_png(base, files.path("Cat.png")));
    for (const char* name : {"Cat.bas", "Cat.png"}) {
        // One click of the default square at screen (150, 120): canvas 85 to 99 both ways.
        FolderRun run(click(150, 120) + "key esc\npass\ntype y\nkey enter\ntype Out\nkey enter\nkey space\n");
        // Both file kinds hold the same picture, so the same click and the same answers must lead
        // to the same saved program.
        run.program.session.opened = open_picture(files.path(name));
        run.run();
        ASSERT_TRUE(run.ended) << name;
        // Builds the result by hand: 99 - 85 + 1 = 15, so the click paints a square of 15 x 15
        // pixels in colour 15.
        Picture expected = base;
        for (int y = 85; y <= 99; ++y)
            for (int x = 85; x <= 99; ++x)
                expected.at(x, y) = 15;
        // Written as exit_save because the script saves on its way out through Escape. The two
        // variants are not interchangeable here, since the files are compared byte by byte.
        ASSERT_FALSE(write_picture_program(expected, files.path("expected.bas"), SaveVariant::exit_save));
        EXPECT_EQ(testing::read_file(run.folder.path("Out.bas")), testing::read_file(files.path("expected.bas")))
            << name;
    }
}

TEST(Editing, OpeningReadsEveryKindAndNamesWhatIsWrong) {
    TempFolder files;
    const Picture base = testing::sixteen_colours();
    ASSERT_FALSE(write_picture_program(base, files.path("Title.bas"), SaveVariant::title_bar_save));
    ASSERT_FALSE(write_picture_program(base, files.path("exit.bas"), SaveVariant::exit_save));
    ASSERT_FALSE(write_picture_png(base, files.path("pic.png")));
    for (const char* name : {"Title.bas", "exit.bas", "pic.png"}) {
        const OpenedPicture opened = open_picture(files.path(name));
        ASSERT_TRUE(opened.picture) << name << ": " << opened.error;
        EXPECT_EQ(*opened.picture, base) << name;
    }
    const std::string text = testing::read_file(files.path("exit.bas"));
    // Cuts the program in the middle of a data line. The message must give the line and both
    // lengths, here 46 digits where 65 belong.
    testing::write_file(files.path("cut.bas"), text.substr(0, 1000));
    const OpenedPicture cut = open_picture(files.path("cut.bas"));
    EXPECT_FALSE(cut.picture);
    EXPECT_EQ(cut.error, "line 25: expected 65 digits, found 46");
    EXPECT_FALSE(open_picture(files.path("missing.bas")).picture);
    EXPECT_EQ(open_picture(files.path("missing.bas")).error, "No such file or directory");
    std::filesystem::create_directory(files.path("folder.bas"));
    EXPECT_EQ(open_picture(files.path("folder.bas")).error, "Is a directory");
    // (16 << 20) + 1 is 16777217 bytes, one more than 16 MiB. The file is refused for its length,
    // although its spaces are no picture either.
    testing::write_file(files.path("long.bas"), std::string((16 << 20) + 1, ' '));
    EXPECT_EQ(open_picture(files.path("long.bas")).error, "too long for an image program");

    struct Name {
        const char* path;
        const char* shown;
    };
    // Only the last extension goes, so "a.b.png" keeps "A.B", and a leading dot does not start an
    // extension. The two UTF-8 bytes c3 a9 become the single byte e9, which stays in lower case,
    // and a character that cannot be shown becomes one "?" however many bytes it had.
    for (const Name n : {Name{"pics/Cat.bas", "CAT"}, Name{"a.b.png", "A.B"}, Name{"plain", "PLAIN"},
                         Name{".hidden", ".HIDDEN"}, Name{"caf\xc3\xa9.bas", "CAF\xe9"}, Name{"\xe6\x97\xa5.bas", "?"}})
        EXPECT_EQ(shown_name(n.path), n.shown) << n.path;
}

// AddressSanitizer's quarantine keeps freed memory resident. GCC says it is built in with a
// macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a compiler without __has_feature could not
// parse the call, even behind a defined() on the same line.
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// This is a high-water mark that does not fall when memory is freed, so only the growth between
// two readings says anything. Linux gives it in kB.
long peak_resident_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What the page's Undo and Redo controls show: whether each would apply a change now (never
// within a stroke, which takes no undo until it ends).
TEST(History, SaysWhetherUndoAndRedoWouldApplyAChange) {
    ProgramRun program("");
    program.run();
    Display& display = program.machine.display;
    History history;
    Picture painted;
    painted.at(3, 4) = 9;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool undo, redo;
    };
    // The steps build on one another and must stay in this order. The unchanged stroke is checked
    // twice: right after it, and by the next step, where a single undo must leave nothing more to
    // undo.
    const Step steps[] = {
        {"at the start", [] {}, false, false},
        {"within the first stroke", [&] { history.begin_stroke(Picture{}); }, false, false},
        {"once it ended", [&] { history.end_stroke(painted); }, true, false},
        {"within a second stroke", [&] { history.begin_stroke(painted); }, false, false},
        {"once it ended unchanged", [&] { history.end_stroke(painted); }, true, false},
        {"after an undo", [&] { history.undo(display); }, false, true},
        {"after a redo", [&] { history.redo(display); }, true, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(history.can_undo(), step.undo) << step.what;
        EXPECT_EQ(history.can_redo(), step.redo) << step.what;
    }
}

TEST(History, KeepsAtLeast256ChangesOfAnySizeWithinItsBudget) {
    ProgramRun program("");
    program.run();
    Display& display = program.machine.display;
    History history;
    // Read after the program has run, so that its own start-up memory is not counted as growth of
    // the history.
    const long before = peak_resident_kb();
    // Full-canvas changes, the largest there are: every pixel differs from the last picture.
    constexpr int changes = 600;
    Picture canvas = read_canvas(display.framebuffer());
    std::vector<std::uint8_t> first_colour_kept;
    for (int i = 1; i <= changes; ++i) {
        Picture next;
        // The fill runs through 1 to 15 and the corner pixel through 0 to 15. Both differ from the
        // picture before at every step, and as the cycles have different lengths, the pair repeats
        // only after 240 changes. That lets the end of the test tell which picture it is looking
        // at.
        next.pixels.fill(static_cast<std::uint8_t>(i % 15 + 1));
        next.at(0, 0) = static_cast<std::uint8_t>(i % 16);
        history.record(canvas, next);
        draw_picture(display, next);
        // Keeps the next change starting from exactly what the display shows now.
        canvas = next;
    }
    // Together these bounds show that old changes really were dropped, yet not too many: of the
    // 600 recorded, between 256 and 599 must be left.
    EXPECT_GE(history.undo_count(), 256u);
    EXPECT_LT(history.undo_count(), static_cast<std::size_t>(changes)) << "the oldest went";
    EXPECT_LE(history.bytes(), History::byte_budget);
    if (!address_sanitizer) {
        EXPECT_LE(peak_resident_kb() - before, 16 * 1024) << "kB of peak resident growth";
    }
    // Undone all the way, the canvas is the one before the oldest change kept.
    const std::size_t kept = history.undo_count();
    // undo returns false once nothing is left, so the loop needs no body.
    while (history.undo(display)) {
    }
    // Undoing the kept changes from picture 600 leads back to picture 600 - kept. If 300 were
    // kept, that is picture 300, with the fill 300 % 15 + 1 = 1 and the corner 300 % 16 = 12.
    const int oldest = changes - static_cast<int>(kept);
    EXPECT_EQ(read_canvas(display.framebuffer()).at(5, 5), oldest % 15 + 1);
    EXPECT_EQ(read_canvas(display.framebuffer()).at(0, 0), oldest % 16);
}

} // namespace
} // namespace ravelpix

/*
 * Drives the whole program with text scripts and checks how a picture is saved as a .bas file,
 * from the title bar and on leaving with Esc. The helpers turn a dialogue into script lines,
 * ProgramRun plays them, and the tests then compare the program's state, the rows of the prompt
 * box and the files on disk. File names in the scripts are relative, so the fixture first moves
 * the process into its own folder, and the entry counts show that nothing extra was written there.
 * A failed title bar save returns to painting, while a failed exit save asks its question again.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "dialogues/save_dialogue.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::ProgramRun;
using testing::read_file;
using testing::TempFolder;
using testing::text_row;

// Each test works in a fresh folder, as a user saving plain names would.
struct SaveTest : ::testing::Test {
    TempFolder folder;
    // Initialised while the fixture is built, before SetUp changes the folder. TearDown goes back
    // here before the members are destroyed, so the process has left the folder when its
    // TempFolder goes.
    std::filesystem::path previous = std::filesystem::current_path();
    void SetUp() override { std::filesystem::current_path(folder.root()); }
    void TearDown() override { std::filesystem::current_path(previous); }
};

// A stroke of white squares across the canvas.
const std::string stroke = "move 60 40\ndown\npass\nmove 120 90\npass\nmove 200 150\npass\nup\npass\n";

// Clicks at (10,10), inside the title bar's pixel rows 0 to 15, and answers the question. The
// pointer then goes back to the canvas for one pass, so a shot placed after this text shows the
// result of the save.
std::string title_save(const std::string& answer, const std::string& name = "") {
    std::string script = "move 10 10\ndown\npass\nup\ntype " + answer + "\nkey enter\n";
    // An accepted answer leads to the name question, so even an empty name needs its line and its
    // Enter. A name given with a refused answer is typed as well, which lets a test see that no
    // file comes of it.
    if (!name.empty() || answer == "y" || answer == " y ") script += "type " + name + "\nkey enter\n";
    return script + "move 155 125\npass\n";
}

// A refused answer gets no name here. The last space is the key for the farewell, so scripts that
// go on after a failed exit save spell out their keys instead of using this helper.
std::string exit_save(const std::string& answer, const std::string& name = "") {
    std::string script = "key esc\npass\ntype " + answer + "\nkey enter\n";
    if (answer == "y") script += "type " + name + "\nkey enter\n";
    return script + "key space\n";
}

TEST_F(SaveTest, TitleBarSaveWritesTheFileAndRenamesThePicture) {
    // The second title bar save finds Cat.bas already there and has to replace it.
    ProgramRun program(stroke + title_save("y", "Cat") + "shot first.png\n" + title_save("y", "Cat") +
                       exit_save("y", "Pic"));
    ASSERT_TRUE(program.run());
    // The ten bytes between the two sizes lie in the first line, since the comparison below finds
    // the files equal from the first line end on.
    EXPECT_EQ(std::filesystem::file_size("Cat.bas"), 45066u);
    EXPECT_EQ(std::filesystem::file_size("Pic.bas"), 45056u);
    EXPECT_EQ(program.state.file_name, "CAT") << "the exit save keeps the name";
    EXPECT_EQ(program.state.save_path, "Pic.bas");
    const std::string cat = read_file("Cat.bas");
    const std::string pic = read_file("Pic.bas");
    EXPECT_EQ(cat.substr(cat.find("\r\n")), pic.substr(pic.find("\r\n"))) << "the same picture";
    EXPECT_NE(cat.find("FFFFF"), std::string::npos) << "the stroke is in the file";
    EXPECT_EQ(testing::read_png_text_row("first.png", 12).substr(47, 15), "File Name:  CAT")
        << "the name shows from the pass after the first save";
    // The three entries are Cat.bas, Pic.bas and first.png; a leftover temporary file would make a
    // fourth.
    EXPECT_EQ(folder.entries(), 3u);
}

TEST_F(SaveTest, TheDialogueShowsItsTextsInThePromptBox) {
    ProgramRun program(title_save("y", "Cat") + "pass\n");
    program.run();
    const Framebuffer& fb = program.framebuffer;
    EXPECT_EQ(text_row(fb, 20).substr(2, 21), "Really Save:(Y/N)? y?");
    EXPECT_EQ(text_row(fb, 21).substr(2, 31), "Enter Name Of To Save As:? Cat?");
    EXPECT_EQ(text_row(fb, 22).substr(2, 24), "Save Is Now Complete!..?");
    EXPECT_EQ(text_row(fb, 12).substr(47, 15), "File Name:  CAT");
}

TEST_F(SaveTest, OnlyTheExactAnswerYSaves) {
    struct Case {
        const char* answer;
        bool saves;
    };
    // A capital Y is refused but blanks around the answer are not. The script drops trailing
    // blanks from a "type" line, so the last case reaches the dialogue as a blank followed by y.
    for (const Case c : {Case{"Y", false}, Case{"yes", false}, Case{"", false}, Case{"n", false}, Case{" y ", true}}) {
        ProgramRun program(title_save(c.answer, "Ans"));
        program.run();
        EXPECT_EQ(std::filesystem::exists("Ans.bas"), c.saves) << '[' << c.answer << ']';
        EXPECT_EQ(program.state.file_name, c.saves ? "ANS" : "X") << '[' << c.answer << ']';
        std::filesystem::remove("Ans.bas");
    }
    ProgramRun declined(exit_save("no"));
    EXPECT_TRUE(declined.run()) << "a declined exit save goes to the farewell";
    EXPECT_EQ(folder.entries(), 0u);
}

TEST_F(SaveTest, TheNameIsUsedAsTypedWithBasAppended) {
    // An extension in the typed name is not recognised, so a second one follows it. Quotes round a
    // name are taken off and the comma inside stays part of it.
    ProgramRun program(title_save("y", "pic.bas") + title_save("y", "\"a, b\""));
    program.run();
    EXPECT_TRUE(std::filesystem::exists("pic.bas.bas"));
    EXPECT_TRUE(std::filesystem::exists("a, b.bas"));
    EXPECT_EQ(program.state.file_name, "A, B");
}

// One way for a save to fail: prepare sets the folder up before the run, and fault_at, where
// present, makes a write fail. The message may have at most 23 characters, because the padding
// below is computed as 23 minus its length in unsigned arithmetic.
struct FailureCase {
    const char* name;
    std::function<void()> prepare;
    const char* typed;
    const char* message;
    std::optional<std::size_t> fault_at;
};

TEST_F(SaveTest, AFailedTitleBarSaveShowsWhyAndLosesNothing) {
    const std::string older = "an older picture\r\n";
    const FailureCase cases[] = {
        {"a folder that does not exist", [] {}, "nowhere/Cat", "Path not found", std::nullopt},
        {"a folder in the file's place", [] { std::filesystem::create_directory("Cat.bas"); }, "Cat",
         "Path/File access error", std::nullopt},
        {"a write that fails part-way", [&] { testing::write_file("Cat.bas", older); }, "Cat", "Disk full",
         std::size_t{20000}},
    };
    for (const FailureCase& c : cases) {
        std::filesystem::remove_all("Cat.bas");
        c.prepare();
        // The kind of entry is noted before the run, so the check afterwards catches a failed save
        // that created, removed or replaced Cat.bas.
        const auto before = std::filesystem::exists("Cat.bas") ? std::filesystem::status("Cat.bas").type()
                                                               : std::filesystem::file_type::not_found;
        // The second stroke is painted after the failed save, and the exit save under another name
        // then shows whether the program still held the complete picture.
        ProgramRun program(stroke + title_save("y", c.typed) + "shot failed.png\n" +
                           "move 200 200\ndown\npass\nup\npass\n" + exit_save("y", "Good"));
        program.file_calls.fail_write_after = c.fault_at;
        ASSERT_TRUE(program.run()) << c.name;
        EXPECT_EQ(std::filesystem::status("Cat.bas").type(), before) << c.name;
        if (c.fault_at) {
            EXPECT_EQ(read_file("Cat.bas"), older) << c.name;
        }
        EXPECT_EQ(program.state.file_name, "X") << c.name;
        const auto shot = testing::read_png_text_row("failed.png", 22);
        EXPECT_EQ(shot.substr(2, 23), std::string(c.message) + std::string(23 - std::string(c.message).size(), ' '))
            << c.name;
        std::remove("failed.png");
        {
            // Painting went on after the failure, and the later save under a good name is whole.
            ASSERT_TRUE(std::filesystem::exists("Good.bas")) << c.name;
            const std::string good = read_file("Good.bas");
            EXPECT_EQ(good.size(), 45056u);
            const std::size_t pixel = 201 * 145 + 175; // canvas (145,175), stamped after the failure
            const std::size_t line = 15 + pixel / 65;
            std::size_t offset = 0;
            for (std::size_t i = 0; i < line; ++i)
                offset = good.find("\r\n", offset) + 2;
            // Five characters stand before the pixels of a line, so the digit is at 5 + 5 = 10. F
            // is colour 15, the white of the stroke.
            EXPECT_EQ(good[offset + 5 + pixel % 65], 'F') << c.name;
        }
        std::filesystem::remove("Good.bas");
        EXPECT_EQ(folder.entries(), std::filesystem::exists("Cat.bas") ? 1u : 0u) << c.name << ": nothing left behind";
    }
}

TEST_F(SaveTest, AnEmptyOrBlankNameIsABadFileNameAndAskedAgain) {
    // A script's "type" line loses its trailing blanks; the blanks are typed as keys.
    for (const std::string typed : {"", "\nkey space space space"}) {
        // With "y" as the answer the helper types the name line even when it is empty. The second
        // value ends that line at once and adds a "key" line, so three blanks arrive before Enter.
        ProgramRun title(title_save("y", typed) + "shot blank.png\n" + exit_save("n"));
        ASSERT_TRUE(title.run()) << '[' << typed << ']';
        EXPECT_EQ(testing::read_png_text_row("blank.png", 22).substr(2, 23), "Bad file name          ")
            << '[' << typed << ']';
        EXPECT_EQ(title.state.file_name, "X") << '[' << typed << ']';
        std::filesystem::remove("blank.png");
        ProgramRun exit("key esc\npass\ntype y\nkey enter\ntype " + typed +
                        "\nkey enter\nshot again.png\ntype y\nkey enter\ntype Pic\nkey enter\nkey space\n");
        ASSERT_TRUE(exit.run()) << '[' << typed << ']';
        EXPECT_EQ(testing::read_png_text_row("again.png", 22).substr(2, 23), "Bad file name          ")
            << '[' << typed << ']';
        EXPECT_EQ(std::filesystem::file_size("Pic.bas"), 45056u) << "asked again, and saved under the next name";
        std::filesystem::remove("again.png");
        std::filesystem::remove("Pic.bas");
        EXPECT_EQ(folder.entries(), 0u) << '[' << typed << "]: no hidden .bas";
    }
}

TEST_F(SaveTest, AFailedExitSaveAsksAgain) {
    // The shot comes before the second answer, so it catches the message while the question is
    // open again.
    ProgramRun program("key esc\npass\ntype y\nkey enter\ntype nowhere/Pic\nkey enter\n"
                       "shot retry.png\ntype y\nkey enter\ntype Pic\nkey enter\nkey space\n");
    ASSERT_TRUE(program.run());
    EXPECT_EQ(std::filesystem::file_size("Pic.bas"), 45056u);
    EXPECT_EQ(testing::read_png_text_row("retry.png", 22).substr(2, 23), "Path not found         ");
    std::filesystem::remove("retry.png");
    ProgramRun leave("key esc\npass\ntype y\nkey enter\ntype nowhere/Pic\nkey enter\ntype n\nkey enter\nkey space\n");
    EXPECT_TRUE(leave.run()) << "anything but y after a failure leaves";
}

} // namespace
} // namespace ravelpix

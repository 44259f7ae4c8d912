/*
 * Checks the life of a recovery copy: choosing and trying its folder, writing it as the canvas
 * changes, listing copies left behind, and keeping or removing it at the end. The tests of the
 * copy itself start a program run from an input script, let a RecoveryCopy follow its framebuffer
 * and read the file back as a picture. Times are passed in as arguments and disk errors come from
 * WatchedFileCalls, so no test waits or needs a full disk. Where the exit offer is to settle the
 * copy's fate, the copy must be given to the session before the run starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

#include "fake_file_calls.hpp"
#include "formats/image_program_reader.hpp"
#include "keep/recovery.hpp"
#include "platform/geometry.hpp"
#include "screen/chrome.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::WatchedFileCalls;
using testing::write_file;
using namespace std::chrono_literals;

// The page's build runs over node's file calls, which lock nothing.
#if defined(__EMSCRIPTEN__)
constexpr bool locks_kept = false;
#else
// Tests that ask whether a copy is held by a running program compare with this or skip the rest.
constexpr bool locks_kept = true;
#endif

// A file that is no image program is reported as a failure, and a blank picture is returned so
// that the test can go on to its other checks.
Picture read_back(const std::string& path) {
    const auto result = read_image_program(read_file(path));
    EXPECT_TRUE(std::holds_alternative<Picture>(result)) << path;
    return std::holds_alternative<Picture>(result) ? std::get<Picture>(result) : Picture{};
}

// An absolute state home wins, then .local/state under an absolute home folder. With neither, the
// result is empty, which means that there is no place for a copy.
TEST(Recovery, TheFolderFollowsTheStateHome) {
    EXPECT_EQ(recovery_folder("/s", "/home/u"), "/s/ravelpix");
    EXPECT_EQ(recovery_folder(nullptr, "/home/u"), "/home/u/.local/state/ravelpix");
    EXPECT_EQ(recovery_folder("relative", "/home/u"), "/home/u/.local/state/ravelpix") << "a relative path is ignored";
    EXPECT_EQ(recovery_folder("", "/home/u"), "/home/u/.local/state/ravelpix");
    EXPECT_EQ(recovery_folder(nullptr, nullptr), "");
    EXPECT_EQ(recovery_folder(nullptr, ""), "");
    EXPECT_EQ(recovery_folder("relative", "home/u"), "");
}

TEST(Recovery, AFolderThatCannotHoldACopyIsToldWithWhy) {
    TempFolder folder;
    write_file(folder.path("file"), "x");
    struct Case {
        std::string folder;
        std::string failing_call;
        std::string reason;
    };
    // "file" is a plain file, so neither it nor a path below it can be a folder. The next two rows
    // with a named call let the folder be made and fail the trial write at different steps.
    const Case cases[] = {
        {folder.path("file"), "", "Not a directory"},
        {folder.path("file/ravelpix"), "", "Not a directory"},
        {"", "", "XDG_STATE_HOME and HOME name no absolute folder"},
        {folder.path("full/ravelpix"), "write", "No space left on device"},
        {folder.path("no-room/ravelpix"), "create_unnamed", "No space left on device"},
        {folder.path("fine/ravelpix"), "", ""},
    };
    for (const Case& c : cases) {
        WatchedFileCalls calls;
        calls.failing_call = c.failing_call;
        // The error is set for all cases but matters only where a failing call is named.
        calls.failing_error = ENOSPC;
        EXPECT_EQ(ready_recovery_folder(c.folder, calls), c.reason) << c.folder;
    }
    // The missing parent is created along with the folder, and both must be closed to other users.
    EXPECT_EQ(std::filesystem::status(folder.path("fine")).permissions(), std::filesystem::perms(0700));
    EXPECT_EQ(std::filesystem::status(folder.path("fine/ravelpix")).permissions(), std::filesystem::perms(0700));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("fine/ravelpix"))) << "the trial write leaves nothing";
    std::filesystem::create_directory(folder.path("open"));
    std::filesystem::permissions(folder.path("open"), std::filesystem::perms(0755));
    WatchedFileCalls calls;
    EXPECT_EQ(ready_recovery_folder(folder.path("open"), calls), "");
    EXPECT_EQ(std::filesystem::status(folder.path("open")).permissions(), std::filesystem::perms(0700))
        << "a folder an older run left open is closed";
}

TEST(Recovery, TheStartSaysWhereNoCopyCanBeKeptOnStandardErrorAndInThePromptBox) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path("state"));
    write_file(folder.path("state/ravelpix"), "a file where the folder should be");
    const std::string state = folder.path("state");
    struct Case {
        const char* xdg_state_home;
        const char* home;
        std::string said;
        std::string line;
    };
    // In the first case the state home is fine but a file stands in the folder's place. In the
    // second neither variable is an absolute path, so the message has no folder to name.
    const Case cases[] = {
        {state.c_str(), nullptr,
         "ravelpix: no recovery copy can be kept in " + state + "/ravelpix: Not a directory; save your work as you go\n",
         "No Recovery Copy: Not a directory ("},
        {"relative", "relative",
         "ravelpix: no recovery copy can be kept: XDG_STATE_HOME and HOME name no absolute folder; save your work as "
         "you go\n",
         "No Recovery Copy: XDG_STATE_HOME and HOME name no absolute folder"},
    };
    for (const Case& c : cases) {
        std::ostringstream said;
        const RecoveryPlace place = start_recovery(c.xdg_state_home, c.home, said);
        EXPECT_EQ(said.str(), c.said);
        // The same place that was reported on standard error gives the line for the prompt box,
        // where it has to fit in prompt_width characters.
        const std::string line = unusable_folder_line(place);
        EXPECT_TRUE(line.starts_with(c.line)) << line;
        EXPECT_LE(line.size(), prompt_width) << line;
    }
    // The folder's name alone is 200 letters long, so the line has to be shortened. It fills the
    // box exactly and loses the front of the path, not its end.
    RecoveryPlace deep{"/" + std::string(200, 'd') + "/ravelpix", "", "Disk full"};
    const std::string line = unusable_folder_line(deep);
    EXPECT_EQ(line.size(), prompt_width);
    EXPECT_TRUE(line.ends_with("ddd/ravelpix)")) << "a long folder keeps its end: " << line;
    // An empty reason, the third field, means that the folder can be used, so there is no line to
    // show.
    EXPECT_EQ(unusable_folder_line(RecoveryPlace{"/s/ravelpix", "/s/ravelpix/r.bas", ""}), "");
}

TEST(Recovery, TheCopyFollowsTheCanvasWithinTheCheckIntervalAndGoesAtTheEnd) {
    static_assert(RecoveryCopy::check_interval < RecoveryCopy::max_lag);
    TempFolder folder;
    const std::string state_folder = folder.path("state/ravelpix");
    const std::string path = state_folder + "/recovery-1.bas";
    testing::ProgramRun program("");
    program.run();
    RecoveryCopy copy(state_folder, path, Picture{});
    // The test invents its times and hands them to keep, so intervals pass without waiting.
    const auto start = RecoveryCopy::Clock::time_point{} + 100s;

    // This call finds the canvas equal to the blank picture given to the constructor. It still
    // counts as a check, so the next one is due a whole interval later.
    copy.keep(program.framebuffer, start);
    EXPECT_FALSE(std::filesystem::exists(path)) << "an untouched canvas needs no copy";
    program.machine.display.fill_box(10, 10, 20, 20, 4);
    copy.keep(program.framebuffer, start + RecoveryCopy::check_interval / 2);
    EXPECT_FALSE(std::filesystem::exists(path)) << "not yet: a check now and then is enough";
    copy.keep(program.framebuffer, start + RecoveryCopy::check_interval);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(read_back(path), read_canvas(program.framebuffer));
    EXPECT_EQ(read_back(path).at(15, 15), 4);

    program.machine.display.set_pixel(0, 0, 9);
    // write_now does not wait for the interval, unlike keep.
    copy.write_now(program.framebuffer);
    EXPECT_EQ(read_back(path).at(0, 0), 9) << "at once when asked";

    // Discarding removes the file and ends the copy for good: neither write_now nor a keep long
    // after the interval may bring it back.
    copy.discard();
    EXPECT_FALSE(std::filesystem::exists(path));
    program.machine.display.set_pixel(1, 1, 9);
    copy.write_now(program.framebuffer);
    copy.keep(program.framebuffer, start + 60s);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing after the end";
}

TEST(Recovery, EarlierFilesAreListedWithHowToOpenThem) {
    TempFolder folder;
    testing::write_file(folder.path("recovery-2.bas"), "x");
    testing::write_file(folder.path("recovery-1.bas"), "x");
    testing::write_file(folder.path("other.bas"), "x");
    // Names come back sorted, whatever order the files were made in, and other.bas is left out
    // because it is not named like a copy.
    const std::vector<std::string> files = recovery_files_in(folder.root().string());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], folder.path("recovery-1.bas"));
    const std::string notice = recovery_notice(files, folder.root().string());
    EXPECT_NE(notice.find(folder.path("recovery-2.bas")), std::string::npos);
    EXPECT_NE(notice.find("ravelpix-convert FILE.bas FILE.png"), std::string::npos);
    EXPECT_NE(notice.find("ravelpix FILE.bas"), std::string::npos);
    EXPECT_EQ(recovery_notice({}, folder.root().string()), "");
    // A folder that does not exist gives an empty list, not an error, as on a first run.
    EXPECT_TRUE(recovery_files_in(folder.path("missing")).empty());
}

TEST(Recovery, TheStartLineStaysInThePromptBoxUntilTheFirstPressOrTheExitOffer) {
    const std::string line = "No Recovery Copy: Disk full (/s/ravelpix)";
    struct Case {
        const char* script;
        bool shown; // else the prompt box is as a run without the line leaves it
    };
    // In turn: passes without input, a press on the canvas, and the exit offer. The last two must
    // clear the line.
    const Case cases[] = {
        {"pass 5\n", true},
        {"move 150 120\ndown\npass\nup\npass\n", false},
        {"key esc\npass\n", false},
    };
    for (const Case& c : cases) {
        testing::ProgramRun program(c.script);
        program.session.start_notice = line;
        program.run();
        // The same script run without the notice shows what the prompt box should look like once
        // the line has gone.
        testing::ProgramRun plain(c.script);
        plain.run();
        // The prompt column counts from one and the string from zero, hence the subtraction below.
        const std::string row = testing::text_row(program.framebuffer, prompt_question_row);
        if (c.shown)
            EXPECT_EQ(row.substr(prompt_column - 1, line.size()), line) << c.script;
        else
            EXPECT_EQ(testing::crop_hex(program.framebuffer, 0, 300, 639, 350),
                      testing::crop_hex(plain.framebuffer, 0, 300, 639, 350))
                << c.script;
        // The row below must match the plain run in all cases, also while the line is shown, so
        // the notice may not spill into it.
        EXPECT_EQ(testing::text_row(program.framebuffer, prompt_name_row),
                  testing::text_row(plain.framebuffer, prompt_name_row))
            << c.script << ": one line";
    }
}

TEST(Recovery, TheNoticeNamesTheNewestFewAndHowManyMore) {
    TempFolder folder;
    std::vector<std::string> files;
    // Eight names, for the days 10 to 17. None of these files is created, since the notice is made
    // from the names alone.
    for (int day = 10; day < 18; ++day)
        files.push_back(folder.path("recovery-202612" + std::to_string(day) + "-120000-1.bas"));
    const std::string notice = recovery_notice(files, folder.root().string());
    // The three oldest, at indexes 0 to 2, are only counted, and the five from index 3 on are
    // named.
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(notice.find(files[i]) != std::string::npos, i >= 3) << files[i];
    EXPECT_LT(notice.find(files[7]), notice.find(files[3])) << "newest first";
    EXPECT_NE(notice.find("and 3 more in " + folder.root().string() + "\n"), std::string::npos) << notice;
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 8);
}

TEST(Recovery, ACopyARunningProgramHoldsIsNotListedAndIsPrivate) {
    TempFolder folder;
    const std::string state = folder.path("state");
    std::filesystem::create_directory(state);
    write_file(state + "/recovery-1.bas", "left by an earlier run");
    testing::ProgramRun program("");
    program.run();
    // With the mask cleared, the 0600 expected below has to be asked for by the copy itself and
    // can't come from the user's settings. The old mask is put back straight after the write.
    const mode_t previous = ::umask(0);
    RecoveryCopy copy(state, state + "/recovery-2.bas", Picture{});
    program.machine.display.set_pixel(0, 0, 9);
    copy.write_now(program.framebuffer);
    ::umask(previous);
    ASSERT_TRUE(std::filesystem::exists(state + "/recovery-2.bas"));
    EXPECT_EQ(std::filesystem::status(state + "/recovery-2.bas").permissions(), std::filesystem::perms(0600));
    // The privacy checks above hold without locks, so the skip comes after them.
    if (!locks_kept) GTEST_SKIP() << "no locks here";
    EXPECT_TRUE(recovery_file_in_use(state + "/recovery-2.bas"));
    EXPECT_FALSE(recovery_file_in_use(state + "/recovery-1.bas"));
    EXPECT_EQ(recovery_files_in(state), std::vector<std::string>{state + "/recovery-1.bas"});
    // A further change makes write_now write again, and the file it leaves must still count as in
    // use.
    program.machine.display.set_pixel(1, 0, 9);
    copy.write_now(program.framebuffer);
    EXPECT_EQ(recovery_files_in(state), std::vector<std::string>{state + "/recovery-1.bas"})
        << "a copy written again is held again";
    // After this recovery-2.bas is missing from the list because it has been removed, not because
    // it is held.
    copy.discard();
    EXPECT_EQ(recovery_files_in(state), std::vector<std::string>{state + "/recovery-1.bas"});
}

TEST(Recovery, ACopyRemovedUnderTheRunIsWrittenAgainAtTheNextCheck) {
    TempFolder folder;
    const std::string state = folder.path("state");
    const std::string path = state + "/recovery-1.bas";
    testing::ProgramRun program("");
    program.run();
    RecoveryCopy copy(state, path, Picture{});
    const auto start = RecoveryCopy::Clock::time_point{} + 100s;
    program.machine.display.fill_box(10, 10, 20, 20, 4);
    copy.keep(program.framebuffer, start);
    ASSERT_TRUE(std::filesystem::exists(path));
    // First the file alone goes, then its whole folder. The canvas stays the same throughout, so
    // it is the missing file, not a change, that must cause the new write.
    for (const bool whole_folder : {false, true}) {
        std::filesystem::remove_all(whole_folder ? state : path);
        // One interval after the start in the first round and two in the second, so that a check
        // is due each time.
        copy.keep(program.framebuffer, start + RecoveryCopy::check_interval * (whole_folder ? 2 : 1));
        ASSERT_TRUE(std::filesystem::exists(path)) << whole_folder;
        EXPECT_EQ(read_back(path), read_canvas(program.framebuffer));
        EXPECT_EQ(recovery_file_in_use(path), locks_kept);
    }
    copy.write_now(program.framebuffer);
    // Status 4 means that no work is lost: the file holds the canvas as it is now.
    EXPECT_EQ(copy.cut_short_status(), 4);
}

TEST(Recovery, ACutShortEndTellsWhatTheFileHolds) {
    TempFolder folder;
    write_file(folder.path("file"), "x");
    struct Case {
        std::string name;
        std::string folder;
        bool paint_first;    // and keep a copy of it
        const char* failing; // the call that fails after that
        int status;
        std::string message; // its start
    };
    // The status is 4 when the copy is up to date and 5 when it is older than the canvas or was
    // never written. The message tells these last two apart, as an older copy is still worth
    // opening.
    const Case cases[] = {
        {"kept", folder.path("a"), true, "", 4, "ravelpix: the unsaved picture is in " + folder.path("a") + "/r.bas\n"},
        {"stale", folder.path("b"), true, "write", 5, "ravelpix: the copy in " + folder.path("b") + "/r.bas is from "},
        {"none", folder.path("file/c"), false, "", 5, "ravelpix: no copy could be kept: Not a directory"},
        {"first write fails", folder.path("d"), false, "write", 5, "ravelpix: no copy could be kept: No space left on device"},
    };
    for (const Case& c : cases) {
        testing::ProgramRun program("");
        program.run();
        // The copy uses these calls through a pointer, so they are declared before it and outlive
        // it. That also lets the test make writes fail midway.
        WatchedFileCalls calls;
        std::ostringstream said;
        RecoveryCopy copy(RecoveryPlace{c.folder, c.folder + "/r.bas", ""}, Picture{}, said, &calls);
        // The canvas still equals the starting picture, so even the case with an unusable folder
        // loses nothing and reports 4.
        copy.write_now(program.framebuffer);
        EXPECT_EQ(copy.cut_short_status(), 4) << c.name << ": nothing changed, nothing lost";
        EXPECT_EQ(copy.cut_short_message(), "") << c.name;
        if (c.paint_first) {
            program.machine.display.set_pixel(0, 0, 9);
            copy.write_now(program.framebuffer);
        }
        calls.failing_call = c.failing;
        calls.failing_error = ENOSPC;
        // Two different pixels, so that both calls have something new to write and a failing disk
        // fails twice. The complaint may still appear just once.
        for (int i = 1; i <= 2; ++i) {
            program.machine.display.set_pixel(i, 0, 9);
            copy.write_now(program.framebuffer);
        }
        EXPECT_EQ(copy.cut_short_status(), c.status) << c.name;
        EXPECT_TRUE(copy.cut_short_message().starts_with(c.message)) << c.name << ": " << copy.cut_short_message();
        const std::string told = said.str();
        const auto first = told.find("could not be written");
        EXPECT_EQ(first != std::string::npos, c.status == 5) << c.name << ": " << told;
        // If nothing was found the first time, npos + 1 wraps round to 0. The search then covers
        // the whole text and again finds nothing, so the check holds for the successful case too.
        EXPECT_EQ(told.find("could not be written", first + 1), std::string::npos) << c.name << ": said once";
    }
}

// The copy goes only with a completed save or a no; any other answer keeps the canvas as it
// stood at the offer (nothing had written it before) and says where it is, unless nothing
// changed since a title-bar save; so does a close.
TEST(Recovery, TheExitOfferEndsTheCopyOnlyWithASaveOrANo) {
    TempFolder folder;
    const std::string stroke = "move 100 100\ndown\npass\nup\npass\n";
    // One stroke, then the key that brings up the exit offer. Most cases add only their answer to
    // this.
    const std::string paint = stroke + "key esc\npass\n";
    const std::string saved_as = folder.path("Saved");
    // Paints, then saves through the title bar before the exit offer comes up, so that the offer
    // finds a canvas already saved.
    const std::string title_bar_save =
        stroke + "move 10 10\ndown\npass\nup\ntype y\nkey enter\ntype " + folder.path("Early") + "\nkey enter\npass\n";
    struct Case {
        std::string what, script;
        RunEnd end;
        bool kept;
    };
    // Only n, N and a completed save remove the copy. Y, yes and an empty answer start no save, so
    // the picture is kept. In the failed save the folder "none" does not exist; the offer comes
    // back and n settles it.
    const Case cases[] = {
        {"n", paint + "type n\nkey enter\nkey space\n", RunEnd::finished, false},
        {"N", paint + "type N\nkey enter\nkey space\n", RunEnd::finished, false},
        {"a save", paint + "type y\nkey enter\ntype " + saved_as + "\nkey enter\nkey space\n", RunEnd::finished, false},
        {"a failed save, then n",
         paint + "type y\nkey enter\ntype " + folder.path("none/x") + "\nkey enter\ntype n\nkey enter\nkey space\n",
         RunEnd::finished, false},
        {"Y", paint + "type Y\nkey enter\nkey space\n", RunEnd::finished, true},
        {"yes", paint + "type yes\nkey enter\nkey space\n", RunEnd::finished, true},
        {"nothing", paint + "key enter\nkey space\n", RunEnd::finished, true},
        {"a close", paint + "close\n", RunEnd::abandoned, true},
        {"a title-bar save, then Y", title_bar_save + "key esc\npass\ntype Y\nkey enter\nkey space\n", RunEnd::finished,
         false},
        {"a title-bar save, a change, then Y",
         title_bar_save + "move 150 150\n" + paint.substr(paint.find('\n') + 1) + "type Y\nkey enter\nkey space\n",
         RunEnd::finished, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.path("recovery-1.bas");
        testing::ProgramRun program(c.script);
        RecoveryCopy copy(folder.root().string(), path, Picture{});
        // Through this pointer the program tells the copy how the exit offer was answered.
        program.session.recovery = &copy;
        ASSERT_TRUE(program.run());
        // Asking for zero passes gives the outcome of the ended run without moving it on.
        EXPECT_EQ(program.run_->program.run(0).kind,
                  c.end == RunEnd::finished ? Outcome::Kind::finished : Outcome::Kind::abandoned);
        // A close leaves the offer unanswered, so the copy is asked for here, after the run has
        // ended.
        if (c.end == RunEnd::abandoned) copy.write_now(program.framebuffer);
        ASSERT_EQ(std::filesystem::exists(path), c.kept);
        // The message belongs to an unsaved answer at the offer; a closed run has its copy but
        // leaves this message empty.
        const bool told = c.end == RunEnd::finished && c.kept;
        EXPECT_EQ(copy.unsaved_message(), told ? "ravelpix: the picture was not saved; it is in " + path + "\n" : "");
        if (!c.kept) continue;
        const Picture kept = read_back(path);
        // At least one pixel that is not black shows that the stroke is in the file, and not an
        // empty canvas or a later screen.
        EXPECT_GT(std::count_if(kept.pixels.begin(), kept.pixels.end(), [](std::uint8_t p) { return p != 0; }), 0);
        // The farewell that followed is not written over it.
        copy.write_now(program.framebuffer);
        EXPECT_EQ(read_back(path), kept);
        // The cases share one path, so a file left here would make the next case's check of a
        // missing copy fail.
        std::filesystem::remove(path);
    }
}

// An offer answered on a run that changed nothing keeps nothing and says nothing.
TEST(Recovery, AnUnsavedRunThatChangedNothingLeavesNoCopy) {
    TempFolder folder;
    const std::string path = folder.path("recovery-1.bas");
    // The same Y that keeps the copy after a stroke. Here nothing was painted, so the canvas still
    // equals the starting picture and there is nothing to keep.
    testing::ProgramRun program("pass\nkey esc\npass\ntype Y\nkey enter\nkey space\n");
    RecoveryCopy copy(folder.root().string(), path, Picture{});
    program.session.recovery = &copy;
    ASSERT_TRUE(program.run());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(copy.unsaved_message(), "");
}

} // namespace
} // namespace ravelpix

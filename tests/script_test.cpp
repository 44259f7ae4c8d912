#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <fstream>

#include "formats/image_program.hpp"
#include "platform/sha256.hpp"
#include "platform/key_codes.hpp"
#include "platform/printable_text.hpp"
#include "script/recorder.hpp"
#include "script/run_digest.hpp"
#include "script/script.hpp"
#include "script/script_reader.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

TEST(Script, ParsesEveryCommand) {
    const auto commands = testing::script_commands("# a comment\n"
                                                   "move 639 479   # trailing comment\n"
                                                   "down\n"
                                                   "up right\n"
                                                   "pass\n"
                                                   "pass 25\n"
                                                   "key a esc f12 space\n"
                                                   "type  two  # not a comment\n"
                                                   "clock 12:34:56\n"
                                                   "shot out.png\n"
                                                   "\n"
                                                   "close\n");
    using K = ScriptCommand::Kind;
    ASSERT_EQ(commands.size(), 10u);
    EXPECT_EQ(commands[0].kind, K::move);
    EXPECT_EQ(commands[0].x, 639);
    EXPECT_EQ(commands[1].button, left_button_bit);
    EXPECT_EQ(commands[2].button, right_button_bit);
    EXPECT_EQ(commands[3].count, 1);
    EXPECT_EQ(commands[4].count, 25);
    ASSERT_EQ(commands[5].keys.size(), 4u);
    EXPECT_EQ(commands[5].keys[1].code, 27);
    EXPECT_EQ(commands[5].keys[2].kind, Key::Kind::extended);
    EXPECT_EQ(commands[5].keys[2].code, 134);
    EXPECT_EQ(commands[5].keys[3].code, ' ');
    std::string typed;
    for (const Key& key : commands[6].keys)
        typed += static_cast<char>(key.code);
    EXPECT_EQ(typed, " two  # not a comment");
    EXPECT_EQ(commands[7].count, 12 * 3600 + 34 * 60 + 56);
    EXPECT_EQ(commands[8].text, "out.png");
    EXPECT_EQ(commands[9].kind, K::close);
    EXPECT_EQ(commands[9].line, 12);
}

// A recording writes each key as its script word; the script must read back the same key.
TEST(Script, EveryKeyReadsBackFromItsWord) {
    std::vector<Key> keys = {character_key('a'), character_key('Z'), character_key('#'), character_key(' '),
                             character_key('\xE9'), *control_chord('z', false), *control_chord('z', true),
                             close_request};
    for (const NamedKey& named : named_keys)
        keys.push_back(named.key);
    for (const Key& key : keys) {
        const std::string word = key_word(key);
        const auto commands = testing::script_commands("key " + word + "\n");
        ASSERT_EQ(commands.size(), 1u) << word;
        ASSERT_EQ(commands[0].keys.size(), 1u) << word;
        EXPECT_EQ(commands[0].keys[0], key) << word;
    }
}

TEST(Script, AFileIsCheckedWholeThenReadAsItRuns) {
    testing::TempFolder folder;
    const std::string path = folder.path("long.script");
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "pass\n";
    std::ofstream(path, std::ios::binary) << text;
    std::ofstream(folder.path("bad.script"), std::ios::binary) << text << "jump\n";
    EXPECT_EQ(std::get<std::string>(open_script(folder.path("bad.script"))),
              folder.path("bad.script") + ": line 100001: unknown command 'jump'");
    EXPECT_EQ(std::get<std::string>(open_script(folder.path("none.script"))),
              "cannot read script " + folder.path("none.script") + ": No such file or directory");

    auto opened = open_script(path);
    ScriptSource& source = std::get<ScriptSource>(opened);
    ASSERT_TRUE(source.next());
    // Changed where it has not been read yet: it ends there, saying why.
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(5 * 90000);
        file << "jump";
    }
    int commands = 1;
    while (source.next())
        ++commands;
    EXPECT_EQ(commands, 90000);
    ASSERT_TRUE(source.error());
    EXPECT_EQ(describe(*source.error()), "line 90001: unknown command 'jump'");
}

TEST(Script, AScriptChangedUnderItsRunEndsTheRunSayingWhy) {
    testing::TempFolder folder;
    const std::string path = folder.path("long.script");
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "pass\n";
    std::ofstream(path, std::ios::binary) << text << "close\n";
    auto opened = open_script(path);
    // The source is moved out of the variant, so from here on the feed is the one to ask.
    ScriptFeed feed(std::move(std::get<ScriptSource>(opened)));
    const auto run = std::make_unique<ravelpix::Run>(RunSetup{nullptr, std::nullopt, nullptr, feed.reader()});
    // The first feed happens before the file is changed, so the run is under way on a script that
    // passed its check.
    ASSERT_EQ(feed.feed(run->machine.input, false, run->framebuffer), ScriptFeed::Fed::ready);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(5 * 90000);
        file << "jump";
    }
    const ScriptRunEnd end = run_on_script(*run, feed);
    // The changed line ends the run with its own kind of end, and the 90000 passes before it have
    // been run.
    EXPECT_EQ(end.kind, ScriptRunEnd::Kind::script_failed);
    EXPECT_EQ(end.message, "line 90001: unknown command 'jump'");
    EXPECT_EQ(run->program.passes_run(), 90000);
}

// What a run on a script file came to: how it ended, its passes and its last screen.
struct FileRun {
    ScriptRunEnd end;
    long passes = 0;
    std::string screen;
};

FileRun run_file(const std::string& path) {
    auto opened = open_script(path);
    if (auto* error = std::get_if<std::string>(&opened)) return {{ScriptRunEnd::Kind::script_failed, *error}, 0, {}};
    ScriptSource& source = std::get<ScriptSource>(opened);
    std::optional<OpenedPicture> picture;
    if (source.first_opened()) picture = *source.first_opened();
    ScriptFeed feed(std::move(source));
    const auto run = std::make_unique<ravelpix::Run>(RunSetup{nullptr, std::move(picture), nullptr, feed.reader()});
    FileRun result{run_on_script(*run, feed), 0, {}};
    result.passes = run->program.passes_run();
    const std::uint8_t* pixels = run->framebuffer.data();
    result.screen.assign(pixels, pixels + screen_width * screen_height);
    return result;
}

// The commands a script file gives, as text, and where it says it was cut.
std::string commands_read(const std::string& path) {
    auto opened = open_script(path);
    if (auto* error = std::get_if<std::string>(&opened)) return "refused: " + *error;
    ScriptSource& source = std::get<ScriptSource>(opened);
    std::string read;
    while (const std::optional<ScriptCommand> command = source.next()) {
        read += std::to_string(static_cast<int>(command->kind)) + " " + std::to_string(command->x) + " " +
                std::to_string(command->y) + " " + std::to_string(command->button) + " " +
                std::to_string(command->count) + " " + std::to_string(command->each) + " " + command->text;
        for (const Key& key : command->keys)
            read += " " + key_word(key);
        if (command->picture) read += " " + command->picture->name;
        read += "\n";
    }
    if (source.cut()) read += "cut: " + describe(*source.cut());
    return read;
}

// A recording cut anywhere (a crash in the middle of a line, a disk that filled up, a power
// loss that left NUL bytes) gives exactly the commands of its whole lines, and says where it
// was cut: a cut inside a number is not taken as another number ("pass 250" as "pass 2"). Its
// replay ends there, as the replay of those lines would, saying so.
TEST(Script, ARecordingCutAnywhereReplaysUpToItsLastWholeLine) {
    testing::TempFolder folder;
    std::ifstream in(std::string(RAVELPIX_TEST_SCRIPTS) + "/recorded_session.script", std::ios::binary);
    // As this version records it: it says it is a recording.
    const std::string recording = "recording 1 500\n" + std::string((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(recording.size(), 1000u);
    const std::string cut_path = folder.path("cut.script");
    const std::string whole_path = folder.path("whole.script");
    std::string expected;
    std::size_t expected_size = std::string::npos;
    for (std::size_t size = 0; size < recording.size(); ++size) {
        const std::string kept = recording.substr(0, size);
        const std::string whole = kept.substr(0, kept.rfind('\n') + 1);
        if (whole.size() != expected_size) {
            std::ofstream(whole_path, std::ios::binary) << whole;
            expected = commands_read(whole_path);
            expected_size = whole.size();
        }
        const int cut_line = static_cast<int>(std::count(whole.begin(), whole.end(), '\n')) + 1;
        // NUL bytes after the cut, as a power loss leaves them up to the end of a block.
        for (const std::size_t nul_bytes : {std::size_t{0}, 4096 - size % 4096}) {
            std::ofstream(cut_path, std::ios::binary) << kept << std::string(nul_bytes, '\0');
            const std::string at =
                "cut after byte " + std::to_string(size) + ", " + std::to_string(nul_bytes) + " NUL bytes";
            if (kept.size() + nul_bytes == whole.size()) {
                EXPECT_EQ(commands_read(cut_path), expected) << at;
                continue;
            }
            const std::string said = "the recording is cut short inside line " + std::to_string(cut_line) +
                                     (nul_bytes ? " (NUL bytes)" : " (no line end)") + "; replayed up to there";
            EXPECT_EQ(commands_read(cut_path), expected + "cut: " + said) << at;
            // The whole replay, once a line: the same passes and screen as the whole lines'.
            if (size != whole.size() + 1) continue;
            const FileRun cut = run_file(cut_path);
            const FileRun lines = run_file(whole_path);
            EXPECT_EQ(cut.end.kind, ScriptRunEnd::Kind::cut) << at;
            EXPECT_EQ(cut.end.message, said) << at;
            EXPECT_EQ(cut.passes, lines.passes) << at;
            EXPECT_TRUE(cut.screen == lines.screen) << at;
        }
    }
}

// A bad line anywhere but in a cut last line is refused whole, as ever; so is a last line
// with its line end that does not parse.
TEST(Script, OnlyTheCutLastLineIsLeftOut) {
    testing::TempFolder folder;
    const std::string path = folder.path("bad.script");
    using namespace std::string_literals;
    for (const std::string& text : {"pass 2\njump\npass 3"s, "pass 2\n\0\0\0\npass"s, "pass 2\npass 25x\n"s}) {
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(run_file(path).end.kind, ScriptRunEnd::Kind::script_failed) << printable(text);
    }
}

// A recording's first line gives the pass rate it was made at; a script written by hand has
// none, and the line stands nowhere else.
TEST(Script, ARecordingNamesItsPassRateOnItsFirstLineOnly) {
    testing::TempFolder folder;
    struct Case {
        const char* text;
        std::optional<int> rate;
        const char* error;
    };
    const Case cases[] = {
        {"# made by hand\n\nrecording 1 250\npass\n", 250, ""},
        {"recording 1 0\n", 0, ""},
        {"pass\n", std::nullopt, ""},
        {"pass\nrecording 1 500\n", std::nullopt, ": line 2: 'recording' stands only on a recording's first line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = folder.path("s.script");
        std::ofstream(path, std::ios::binary) << c.text;
        auto opened = open_script(path);
        if (*c.error) {
            EXPECT_EQ(std::get<std::string>(opened), path + c.error);
            continue;
        }
        EXPECT_EQ(std::get<ScriptSource>(opened).recorded_pass_rate(), c.rate);
    }
}

// A recording's opened and dropped pictures and its start's notice read back from the file, a
// line at a time, with names that hold any byte: line ends, quotes, backslashes.
TEST(Script, RecordedPicturesReadBackWithTheirNames) {
    testing::TempFolder folder;
    const std::string path = folder.path("rec.script");
    const Picture painted = testing::sixteen_colours();
    const std::string names[] = {"O\rP\nQ", "A\r\nB\"\\\x7f\xe9", "\r"};
    {
        std::FILE* out = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(out);
        Recorder recorder(out, path, 500);
        recorder.opened({painted, names[0], {}});
        recorder.notice("No Recovery Copy: \"x\" \\ \n");
        recorder.pointer_read({1, 2, 0});
        recorder.drop_taken(Drop{"first"});
        recorder.picture_read("first", {Picture{}, names[1], {}});
        recorder.pointer_read({1, 2, 0});
        recorder.drop_taken(Drop{names[2]});
        recorder.picture_read(names[2], {std::nullopt, {}, "No such\nfile"});
        recorder.finish(RunDigest().line(Picture{}));
        ASSERT_FALSE(recorder.error());
        std::fclose(out);
    }
    auto opened = open_script(path);
    ASSERT_TRUE(std::holds_alternative<ScriptSource>(opened)) << std::get<std::string>(opened);
    ScriptSource& source = std::get<ScriptSource>(opened);
    ASSERT_TRUE(source.first_opened());
    EXPECT_EQ(source.first_opened()->name, names[0]);
    EXPECT_EQ(source.first_opened()->picture, painted);
    EXPECT_EQ(source.notice(), "No Recovery Copy: \"x\" \\ \n");
    std::vector<std::shared_ptr<const OpenedPicture>> dropped;
    while (const auto command = source.next())
        if (command->kind == ScriptCommand::Kind::dropped) dropped.push_back(command->picture);
    EXPECT_FALSE(source.error());
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0]->name, names[1]);
    EXPECT_EQ(dropped[0]->picture, Picture{});
    EXPECT_EQ(dropped[1]->name, shown_name(names[2]));
    EXPECT_FALSE(dropped[1]->picture);
    EXPECT_EQ(dropped[1]->error, "No such\nfile");
}

std::string repeated(std::string_view text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

TEST(Script, RejectsMalformedLinesNamingTheLine) {
    struct Case {
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"pass\njump 1 2\n", "line 2: unknown command 'jump'"},
        {"pass\rjump 1 2\r", "line 2: unknown command 'jump'"},
        {"\xEF\xBB\xBFjump\n", "line 1: unknown command 'jump'"},
        {"key \x1b[2J\n", "line 1: unknown key '\\x1b[2J'"},
        {"# long\ntype " + std::string(2 << 20, 'a') + "\n", "line 2: the line is longer than 1048576 characters"},
        {"move 640 0\n", "line 1: X must be a whole number from 0 to 639, not '640'"},
        {"move 10\n", "line 1: 'move' takes 2 argument(s)"},
        {"down sideways\n", "line 1: unknown button 'sideways' (left, right or middle)"},
        {"pass 0\n", "line 1: the number of passes must be a whole number from 1 to 100000000, not '0'"},
        {"key\n", "line 1: 'key' needs at least one key"},
        {"key escape\n", "line 1: unknown key 'escape'"},
        {"clock 25:00:00\n", "line 1: the hour must be a whole number from 0 to 23, not '25'"},
        {"\n\nclock noon\n", "line 3: clock takes HH:MM:SS"},
        {"shot\n", "line 1: 'shot' takes 1 argument(s)"},
        {"recording 2 500\n",
         "line 1: a recording of format 2, newer than this ravelpix reads (1): replay it with a newer ravelpix"},
        {"recording 1\n", "line 1: 'recording' takes 2 argument(s)"},
        {"digest " + std::string(64, 'a') + " " + std::string(63, 'a') + "\n",
         "line 1: a digest is two SHA-256 sums of 64 hex digits"},
        // A message quotes at most 80 characters of a line, however long the line.
        {"jump" + std::string(5000, 'x') + "\n", "line 1: unknown command 'jump" + std::string(76, 'x') + "...'"},
        {"move " + std::string(1000, '7') + " 3\n",
         "line 1: X must be a whole number from 0 to 639, not '" + std::string(80, '7') + "...'"},
        {"key a " + repeated("\xc3\xa9", 81) + "\n", "line 1: unknown key '" + repeated("\xc3\xa9", 80) + "...'"},
        {"key " + repeated("\x1b", 90) + "\n", "line 1: unknown key '" + repeated("\\x1b", 80) + "...'"},
        {"notice No Copy\n", "line 1: a quoted name was expected"},
        {"notice \"No Copy\" here\n", "line 1: 'notice' takes one quoted line"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_script(c.script);
        const ScriptError* error = std::get_if<ScriptError>(&parsed);
        ASSERT_TRUE(error) << "accepted: " << c.message;
        EXPECT_EQ(describe(*error), c.message);
    }
}

} // namespace
} // namespace ravelpix

namespace ravelpix {
namespace {

// A run of paint_and_save.script as the window would record it: its recording, headed by its
// format and pass rate and ended by what the run made.
std::string recording_of_paint_and_save(const std::string& folder) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::string path = folder + "/recorded.script";
    std::FILE* out = std::fopen(path.c_str(), "w");
    {
        ScriptFeed feed(testing::script_commands(testing::read_file(std::string(RAVELPIX_TEST_SCRIPTS) + "/paint_and_save.script")));
        const auto run = std::make_unique<Run>(RunSetup{nullptr, std::nullopt, nullptr, feed.reader(), true});
        Recorder recorder(out, path, 250);
        run->machine.input.watch(&recorder);
        EXPECT_EQ(run_on_script(*run, feed).kind, ScriptRunEnd::Kind::ended);
        recorder.finish(run->digest_line());
    }
    std::fclose(out);
    std::filesystem::current_path(previous);
    return testing::read_file(path);
}

// What a replay in a folder of its own makes of a recording: its status and what it said.
struct Replayed {
    int status;
    std::string said;
};
Replayed replay_in(const std::string& folder, const std::string& recording) {
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/r.script", std::ios::binary) << recording;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    ::testing::internal::CaptureStderr();
    const int status = run_script_file("r.script");
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::filesystem::current_path(previous);
    return {status, said};
}

TEST(ScriptRun, ARecordingSaysWhatMadeItAndIsHeldToWhatItsRunMade) {
    testing::TempFolder folder;
    const std::string recording = recording_of_paint_and_save(folder.root());
    EXPECT_EQ(recording.substr(0, recording.find('\n')), "recording 1 250");
    const std::string last = recording.substr(recording.rfind('\n', recording.size() - 2) + 1);
    const std::string canvas_sum = sha256_hex(std::string(image_size * image_size, '\0'));
    // The saved files' sum is that of what sha256sum says of them, in the order they were saved.
    const std::string saved = sha256_hex(sha256_hex(testing::read_file(folder.path("Cat.bas"))) + "  Cat.bas\n" +
                                         sha256_hex(testing::read_file(folder.path("Pic.bas"))) + "  Pic.bas\n");
    EXPECT_EQ(last.substr(0, 7), "digest ");
    EXPECT_NE(last.substr(7, 64), canvas_sum);
    EXPECT_EQ(last.substr(72, 64), saved);

    const Replayed exact = replay_in(folder.path("exact"), recording);
    EXPECT_EQ(exact.status, 0) << exact.said;
    EXPECT_EQ(testing::read_file(folder.path("exact/Pic.bas")), testing::read_file(folder.path("Pic.bas")));

    struct Case {
        const char* name;
        std::string from, to;
        const char* differs;
    };
    const Case cases[] = {
        {"a stroke moved", "move 120 90\n", "move 120 100\n", "the canvas and the saved files differ"},
        {"another name typed", "P i c enter", "P i g enter", "the saved files differ"},
        {"the canvas's sum changed", last.substr(7, 10), "0123456789", "the canvas differs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string edited = recording;
        ASSERT_NE(edited.find(c.from), std::string::npos);
        edited.replace(edited.find(c.from), c.from.size(), c.to);
        const Replayed replayed = replay_in(folder.path(c.name), edited);
        EXPECT_EQ(replayed.status, not_exact_status);
        const std::string lines = std::to_string(std::count(edited.begin(), edited.end(), '\n'));
        EXPECT_EQ(replayed.said, "ravelpix: r.script: line " + lines + ": did not replay exactly: " + c.differs +
                                     " from the recorded run's\n");
    }
}

TEST(ScriptRun, PaintAndSaveLeavesThePaintedScreenAndBothFiles) {
    testing::TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.root());
    // The process is already in the temporary folder, where the script's relative file names are
    // meant to land, so the scripts' own folder must be given as an absolute path.
    const int status = run_script_file(std::string(RAVELPIX_TEST_SCRIPTS) + "/paint_and_save.script");
    // The old folder is restored before the status is asserted, because a failed ASSERT returns at
    // once and would leave later tests in the temporary folder.
    std::filesystem::current_path(previous);
    ASSERT_EQ(status, 0);

    Framebuffer painted;
    testing::read_screenshot(folder.path("painted.png"), painted);
    struct Pixel {
        const char* what;
        // Screen coordinates: the canvas starts at (50,20), so the first row below lies on its
        // left edge.
        int screen_x, screen_y, colour;
    };
    const Pixel pixels[] = {
        {"the stroke's first stamp, clipped at the left edge", 50, 25, 15},
        {"the stroke's first stamp", 59, 39, 15},
        {"the stroke's last stamp", 110, 80, 15},
        {"between the stamps", 80, 60, 0},
        {"the ring", 165, 125, 1},
        {"the ring's filled inside", 155, 125, 1},
        {"outside the ring", 155, 140, 0},
        {"the canvas corner", 250, 220, 0},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(painted.at(p.screen_x, p.screen_y), p.colour) << p.what;
    EXPECT_EQ(testing::text_row(painted, 12).substr(47, 15), "File Name:  CAT");
    EXPECT_EQ(testing::text_row(painted, 5).substr(70, 8), "09:30:00");

    EXPECT_EQ(testing::read_png_text_row(folder.path("farewell.png"), 1), farewell_lines[0]);
    // Both files hold the same picture under their own comment lines.
    const std::string cat = testing::read_file(folder.path("Cat.bas"));
    const std::string pic = testing::read_file(folder.path("Pic.bas"));
    // The first line tells which dialogue wrote the file, and everything from its line end on must
    // be equal in both.
    EXPECT_EQ(cat.substr(0, cat.find("\r\n")), title_bar_header);
    EXPECT_EQ(pic.substr(0, pic.find("\r\n")), exit_header);
    EXPECT_EQ(cat.substr(cat.find("\r\n")), pic.substr(pic.find("\r\n")));
}

// The picture a recording says its run opened, if it says so.
std::optional<OpenedPicture> opened_by(const ScriptFeed& feed) {
    const auto& opened = feed.source().first_opened();
    return opened ? std::optional<OpenedPicture>(*opened) : std::nullopt;
}

// A run on a script, recorded into memory as the page records: its recording as it stands.
struct RecordedRun {
    explicit RecordedRun(const std::string& script)
        : feed(testing::script_commands(script)), out(open_memstream(&text, &size)),
          run(std::make_unique<ravelpix::Run>(RunSetup{nullptr, opened_by(feed), nullptr, feed.reader(), true})),
          recorder(out, "memory", 500) {
        if (run->session.opened) recorder.opened(*run->session.opened);
        run->machine.input.watch(&recorder);
    }
    ~RecordedRun() {
        std::fclose(out);
        std::free(text);
    }
    // The lines written so far and the ones the recorder still holds.
    std::string so_far() const { return std::string(text, size) + recorder.held_lines(); }

    ScriptFeed feed;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out;
    std::unique_ptr<ravelpix::Run> run;
    Recorder recorder;
};

// The screen a replay of a recording ends on, and how it ended.
std::pair<ScriptRunEnd::Kind, std::vector<std::uint8_t>> replayed_screen(const std::string& recording) {
    ScriptFeed feed(testing::script_commands(recording));
    const std::unique_ptr<ravelpix::Run> run = replay_run(feed, std::nullopt);
    const ScriptRunEnd::Kind end = run_on_script(*run, feed).kind;
    return {end, {run->framebuffer.data(), run->framebuffer.data() + screen_width * screen_height}};
}

// The page keeps and hands out a recording while its run goes on: what it wrote and what it
// still holds replay to the screen the run shows, between passes or inside a question with the
// keys taken there so far, and asking for it changes nothing of the recording that follows.
TEST(ScriptRun, ARecordingSoFarReplaysToWhereItsRunStandsAndGoesOnUnchanged) {
    testing::TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.root());
    const std::string script = testing::read_file(std::string(RAVELPIX_TEST_SCRIPTS) + "/paint_and_save.script");
    // Cut after every line: in strokes, at the title bar's questions, in the name, at the farewell.
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < script.size();) {
        const std::size_t end = script.find('\n', start) + 1;
        lines.push_back(script.substr(0, end));
        start = end;
    }
    for (const std::string& cut : lines) {
        RecordedRun recorded(cut);
        const ScriptRunEnd::Kind live = run_on_script(*recorded.run, recorded.feed).kind;
        const auto [end, screen] = replayed_screen(recorded.so_far());
        EXPECT_EQ(end, live) << cut;
        EXPECT_TRUE(std::equal(screen.begin(), screen.end(), recorded.run->framebuffer.data())) << cut;
    }
    // Asked for between passes: a recording with idle lines and an opened picture, and idle
    // seconds asked for at every pass, at the ends of their seconds too.
    const struct {
        std::string script;
        long every;
    } runs[] = {
        {testing::read_file(std::string(RAVELPIX_TEST_SCRIPTS) + "/recorded_session.script"), 1000},
        {"clock 10:00:00\nmove 100 100\ndown\npass 3\nidle 4 7\nup\npass 2\nidle 3 5\nmove 120 100\npass\n", 1},
    };
    for (const auto& r : runs) {
        std::string whole[2];
        for (const bool asked : {false, true}) {
            RecordedRun recorded(r.script);
            int compared = 0;
            const PassWatcher watcher{[&](const Framebuffer& shown, long passes) {
                                          if (!asked || passes % r.every != 0) return;
                                          const auto [end, screen] = replayed_screen(recorded.so_far());
                                          EXPECT_EQ(end, ScriptRunEnd::Kind::ran_out) << passes;
                                          EXPECT_TRUE(std::equal(screen.begin(), screen.end(), shown.data())) << passes;
                                          ++compared;
                                      },
                                      {}};
            run_on_script(*recorded.run, recorded.feed, watcher);
            recorded.recorder.finish(recorded.run->digest_line());
            std::fflush(recorded.out);
            whole[asked] = std::string(recorded.text, recorded.size);
            if (asked) {
                EXPECT_GT(compared, 5);
            }
        }
        EXPECT_EQ(whole[1], whole[0]);
    }
    std::filesystem::current_path(previous);
}

// A line the host told the prompt box in a pass is a notice line before that pass: a replay
// tells it there too, shown once the button is up, gone at the next press; its recording says
// it where the run took it.
TEST(ScriptRun, ANoticeToldMidRunShowsWhereItWasTakenAndIsRecordedThere) {
    const std::string told = "clock 10:00:00\nmove 100 100\npass 2\ndown\npass 2\nnotice \"First\\x0aSecond\"\npass 3\n";
    const auto prompt = [](const Framebuffer& framebuffer) {
        std::string rows;
        for (const int row : {prompt_question_row, prompt_name_row}) {
            const std::string text = testing::text_row(framebuffer, row).substr(prompt_column - 1);
            rows += text.substr(0, text.find('?')) + "|";
        }
        return rows;
    };
    const struct {
        std::string script;
        const char* shown;
        bool taken;
    } cases[] = {
        {told, "||", false}, // not within a stroke
        {told + "up\npass\n", "First|Second|", true},
        {told + "up\npass 5\ndown\npass\n", "||", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        RecordedRun recorded(c.script);
        run_on_script(*recorded.run, recorded.feed);
        EXPECT_EQ(prompt(recorded.run->framebuffer), c.shown);
        const std::string recording = recorded.so_far();
        EXPECT_EQ(recording.find("up left\nnotice \"First\\x0aSecond\"\npass") != std::string::npos, c.taken)
            << recording;
        const auto [end, screen] = replayed_screen(recording);
        EXPECT_TRUE(std::equal(screen.begin(), screen.end(), recorded.run->framebuffer.data()));
    }
}

TEST(ScriptRun, AWatchedRunSeesTheStartOfEveryPassAndEndsAsAnUnwatchedOne) {
    const struct {
        const char* name;
        std::string script;
        ScriptRunEnd::Kind end;
    } cases[] = {
        {"to the farewell", testing::read_file(std::string(RAVELPIX_TEST_SCRIPTS) + "/all_tools.script"),
         ScriptRunEnd::Kind::ended},
        {"ran out at a question", testing::read_file(std::string(RAVELPIX_TEST_SCRIPTS) + "/ends_early.script"),
         ScriptRunEnd::Kind::ran_out},
        {"ran out before a pass, idle seconds", "clock 10:00:00\nmove 100 100\ndown\npass 7\nidle 3 5\nup\npass 2\n",
         ScriptRunEnd::Kind::ran_out},
        {"a shot that fails", "pass 4\nshot no-such-folder/shot.png\npass 3\n", ScriptRunEnd::Kind::shot_failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptFeed plain_feed(testing::script_commands(c.script));
        const auto plain = std::make_unique<ravelpix::Run>(RunSetup{nullptr, std::nullopt, nullptr, plain_feed.reader()});
        EXPECT_EQ(run_on_script(*plain, plain_feed).kind, c.end);
        const long passes = plain->program.passes_run();

        std::vector<long> seen;
        std::vector<long> ends;
        ScriptFeed feed(testing::script_commands(c.script));
        const auto watched = std::make_unique<ravelpix::Run>(RunSetup{nullptr, std::nullopt, nullptr, feed.reader()});
        const PassWatcher watcher{[&](const Framebuffer& shown, long done) {
                                      EXPECT_EQ(&shown, &watched->framebuffer);
                                      EXPECT_EQ(done, watched->program.passes_run());
                                      seen.push_back(done);
                                  },
                                  [&](const Framebuffer&, long done) { ends.push_back(done); }};
        EXPECT_EQ(run_on_script(*watched, feed, watcher).kind, c.end);
        EXPECT_EQ(watched->program.passes_run(), passes);
        EXPECT_TRUE(std::equal(plain->framebuffer.data(), plain->framebuffer.data() + screen_width * screen_height,
                               watched->framebuffer.data()));
        ASSERT_FALSE(seen.empty());
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], static_cast<long>(i));
        EXPECT_GE(seen.back(), passes - 1);
        EXPECT_EQ(ends, std::vector<long>{passes});
    }
}

} // namespace
} // namespace ravelpix

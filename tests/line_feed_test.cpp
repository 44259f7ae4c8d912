/*
 * Drives ScriptSource with lines put into a LineQueue and checks the commands, waits and errors
 * that come out. Lines go in at one end through put, and end or fail closes the queue; the source
 * turns them into commands on demand. Its waiting and error results tell apart the three reasons
 * for getting no command: no line yet, a proper end, or a failure. The last test plays one script
 * twice, once whole and once fed from a second thread, and compares the two runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "host/script_host.hpp"
#include "script/line_feed.hpp"
#include "script/script_reader.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

std::vector<TextLine> lines_of(const std::string& text) {
    std::vector<TextLine> lines;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);)
        lines.push_back(TextLine{++number, line, false});
    return lines;
}

TEST(LineFeed, ARecordingIsReadAsItsLinesComeAndWaitedForBetween) {
    LineQueue queue;
    ScriptSource source(queue);
    // No command comes from an empty queue, but as it has not been ended the source is still
    // waiting, not finished.
    EXPECT_FALSE(source.next());
    EXPECT_TRUE(source.waiting());
    const std::vector<TextLine> lines = lines_of("recording 1 250\n# a comment\npass 3\nmove 4 5\n");
    queue.put(lines[0]);
    queue.put(lines[1]);
    EXPECT_TRUE(source.lines_waiting());
    const ScriptCommand* first = source.peek();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, ScriptCommand::Kind::recording);
    // peek left the command in place, so next hands out the same one.
    EXPECT_EQ(source.next()->kind, ScriptCommand::Kind::recording);
    EXPECT_FALSE(source.next()); // the comment is no command
    EXPECT_TRUE(source.waiting());
    queue.put(lines[2]);
    queue.put(lines[3]);
    EXPECT_EQ(source.next()->kind, ScriptCommand::Kind::pass);
    EXPECT_EQ(source.next()->kind, ScriptCommand::Kind::move);
    queue.end();
    EXPECT_FALSE(source.next());
    EXPECT_FALSE(source.waiting());
    EXPECT_FALSE(source.error());
}

TEST(LineFeed, LinesThatAreNoRecordingEndItNamingTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"pass 3\n", "line 1: this is no recording: its first line is not 'recording FORMAT PASS_RATE'"},
        {"# a recording\nrecording 1 500\n", "line 1: this is no recording"},
        {"recording 1 500\npass\nrecording 1 500\n", "line 3: 'recording' stands only on a recording's first line"},
        {"recording 1 500\npass\nmove 700 1\n", "line 3: X must be a whole number from 0 to 639, not '700'"},
    };
    for (const Case& c : cases) {
        LineQueue queue;
        // The queue is never ended here, so it is the error alone that stops the source from
        // waiting.
        for (const TextLine& line : lines_of(c.text))
            queue.put(line);
        ScriptSource source(queue);
        while (source.next()) {
        }
        EXPECT_FALSE(source.waiting()) << c.text;
        ASSERT_TRUE(source.error()) << c.text;
        // Only as much of the message is compared as the case gives, which lets a case name just
        // its beginning.
        EXPECT_EQ(describe(*source.error()).substr(0, std::string(c.error).size()), c.error) << c.text;
    }
    // Why the lines stopped coming, when the one who fetches them says so.
    LineQueue queue;
    queue.put(TextLine{1, "recording 1 500", false});
    // The line put before the failure is still delivered; the error shows only after it.
    queue.fail("line 2: a message of the session holds more than one line");
    ScriptSource source(queue);
    EXPECT_TRUE(source.next());
    EXPECT_FALSE(source.next());
    ASSERT_TRUE(source.error());
    EXPECT_EQ(describe(*source.error()), "line 2: a message of the session holds more than one line");
}

// Whoever fetches the lines, and however they come, the run is the script's own.
TEST(LineFeed, ARunOnLinesThatComeFromAnotherThreadIsTheRunOnTheWholeScript) {
    const std::string script = "recording 1 500\n" +
                               testing::read_file(std::string(RAVELPIX_TEST_SCRIPTS) + "/all_tools.script");
    ScriptFeed whole(testing::script_commands(script));
    const auto plain = std::make_unique<ravelpix::Run>(RunSetup{nullptr, std::nullopt, nullptr, whole.reader()});
    ASSERT_EQ(run_on_script(*plain, whole).kind, ScriptRunEnd::Kind::ended);

    LineQueue queue;
    const std::vector<TextLine> lines = lines_of(script);
    // The yield after each line lets the run overtake the fetcher, so that it meets an empty queue
    // in the middle of the script.
    std::thread fetcher([&] {
        for (const TextLine& line : lines) {
            queue.put(line);
            std::this_thread::yield();
        }
        queue.end();
    });
    ScriptFeed fed{ScriptSource(queue)};
    const auto run = std::make_unique<ravelpix::Run>(RunSetup{nullptr, std::nullopt, nullptr, fed.reader()});
    const ScriptRunEnd end = run_on_script(*run, fed);
    // The thread uses the queue and the lines by reference and must be joined before they go out
    // of scope.
    fetcher.join();
    EXPECT_EQ(end.kind, ScriptRunEnd::Kind::ended) << end.message;
    EXPECT_EQ(run->program.passes_run(), plain->program.passes_run());
    EXPECT_TRUE(std::equal(plain->framebuffer.data(), plain->framebuffer.data() + screen_width * screen_height,
                           run->framebuffer.data()));
}

} // namespace
} // namespace ravelpix

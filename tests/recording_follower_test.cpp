/*
 * Checks how a growing recording file becomes a stream of numbered messages, and how a stream that
 * broke off is taken up again. Recording plays the writer and taken plays the sender, which asks
 * for the next message and then confirms it. Until sent is called, the follower offers the same
 * line again. An id is the line's number, and for an idle line also the seconds handed out so far.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "share/recording_follower.hpp"
#include "temp_folder.hpp"

namespace ravelpix {
namespace {

// A recording written as the recorder writes one: appended to, its idle line rewritten in place.
class Recording {
  public:
    explicit Recording(const std::string& path) : m_out(path, std::ios::binary) {}
    void add(const std::string& text) { m_out << text << std::flush; }
    // The new text must be as long as the old, which is why the idle lines are padded with spaces.
    // The position goes back to the end afterwards, so that the next add appends.
    void rewrite(std::streamoff at, const std::string& text) {
        m_out.seekp(at);
        m_out << text << std::flush;
        m_out.seekp(0, std::ios::end);
    }

  private:
    std::ofstream m_out;
};

// Takes one message and confirms it, giving its id and text, or "-" when nothing is ready.
std::string taken(RecordingFollower& follower) {
    const std::optional<RecordingMessage> message = follower.next();
    if (!message) return "-";
    follower.sent();
    return message->id + " " + message->text;
}

TEST(RecordingFollower, HandsOutEachWholeLineOnceInOrder) {
    testing::TempFolder folder;
    Recording recording(folder.path("r.script"));
    RecordingFollower follower(folder.path("r.script"));
    EXPECT_EQ(taken(follower), "-");
    recording.add("recording 1 500\npass 3\nmo");
    EXPECT_EQ(taken(follower), "1 recording 1 500");
    EXPECT_EQ(taken(follower), "2 pass 3");
    EXPECT_EQ(taken(follower), "-"); // a line without its end is still being written
    recording.add("ve 1 2\n\n");
    EXPECT_EQ(taken(follower), "3 move 1 2");
    EXPECT_EQ(taken(follower), "4 ");
    // One not sent is handed out again.
    recording.add("key a\n");
    ASSERT_TRUE(follower.next());
    EXPECT_EQ(taken(follower), "5 key a");
    EXPECT_EQ(taken(follower), "-");
}

TEST(RecordingFollower, SendsWhatAnIdleLineGainsInPlaceAsIdleLinesOfTheSecondsAdded) {
    testing::TempFolder folder;
    Recording recording(folder.path("r.script"));
    RecordingFollower follower(folder.path("r.script"));
    recording.add("pass\nidle 2      500\n");
    EXPECT_EQ(taken(follower), "1 pass");
    EXPECT_EQ(taken(follower), "2/2 idle 2 500");
    EXPECT_EQ(taken(follower), "-");
    // The line starts at byte 5, after "pass" and its newline. Two of the three seconds were sent
    // already, so the message carries one.
    recording.rewrite(5, "idle 3      500\n");
    EXPECT_EQ(taken(follower), "2/3 idle 1 500");
    recording.rewrite(5, "idle 7      500\n");
    recording.add("clock 10:00:00\n"); // the idle line is done: what it gained last goes first
    EXPECT_EQ(taken(follower), "2/7 idle 4 500");
    EXPECT_EQ(taken(follower), "3 clock 10:00:00");
    recording.add("idle 4 250\npass\n"); // one written whole at once
    EXPECT_EQ(taken(follower), "4/4 idle 4 250");
    EXPECT_EQ(taken(follower), "5 pass");
}

TEST(RecordingFollower, ResumesAfterTheStreamsLastMessage) {
    testing::TempFolder folder;
    Recording recording(folder.path("r.script"));
    recording.add("recording 1 500\npass\nidle 9      500\n");
    struct Case {
        const char* last_id;
        const char* next; // "!": the id is none of this file's
    };
    const Case cases[] = {
        {"", "1 recording 1 500"}, {"1", "2 pass"},       {"2", "3/9 idle 9 500"}, {"3/4", "3/9 idle 5 500"},
        {"3/9", "-"},              {"4", "!"},            {"3/x", "!"},            {"x", "!"},
        {"0", "!"},
    };
    for (const Case& c : cases) {
        RecordingFollower follower(folder.path("r.script"));
        // A new follower has only the id to go by: "3/4" on an idle line of 9 leaves 5 seconds to
        // send.
        const bool resumed = follower.resume_after(c.last_id);
        EXPECT_EQ(resumed ? taken(follower) : "!", c.next) << c.last_id;
    }
}

} // namespace
} // namespace ravelpix

// The one pacing rule of the window and the page, on a clock of the test's own: how many
// passes are due, which second each shows, what a stall costs, and when a host may sleep.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "host/pass_pacing.hpp"
#include "mainloop/run.hpp"
#include "platform/random.hpp"
#include "script/recorder.hpp"
#include "script/run_digest.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

constexpr long ms = 1000000;

WallTime later(WallTime time, std::int64_t ns) {
    const std::int64_t total = time.nanosecond + ns;
    return {time.second + total / nanoseconds_per_second, static_cast<long>(total % nanoseconds_per_second)};
}

TEST(PassPacing, EachPassShowsTheSecondItFellDueIn) {
    struct Case {
        WallTime now;
        long before, now_passes; // due in the second before now's, and in now's
        const char* what;
    };
    // 500 a second: pass i of a second is due at 2i ms into it.
    const Case cases[] = {
        {{100, 300 * ms}, 0, 1, "the first pass is due at once"},
        {{100, 301 * ms}, 0, 0, "the next only 2 ms after it"},
        {{100, 302 * ms}, 0, 1, "due"},
        {{100, 309 * ms}, 0, 3, "304, 306 and 308 ms"},
        {{101, 1 * ms}, 345, 1, "the rest of second 100 shows 100; 101's first pass is due at its start"},
        {{101, 999 * ms}, 0, 499, "the rest of 101: every second has 500"},
        {{102, 0}, 0, 1, "102's first"},
        {{104, 250 * ms}, 500, 126, "a stall: the rest of 102 is lost; 103 and 104 up to 250 ms are not"},
        {{104, 250 * ms}, 0, 0, "nothing twice"},
        {{103, 0}, 0, 1, "the clock set back: passes go on from there"},
        {{103, 2 * ms}, 0, 1, "at the rate"},
    };
    PassPacing pacing(500, cases[0].now);
    for (const Case& c : cases) {
        const DuePasses due = pacing.take_due(c.now);
        EXPECT_EQ(due.runs[0].second, c.now.second - 1) << c.what;
        EXPECT_EQ(due.runs[1].second, c.now.second) << c.what;
        EXPECT_EQ(due.runs[0].passes, c.before) << c.what;
        EXPECT_EQ(due.runs[1].passes, c.now_passes) << c.what;
    }
    EXPECT_EQ(nanoseconds_between(cases[10].now, pacing.next_due()), 2 * ms);
}

TEST(PassPacing, UnpacedEveryLookHasOnePass) {
    PassPacing pacing(0, {5, 0});
    for (const WallTime now : {WallTime{5, 0}, WallTime{5, 0}, WallTime{9, 3}}) {
        const DuePasses due = pacing.take_due(now);
        EXPECT_EQ(due.total(), 1);
        EXPECT_EQ(due.runs[1].second, now.second);
        EXPECT_LE(nanoseconds_between(now, pacing.next_due()), 0) << "due at once";
    }
}

// However the looks fall (a busy host every few ms, a sleeping one a second late), every
// second of the clock gets its whole count of passes, at any rate.
TEST(PassPacing, EverySecondHasItsWholeCountHoweverTheLooksFall) {
    for (const int rate : {500, 7, 3, 1, 1000000}) {
        Random random;
        WallTime now{1000, 123456789};
        PassPacing pacing(rate, now);
        std::map<std::int64_t, long> shown;
        while (now.second < 1600) {
            for (const DuePasses::Run& part : pacing.take_due(now).runs)
                shown[part.second] += part.passes;
            const bool long_sleep = random.random_unit() < 0.3f;
            now = later(now, static_cast<std::int64_t>(random.random_unit() * (long_sleep ? 1.0e9f : 5.0e6f)));
        }
        for (const auto& [second, passes] : shown) {
            if (second <= 1000 || second >= now.second - 1) continue; // begun or not ended
            ASSERT_EQ(passes, rate) << "second " << second << " at " << rate;
        }
    }
}

// A host on the test's clock that paces as the window and the page do: it runs the passes
// due, each run with its second on the clock, then sleeps till the next pass, or while the
// passes to come would change nothing but the clock, till the clock's next second; it wakes
// as late as it is told.
struct PacedHost {
    PacedHost(Run& stepped, WallTime start) : run(stepped), pacing(500, start), now(start) {
        run.machine.input.set_clock(static_cast<int>(start.second % 86400));
        run.program.run(0);
    }
    // Runs what is due; true when the host would now sleep till the clock's next second.
    bool run_due() {
        for (const DuePasses::Run& part : pacing.take_due(now).runs)
            if (part.passes > 0) {
                run.machine.input.set_clock(static_cast<int>(part.second % 86400));
                run.program.run(part.passes);
            }
        return passes_idle(run.program, run.machine.input);
    }
    void sleep(bool idle, std::int64_t late_ns) {
        now = later(idle ? WallTime{now.second + 1, 1 * ms} : pacing.next_due(), late_ns);
    }

    Run& run;
    PassPacing pacing;
    WallTime now;
};

std::vector<std::string> lines_of(std::FILE* file) {
    std::rewind(file);
    std::vector<std::string> lines;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file))
        lines.emplace_back(buffer);
    return lines;
}

// Ten idle minutes, woken up to a third of a second late at every second, are one idle line
// in the recording: every second has the same passes, however they fell.
TEST(PassPacing, IdleMinutesAreOneIdleLineOfTheRecording) {
    std::FILE* file = std::tmpfile();
    ASSERT_TRUE(file);
    {
        Recorder recorder(file, "idle.script", 500);
        const auto run = std::make_unique<ravelpix::Run>(RunSetup{});
        run->machine.input.watch(&recorder);
        Random random;
        PacedHost host(*run, {1700000000, 654 * ms});
        while (host.now.second < 1700000600)
            host.sleep(host.run_due(), static_cast<std::int64_t>(random.random_unit() * 3.3e8f));
        recorder.finish(RunDigest().line(read_canvas(run->framebuffer)));
        ASSERT_FALSE(recorder.error());
    }
    const std::vector<std::string> lines = lines_of(file);
    std::fclose(file);
    std::string idle_lines;
    for (const std::string& line : lines)
        if (line.starts_with("idle")) idle_lines += line;
    EXPECT_EQ(idle_lines, "idle 598    500\n");
    EXPECT_LE(lines.size(), 8u) << "a recording line or two at each end";
}

// A pass that takes a dropped picture draws it; its name reaches the status panel in the
// pass after. A host sleeps only once a pass has drawn nothing, so the name is on the screen
// when it sleeps, not a second later.
TEST(PassPacing, AHostSleepsOnlyAfterAPassThatDrewNothing) {
    const Picture picture = testing::sixteen_colours();
    const PictureReader read_cat = [&](const std::string&) { return OpenedPicture{picture, "CAT", {}}; };
    const auto run = std::make_unique<ravelpix::Run>(RunSetup{nullptr, std::nullopt, nullptr, read_cat});
    PacedHost host(*run, {500, 0});
    while (!host.run_due())
        host.sleep(false, 0);
    EXPECT_EQ(testing::text_row(run->framebuffer, 12).substr(47, 13), "File Name:  X");
    host.sleep(true, 0);
    run->machine.input.post_drop("cat.bas");
    long passes = 0;
    for (bool idle = false; !idle; ++passes) {
        idle = host.run_due();
        host.sleep(idle, 0);
    }
    EXPECT_EQ(testing::text_row(run->framebuffer, 12).substr(47, 15), "File Name:  CAT") << "when the host sleeps";
    EXPECT_EQ(read_canvas(run->framebuffer), picture);
    EXPECT_GT(passes, 1) << "the pass that took the picture drew, so the host looked again";
}

} // namespace
} // namespace ravelpix

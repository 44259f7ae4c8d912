#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "platform/keyboard.hpp"
#include "platform/random.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

TEST(Random, FollowsTheFixedSequenceFromItsStartingSeed) {
    Random random;
    const std::uint32_t seeds[] = {testing::seed_after_one_draw, 8949370, 9722709, 4858052, 5065847};
    for (const std::uint32_t seed : seeds) {
        EXPECT_FLOAT_EQ(random.random_unit(), static_cast<float>(seed) / 16777216.0f);
        EXPECT_EQ(random.seed(), seed);
    }
}

TEST(Clock, FormatsTwoDigitsEach) {
    EXPECT_EQ(format_clock(0), "00:00:00");
    EXPECT_EQ(format_clock(12 * 3600 + 34 * 60 + 56), "12:34:56");
    EXPECT_EQ(format_clock(86399), "23:59:59");
}

TEST(Keyboard, PollGivesCharactersExtendedKeysAndTheCloseRequest) {
    Framebuffer framebuffer;
    ScriptHost host(parse_script("key a esc up f12\nclose\n"), framebuffer);
    host.finish();
    Keyboard keyboard(host);
    struct Expected {
        Key::Kind kind;
        char character;
        std::uint8_t scan_code;
    };
    const Expected expected[] = {{Key::Kind::character, 'a', 0}, {Key::Kind::character, 27, 0},
                                 {Key::Kind::extended, 0, 0x48}, {Key::Kind::extended, 0, 0x86},
                                 {Key::Kind::close, 0, 0},       {Key::Kind::none, 0, 0}};
    for (const Expected& e : expected) {
        const Key key = keyboard.poll_key();
        EXPECT_EQ(key.kind, e.kind);
        EXPECT_EQ(key.character, e.character);
        EXPECT_EQ(key.scan_code, e.scan_code);
    }
}

} // namespace
} // namespace ravelpix

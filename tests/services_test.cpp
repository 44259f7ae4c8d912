#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "platform/keyboard.hpp"
#include "platform/random.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

TEST(Random, FollowsTheFixedSequenceFromItsStartingSeed) {
    Random random;
    const std::uint32_t seeds[] = {11837123, 8949370, 9722709, 4858052, 5065847};
    for (const std::uint32_t seed : seeds) {
        EXPECT_FLOAT_EQ(random.random_unit(), static_cast<float>(seed) / 16777216.0f);
        EXPECT_EQ(random.seed(), seed);
    }
}

TEST(Random, StaysInTheUnitInterval) {
    Random random;
    for (int i = 0; i < 100000; ++i) {
        const float r = random.random_unit();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(Clock, FormatsTwoDigitsEach) {
    EXPECT_EQ(format_clock(0), "00:00:00");
    EXPECT_EQ(format_clock(12 * 3600 + 34 * 60 + 56), "12:34:56");
    EXPECT_EQ(format_clock(86399), "23:59:59");
}

TEST(Keyboard, PollGivesCharactersExtendedKeysAndCloseAsEscape) {
    Framebuffer framebuffer;
    ScriptHost host(parse_script("key a esc up f12\nclose\n"), framebuffer);
    host.finish();
    Keyboard keyboard(host);
    EXPECT_EQ(keyboard.poll_key(), "a");
    EXPECT_EQ(keyboard.poll_key(), "\x1b");
    EXPECT_EQ(keyboard.poll_key(), std::string("\0\x48", 2));
    EXPECT_EQ(keyboard.poll_key(), std::string("\0\x86", 2));
    EXPECT_EQ(keyboard.poll_key(), "\x1b");
    EXPECT_EQ(keyboard.poll_key(), "");
}

} // namespace
} // namespace ravelpix

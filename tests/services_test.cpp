#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "platform/input.hpp"
#include "script/script_feed.hpp"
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

TEST(Input, AScriptsKeysArriveInOrderAsCharactersExtendedKeysAndTheCloseRequest) {
    Framebuffer framebuffer;
    Input input;
    ScriptFeed(testing::script_commands("key a esc up f12\nclose\n")).finish(input, framebuffer);
    const Key expected[] = {character_key('a'), character_key(27), extended_key(0x48), extended_key(0x86),
                            close_request};
    for (const Key& key : expected)
        EXPECT_EQ(input.take_key(false), key);
    EXPECT_EQ(input.take_key(false), std::nullopt);
}

} // namespace
} // namespace ravelpix

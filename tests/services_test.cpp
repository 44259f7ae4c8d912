#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "platform/input.hpp"
#include "script/script_feed.hpp"
#include "platform/random.hpp"
#include "platform/sha256.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

TEST(Random, FollowsTheFixedSequenceFromItsStartingSeed) {
    Random random;
    const std::uint32_t seeds[] = {testing::seed_after_one_draw, 8949370, 9722709, 4858052, 5065847};
    for (const std::uint32_t seed : seeds) {
        // The unit value is the new seed over 2^24, so 8949370 gives about 0.533.
        EXPECT_FLOAT_EQ(random.random_unit(), static_cast<float>(seed) / 16777216.0f);
        EXPECT_EQ(random.seed(), seed);
    }
}

// The published test vectors, fed whole and in pieces that straddle the 64-byte blocks.
TEST(Sha256, GivesThePublishedSums) {
    const struct {
        std::string text;
        const char* sum;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sha256_hex(c.text), c.sum);
        Sha256 pieces;
        for (std::size_t i = 0; i < c.text.size(); i += 37)
            pieces.update(std::string_view(c.text).substr(i, 37));
        EXPECT_EQ(pieces.hex(), c.sum);
        EXPECT_EQ(pieces.hex(), sha256_hex("")) << "the sum starts again";
    }
}

TEST(Clock, FormatsTwoDigitsEach) {
    EXPECT_EQ(format_clock(0), "00:00:00");
    EXPECT_EQ(format_clock(12 * 3600 + 34 * 60 + 56), "12:34:56");
    // The last second of a day: 86399 = 23 * 3600 + 59 * 60 + 59.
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

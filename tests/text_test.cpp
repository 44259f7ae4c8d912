/*
 * Tests the conversion between Latin-1 and UTF-8 in both directions, then the places that depend
 * on it: script text is read as UTF-8 into Latin-1 key codes, and a typed name held in Latin-1
 * names its saved file in UTF-8.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "script/script.hpp"
#include "platform/latin1.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

TEST(Latin1, EveryCharacterGoesToUtf8AndBack) {
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    const std::string utf8 = utf8_from_latin1(all);
    EXPECT_EQ(utf8.size(), 127u + 2 * 128u);
    EXPECT_EQ(latin1_from_utf8(utf8), all);
    EXPECT_EQ(utf8_from_latin1("caf\xe9"), "caf\xc3\xa9");
}

TEST(Latin1, TextThatIsNoLatin1IsRefused) {
    // The first is a whole character above 0xFF. The others are malformed: cut short, wrongly
    // continued, a lone byte, or overlong, as c1 81 spells A (0x41) in two bytes.
    for (const char* text : {"\xe6\x97\xa5", "\xc3", "\xc3(", "\xc1\x81", "\xe9", "\xff"})
        EXPECT_EQ(latin1_from_utf8(text), std::nullopt) << text;
}

TEST(Latin1, ScriptsAreUtf8) {
    const auto commands = testing::script_commands("type caf\xc3\xa9\nkey \xc3\xa9\n");
    ASSERT_EQ(commands.size(), 2u);
    ASSERT_EQ(commands[0].keys.size(), 4u);
    EXPECT_EQ(commands[0].keys[3].code, 0xE9);
    EXPECT_EQ(commands[1].keys[0].code, 0xE9);
    const auto refused = parse_script("pass\ntype \xe6\x97\xa5\n");
    ASSERT_TRUE(std::holds_alternative<ScriptError>(refused)) << "a character outside Latin-1 is a bad script";
    EXPECT_EQ(std::get<ScriptError>(refused).line, 2);
}

TEST(Latin1, ATypedNameIsSavedUnderItsUtf8Form) {
    testing::TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.root());
    testing::ProgramRun program("key esc\npass\ntype y\nkey enter\ntype caf\xc3\xa9\nkey enter\nkey space\n");
    const bool ended = program.run();
    // Set back before the assertions, since a failed ASSERT leaves the test at once.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.state.typed_name, "caf\xe9") << "Latin-1 on the screen";
    EXPECT_TRUE(std::filesystem::exists(folder.path("caf\xc3\xa9.bas")));
    EXPECT_EQ(folder.entries(), 1u);
}

} // namespace
} // namespace ravelpix

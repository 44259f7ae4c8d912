// A run through every tool, the rainbow, a size entry and both saves, held against the
// screens and files that the program gave when this test was written. Any change to what a
// run shows or saves, however small, fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::ProgramRun;
using testing::read_file;
using testing::TempFolder;

std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::uint64_t screen_hash(const std::string& path) {
    Framebuffer framebuffer;
    testing::read_screenshot(path, framebuffer);
    return fnv1a(framebuffer.data(), screen_width * screen_height);
}

std::uint64_t file_hash(const std::string& path) {
    const std::string bytes = read_file(path);
    return fnv1a(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(Golden, AllToolsRunShowsAndSavesExactlyAsBefore) {
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.root());
    ProgramRun program(read_file(std::string(RAVELPIX_TEST_SCRIPTS) + "/all_tools.script"));
    const bool ended = program.run();
    std::filesystem::current_path(previous);
    ASSERT_TRUE(ended);

    struct Expected {
        const char* file;
        bool screen;
        std::uint64_t hash;
    };
    const Expected expected[] = {
        {"s1.png", true, 0x9bd61adbc9356d5eull},
        {"s2.png", true, 0x263558d4daa6cd79ull},
        {"s3.png", true, 0x79f782a074360c85ull},
        {"Golden.bas", false, 0x07cb2f3ad1b8efdbull},
        {"GoldenExit.bas", false, 0x5f9aeeca7db9e6f5ull},
    };
    for (const Expected& e : expected) {
        const std::string path = folder.path(e.file);
        ASSERT_TRUE(std::filesystem::exists(path)) << e.file;
        const std::uint64_t got = e.screen ? screen_hash(path) : file_hash(path);
        EXPECT_EQ(got, e.hash) << e.file << " hash 0x" << std::hex << got;
    }
}

} // namespace
} // namespace ravelpix

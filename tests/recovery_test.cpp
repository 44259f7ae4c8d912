#include <gtest/gtest.h>

#include <filesystem>

#include "formats/image_program_reader.hpp"
#include "keep/recovery.hpp"
#include "screen/chrome.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::read_file;
using testing::TempFolder;
using namespace std::chrono_literals;

Picture read_back(const std::string& path) {
    const auto result = read_image_program(read_file(path));
    EXPECT_TRUE(std::holds_alternative<Picture>(result)) << path;
    return std::holds_alternative<Picture>(result) ? std::get<Picture>(result) : Picture{};
}

TEST(Recovery, TheFolderFollowsTheStateHome) {
    EXPECT_EQ(recovery_folder("/s", "/home/u"), "/s/ravelpix");
    EXPECT_EQ(recovery_folder(nullptr, "/home/u"), "/home/u/.local/state/ravelpix");
    EXPECT_EQ(recovery_folder("relative", "/home/u"), "/home/u/.local/state/ravelpix") << "a relative path is ignored";
    EXPECT_EQ(recovery_folder("", "/home/u"), "/home/u/.local/state/ravelpix");
    EXPECT_EQ(recovery_folder(nullptr, nullptr), "");
}

TEST(Recovery, TheCopyFollowsTheCanvasWithinTheCheckIntervalAndGoesAtTheEnd) {
    static_assert(RecoveryCopy::check_interval < RecoveryCopy::max_lag);
    TempFolder folder;
    const std::string state_folder = folder.path("state/ravelpix");
    const std::string path = state_folder + "/recovery-1.bas";
    testing::ProgramRun program("");
    program.run();
    RecoveryCopy copy(state_folder, path, Picture{});
    const auto start = RecoveryCopy::Clock::time_point{} + 100s;

    copy.keep(program.framebuffer, start);
    EXPECT_FALSE(std::filesystem::exists(path)) << "an untouched canvas needs no copy";
    program.machine.display.fill_box(10, 10, 20, 20, 4);
    copy.keep(program.framebuffer, start + RecoveryCopy::check_interval / 2);
    EXPECT_FALSE(std::filesystem::exists(path)) << "not yet: a check now and then is enough";
    copy.keep(program.framebuffer, start + RecoveryCopy::check_interval);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(read_back(path), read_canvas(program.framebuffer));
    EXPECT_EQ(read_back(path).at(15, 15), 4);

    program.machine.display.set_pixel(0, 0, 9);
    copy.write_now(program.framebuffer);
    EXPECT_EQ(read_back(path).at(0, 0), 9) << "at once when asked";

    copy.discard();
    EXPECT_FALSE(std::filesystem::exists(path));
    program.machine.display.set_pixel(1, 1, 9);
    copy.write_now(program.framebuffer);
    copy.keep(program.framebuffer, start + 60s);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing after the end";
}

TEST(Recovery, EarlierFilesAreListedWithHowToOpenThem) {
    TempFolder folder;
    testing::write_file(folder.path("recovery-2.bas"), "x");
    testing::write_file(folder.path("recovery-1.bas"), "x");
    testing::write_file(folder.path("other.bas"), "x");
    const std::vector<std::string> files = recovery_files_in(folder.root().string());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], folder.path("recovery-1.bas"));
    const std::string notice = recovery_notice(files);
    EXPECT_NE(notice.find(folder.path("recovery-2.bas")), std::string::npos);
    EXPECT_NE(notice.find("ravelpix-convert FILE.bas FILE.png"), std::string::npos);
    EXPECT_NE(notice.find("ravelpix FILE.bas"), std::string::npos);
    EXPECT_EQ(recovery_notice({}), "");
    EXPECT_TRUE(recovery_files_in(folder.path("missing")).empty());
}

TEST(Recovery, TheExitOfferEndsTheCopyAndAClosedOfferKeepsIt) {
    struct Case {
        const char* script;
        RunEnd end;
        bool kept;
    };
    const Case cases[] = {
        {"move 100 100\ndown\npass\nup\npass\nkey esc\npass\ntype n\nkey enter\nkey space\n", RunEnd::finished, false},
        {"move 100 100\ndown\npass\nup\npass\nkey esc\npass\nclose\n", RunEnd::abandoned, true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.path("recovery-1.bas");
        testing::ProgramRun program(c.script);
        RecoveryCopy copy(folder.root().string(), path, Picture{});
        program.session.recovery = &copy;
        ASSERT_TRUE(program.run()) << c.script;
        EXPECT_EQ(program.run_->program.run(0).kind,
                  c.end == RunEnd::finished ? Outcome::Kind::finished : Outcome::Kind::abandoned)
            << c.script;
        copy.write_now(program.framebuffer);
        EXPECT_EQ(std::filesystem::exists(path), c.kept) << c.script;
    }
}

} // namespace
} // namespace ravelpix

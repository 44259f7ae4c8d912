#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "fake_file_calls.hpp"
#include "platform/output_file.hpp"
#include "temp_folder.hpp"

namespace ravelpix {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::WatchedFileCalls;
using testing::write_file;

TEST(OutputFile, WritesLinesWithCrLfAndReplacesAnOlderFileWhole) {
    TempFolder folder;
    const std::string path = folder.path("pic.bas");
    write_file(path, std::string(1000, 'x'));
    OutputFile file;
    ASSERT_FALSE(file.open_output(path));
    file.write_line("first\r\nsecond");
    file.write_line("");
    EXPECT_EQ(read_file(path), std::string(1000, 'x')) << "the older file stays until the new one is whole";
    ASSERT_FALSE(file.close_file());
    EXPECT_EQ(read_file(path), "first\r\nsecond\r\n\r\n");
    EXPECT_EQ(folder.entries(), 1u);
}

TEST(OutputFile, ReportsFailuresInTheUsersWordsAndLeavesNothingBehind) {
    TempFolder folder;
    write_file(folder.path("plain.txt"), "a file, not a folder");
    std::filesystem::create_directory(folder.path("taken.bas"));
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {folder.path("missing/pic.bas"), "Path not found"},
        {folder.path("plain.txt/pic.bas"), "Path not found"},
        {folder.path("taken.bas"), "Path/File access error"},
        {folder.path(std::string(300, 'n') + ".bas"), "Bad file name"},
        {"", "Bad file name"},
    };
    for (const Case& c : cases) {
        OutputFile file;
        std::optional<FileError> error = file.open_output(c.path);
        if (!error) {
            file.write_line("DATA 0");
            error = file.close_file();
        }
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(error->message, c.message) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.path("taken.bas")));
    EXPECT_EQ(read_file(folder.path("plain.txt")), "a file, not a folder");
    EXPECT_EQ(folder.entries(), 2u);
}

TEST(OutputFile, AWriteThatFailsPartWayKeepsTheOlderFileIntact) {
    TempFolder folder;
    const std::string path = folder.path("cat.bas");
    const std::string older = "older picture\r\n";
    write_file(path, older);
    for (const std::size_t fault_at : {std::size_t{0}, std::size_t{5000}, std::size_t{70000}}) {
        WatchedFileCalls calls;
        calls.fail_write_after = fault_at;
        OutputFile file(calls);
        ASSERT_FALSE(file.open_output(path));
        for (int i = 0; i < 2000; ++i)
            file.write_line(std::string(65, 'F'));
        const std::optional<FileError> error = file.close_file();
        ASSERT_TRUE(error) << fault_at;
        EXPECT_EQ(error->message, "Disk full");
        EXPECT_EQ(read_file(path), older);
        EXPECT_EQ(folder.entries(), 1u) << "no half-written file is left";
    }
}

TEST(OutputFile, MapsOperatingSystemErrors) {
    struct Case {
        int error;
        const char* message;
    };
    for (const Case c : {Case{ENOENT, "Path not found"}, Case{EACCES, "Permission denied"},
                         Case{EROFS, "Permission denied"}, Case{EMFILE, "Too many files"}, Case{ENOSPC, "Disk full"},
                         Case{EIO, "Device I/O error"}, Case{ENAMETOOLONG, "Bad file name"},
                         Case{EISDIR, "Path/File access error"}, Case{ENOMEDIUM, "Disk not ready"}})
        EXPECT_EQ(file_error_message(c.error), c.message) << c.error;
}

TEST(OutputFile, KeepsTheModeOfTheFileItReplaces) {
    TempFolder folder;
    const std::string path = folder.path("shared.bas");
    write_file(path, "old");
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    OutputFile file;
    ASSERT_FALSE(file.open_output(path));
    ASSERT_FALSE(file.close_file());
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

TEST(OutputFile, RefusesAFileWithoutWriteBitsEvenForRoot) {
    TempFolder folder;
    const std::string path = folder.path("kept.bas");
    write_file(path, "precious");
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    OutputFile file;
    const std::optional<FileError> error = file.open_output(path);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Permission denied");
    EXPECT_EQ(read_file(path), "precious");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0444));
    EXPECT_EQ(folder.entries(), 1u);
}

TEST(OutputFile, FollowsASymbolicLinkAndLeavesItALink) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path("real"));
    write_file(folder.path("real/pic.bas"), "old");
    std::filesystem::create_symlink("real/pic.bas", folder.path("link.bas"));
    std::filesystem::create_symlink(folder.path("real/new.bas"), folder.path("dangling.bas"));
    for (const char* name : {"link.bas", "dangling.bas"}) {
        OutputFile file;
        ASSERT_FALSE(file.open_output(folder.path(name))) << name;
        file.write_line(name);
        ASSERT_FALSE(file.close_file()) << name;
        EXPECT_TRUE(std::filesystem::is_symlink(folder.path(name))) << name;
        EXPECT_EQ(read_file(folder.path(name)), std::string(name) + "\r\n");
    }
    EXPECT_EQ(read_file(folder.path("real/pic.bas")), "link.bas\r\n");
    EXPECT_EQ(read_file(folder.path("real/new.bas")), "dangling.bas\r\n");
    std::filesystem::create_symlink("loop.bas", folder.path("loop.bas"));
    OutputFile file;
    EXPECT_TRUE(file.open_output(folder.path("loop.bas"))) << "a link to itself";
    // A link to something that is no plain file leaves that thing as it is.
    std::filesystem::create_symlink("/dev/null", folder.path("null.bas"));
    const std::optional<FileError> error = file.open_output(folder.path("null.bas"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Path/File access error");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(OutputFile, TheFileIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
    TempFolder folder;
    const std::string path = folder.path("pic.bas");
    write_file(path, "old");
    WatchedFileCalls calls;
    OutputFile file(calls);
    ASSERT_FALSE(file.open_output(path));
    file.write_line("new");
    ASSERT_FALSE(file.close_file());
    const std::vector<std::string> expected = {"create_exclusive", "fchmod",     "write", "fdatasync", "close",
                                               "rename",           "sync_folder"};
    EXPECT_EQ(calls.order(), expected);
}

TEST(OutputFile, EveryFailingCallIsReportedAndLeavesTheOlderFile) {
    struct Case {
        const char* call;
        int error;
        const char* message;
        bool replaced;
    };
    const Case cases[] = {
        {"create_exclusive", EDQUOT, "Disk full", false}, {"fchmod", EPERM, "Permission denied", false},
        {"write", EIO, "Device I/O error", false},        {"fdatasync", EIO, "Device I/O error", false},
        {"close", EIO, "Device I/O error", false},        {"rename", EXDEV, "Path/File access error", false},
        {"sync_folder", EIO, "Device I/O error", true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.path("pic.bas");
        write_file(path, "old");
        WatchedFileCalls calls;
        calls.failing_call = c.call;
        calls.failing_error = c.error;
        OutputFile file(calls);
        std::optional<FileError> error = file.open_output(path);
        if (!error) {
            file.write_line("new");
            error = file.close_file();
        }
        ASSERT_TRUE(error) << c.call;
        EXPECT_EQ(error->message, c.message) << c.call;
        // Once renamed, the new file is what there is; before that, the old one stays.
        EXPECT_EQ(read_file(path), c.replaced ? "new\r\n" : "old") << c.call;
        EXPECT_EQ(folder.entries(), 1u) << c.call << ": no temporary file is left";
    }
}

TEST(OutputFile, ANewFileGetsTheUmaskWithoutTheProcessChangingIt) {
    TempFolder folder;
    const mode_t previous = ::umask(027);
    OutputFile file;
    ASSERT_FALSE(file.open_output(folder.path("new.bas")));
    EXPECT_EQ(::umask(027), 027) << "the umask is as it was while the file is open";
    ASSERT_FALSE(file.close_file());
    ::umask(previous);
    EXPECT_EQ(std::filesystem::status(folder.path("new.bas")).permissions(), std::filesystem::perms(0640));
}

} // namespace
} // namespace ravelpix

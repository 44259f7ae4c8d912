#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/output_file.hpp"
#include "temp_folder.hpp"

namespace ravelpix {
namespace {

using testing::read_file;
using testing::TempFolder;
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
        OutputFile file;
        file.inject_write_fault(fault_at, ENOSPC);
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

} // namespace
} // namespace ravelpix

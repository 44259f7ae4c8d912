/*
 * Saves files through OutputFile in temporary folders and checks the bytes, the errors, the
 * permissions and what is left in the folder. A save is open_output, some write_line calls and
 * close_file; either end may report a FileError, and the target keeps its old content until
 * close_file puts the new file in its place. Most tests use the real system calls, while
 * WatchedFileCalls records their order or makes one fail, and DiscardingFileCalls lets a save go
 * nowhere. The later tests cover the helpers for stale temporaries and for the mode of a file that
 * loses its ACL.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "fake_file_calls.hpp"
#include "platform/file_attributes.hpp"
#include "platform/output_file.hpp"
#include "platform/temporary_files.hpp"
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
    // A line break inside the text is passed through as it is, and each call adds one CR LF of its
    // own, so the empty line adds just that pair.
    file.write_line("first\r\nsecond");
    file.write_line("");
    EXPECT_EQ(read_file(path), std::string(1000, 'x')) << "the older file stays until the new one is whole";
    ASSERT_FALSE(file.close_file());
    EXPECT_EQ(read_file(path), "first\r\nsecond\r\n\r\n");
    // The target is the only entry, so no temporary file outlives the save.
    EXPECT_EQ(folder.entries(), 1u);
}

// Files that go nowhere: a save succeeds and leaves the folder as it was, an older file of the
// name included; where no file could be made, it fails as a real one would.
TEST(OutputFile, ThroughDiscardingCallsNothingReachesTheDisk) {
    TempFolder folder;
    write_file(folder.path("old.bas"), "older");
    std::filesystem::create_directory(folder.path("shut"));
    // The folder can be read and entered but not written, so making a file in it fails. Root is
    // not held to these bits, which is why the last case expects success when the tests run as
    // root.
    std::filesystem::permissions(folder.path("shut"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const struct {
        std::string path;
        const char* message; // none: it succeeds
    } cases[] = {
        {folder.path("new.bas"), nullptr},
        {folder.path("old.bas"), nullptr},
        {folder.path("missing/pic.bas"), "Path not found"},
        {folder.path("shut/pic.bas"), ::geteuid() == 0 ? nullptr : "Permission denied"},
    };
    for (const auto& c : cases) {
        DiscardingFileCalls nowhere;
        OutputFile file(nowhere);
        // The failure may come from the open or from the close, and the save counts as failed
        // either way.
        std::optional<FileError> error = file.open_output(c.path);
        if (!error) {
            file.write_line("DATA 0");
            error = file.close_file();
        }
        EXPECT_EQ(error ? error->message : "", c.message ? c.message : "") << c.path;
    }
    EXPECT_EQ(read_file(folder.path("old.bas")), "older");
    EXPECT_EQ(folder.entries(), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("shut")));
    std::filesystem::permissions(folder.path("shut"), std::filesystem::perms::owner_all);
}

TEST(OutputFile, ReportsFailuresInTheUsersWordsAndTheSystemsAndLeavesNothingBehind) {
    TempFolder folder;
    write_file(folder.path("plain.txt"), "a file, not a folder");
    std::filesystem::create_directory(folder.path("taken.bas"));
    // A plain open for writing on a pipe that has no reader would block, so the pipe has to be
    // refused by its type before that.
    ASSERT_EQ(::mkfifo(folder.path("pipe.bas").c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* message;
        const char* reason;
    };
    // The message is the program's own wording and the reason is the system's text. The pipe is
    // the exception: no system call failed there, so its reason is worded by the program.
    const Case cases[] = {
        {folder.path("missing/pic.bas"), "Path not found", "No such file or directory"},
        {folder.path("plain.txt/pic.bas"), "Path not found", "Not a directory"},
        {folder.path("taken.bas"), "Path/File access error", "Is a directory"},
        {folder.path("taken.bas") + "/", "Bad file name", "Is a directory"},
        {folder.path("pipe.bas"), "Path/File access error", "not a regular file"},
        {folder.path(std::string(300, 'n') + ".bas"), "Bad file name", "File name too long"},
        {"", "Bad file name", "No such file or directory"},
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
        EXPECT_EQ(error->reason, c.reason) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.path("taken.bas")));
    EXPECT_EQ(read_file(folder.path("plain.txt")), "a file, not a folder");
    // The three entries are the file, the folder and the pipe made above; none of the failed saves
    // added one.
    EXPECT_EQ(folder.entries(), 3u);
}

TEST(OutputFile, AWriteThatFailsPartWayKeepsTheOlderFileIntact) {
    TempFolder folder;
    const std::string path = folder.path("cat.bas");
    const std::string older = "older picture\r\n";
    write_file(path, older);
    // The whole text is 2000 lines of 67 bytes, 134000 in all, so each of these points lies inside
    // it: at the very start, early on and about halfway.
    for (const std::size_t fault_at : {std::size_t{0}, std::size_t{5000}, std::size_t{70000}}) {
        WatchedFileCalls calls;
        calls.fail_write_after = fault_at;
        OutputFile file(calls);
        ASSERT_FALSE(file.open_output(path));
        for (int i = 0; i < 2000; ++i)
            file.write_line(std::string(65, 'F'));
        // write_line returns nothing to check here, so a write that failed earlier must be
        // remembered and reported by the close.
        const std::optional<FileError> error = file.close_file();
        ASSERT_TRUE(error) << fault_at;
        EXPECT_EQ(error->message, "Disk full");
        EXPECT_EQ(error->reason, "No space left on device");
        EXPECT_EQ(read_file(path), older);
        EXPECT_EQ(folder.entries(), 1u) << "no half-written file is left";
    }
}

TEST(OutputFile, MapsOperatingSystemErrors) {
    struct Case {
        int error;
        const char* message;
    };
    // Several system errors may share one message, as EACCES and EROFS do, so the message alone
    // does not tell which one occurred.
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
    // Nothing was written, so the old content is replaced by an empty file, and the mode still has
    // to be carried over from the old one.
    ASSERT_FALSE(file.close_file());
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

// Replacing a file by a rename asks for write permission on the folder, not on the file, and root
// passes permission checks anyway. The write bits of the old file must therefore be looked at
// explicitly, and mode 0444 is refused at the open.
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
    // This link is relative and must be resolved from the folder it lies in, not from the current
    // one. The second is absolute and points to a file that does not exist yet, which the save
    // then creates.
    std::filesystem::create_symlink("real/pic.bas", folder.path("link.bas"));
    std::filesystem::create_symlink(folder.path("real/new.bas"), folder.path("dangling.bas"));
    for (const char* name : {"link.bas", "dangling.bas"}) {
        OutputFile file;
        ASSERT_FALSE(file.open_output(folder.path(name))) << name;
        file.write_line(name);
        ASSERT_FALSE(file.close_file()) << name;
        // A rename onto the link's own name would put a plain file in its place, so the rename has
        // to go to the link's target.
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
    // The same object is opened again after a failed open, so a failure must leave it ready for
    // another try.
    const std::optional<FileError> error = file.open_output(folder.path("null.bas"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Path/File access error");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(OutputFile, TheFileIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
    struct Case {
        bool unnamed_files;
        std::vector<std::string> order;
    };
    // The data is synced before the rename so that a crash cannot leave the target's name on a
    // half-stored file, and the folder after it so that the rename itself lasts. An unnamed file
    // first needs a name from link_unnamed, as a link cannot replace an existing file and a rename
    // can. Where unnamed files are not to be had, create_exclusive follows the failed attempt, and
    // the file is closed before the rename.
    const Case cases[] = {
        {true,
         {"create_unnamed", "fremovexattr", "fchmod", "write", "fdatasync", "link_unnamed", "rename", "close",
          "sync_folder"}},
        {false,
         {"create_unnamed", "create_exclusive", "fremovexattr", "fchmod", "write", "fdatasync", "close", "rename",
          "sync_folder"}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.path("pic.bas");
        write_file(path, "old");
        WatchedFileCalls calls;
        calls.unnamed_files = c.unnamed_files;
        OutputFile file(calls);
        ASSERT_FALSE(file.open_output(path));
        file.write_line("new");
        ASSERT_FALSE(file.close_file());
        EXPECT_EQ(calls.order(), c.order) << c.unnamed_files;
        EXPECT_EQ(read_file(path), "new\r\n");
    }
}

TEST(OutputFile, EveryFailingCallIsReportedAndLeavesTheOlderFile) {
    // Tells which way of making the temporary file a case belongs to, since some calls happen in
    // only one of the two ways, and close comes at a different point in each.
    enum class Made { both, unnamed, named };
    struct Case {
        const char* call;
        int error;
        const char* message;
        // True where the failing call comes after the rename: the error is still reported, though
        // the new content is already in place.
        bool replaced;
        Made made;
    };
    const Case cases[] = {
        {"create_unnamed", EDQUOT, "Disk full", false, Made::unnamed},
        {"create_exclusive", EDQUOT, "Disk full", false, Made::named},
        {"fchmod", EPERM, "Permission denied", false, Made::both},
        {"write", EIO, "Device I/O error", false, Made::both},
        {"fdatasync", EIO, "Device I/O error", false, Made::both},
        {"link_unnamed", EIO, "Device I/O error", false, Made::unnamed},
        {"close", EIO, "Device I/O error", false, Made::named},
        // A file without a name is closed once it has the target's.
        {"close", EIO, "Device I/O error", true, Made::unnamed},
        {"rename", EXDEV, "Path/File access error", false, Made::both},
        {"sync_folder", EIO, "Device I/O error", true, Made::both},
    };
    for (const bool unnamed_files : {true, false}) {
        for (const Case& c : cases) {
            // With unnamed files the cases for named ones are left out, and the other way round;
            // those marked both run twice.
            if (c.made == (unnamed_files ? Made::named : Made::unnamed)) continue;
            TempFolder folder;
            const std::string path = folder.path("pic.bas");
            write_file(path, "old");
            WatchedFileCalls calls;
            calls.unnamed_files = unnamed_files;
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
}

// A kill can come at any moment of a save: until the file is whole there is nothing with a
// name that it could leave behind.
TEST(OutputFile, NothingButTheTargetHasANameWhileTheFileIsWritten) {
    // The folder starts empty or with the old file alone, so a temporary with a name would show up
    // as one entry too many while the lines are written.
    for (const bool replaces : {false, true}) {
        TempFolder folder;
        const std::string path = folder.path("pic.bas");
        if (replaces) write_file(path, "old");
        OutputFile file;
        ASSERT_FALSE(file.open_output(path));
        for (int i = 0; i < 2000; ++i)
            file.write_line(std::string(65, 'F'));
        EXPECT_EQ(folder.entries(), replaces ? 1u : 0u) << replaces;
        ASSERT_FALSE(file.close_file());
        EXPECT_EQ(folder.entries(), 1u) << replaces;
        // Each line is 65 letters and CR LF, 67 bytes.
        EXPECT_EQ(read_file(path).size(), 2000u * 67u);
    }
}

TEST(OutputFile, StaleTemporariesOfEndedRunsGoAndOthersStay) {
    TempFolder folder;
    const pid_t child = ::fork();
    // The child only lends its process id. It leaves by _exit so that it does not run the exit
    // handlers and buffered output it shares with the test program. The parent must wait for it,
    // because an ended child that has not been waited for still holds its id.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string ended = ".ravelpix-" + std::to_string(child) + "-abc123";
    const std::string running = ".ravelpix-" + std::to_string(::getpid()) + "-abc123";
    // A name with a process id is judged by whether that process still runs. The names without one
    // can only be judged by age, so only the one dated back two hours goes and the fresh ones
    // stay.
    for (const std::string& name :
         {ended, running, std::string(".ravelpix-oldform1"), std::string(".ravelpix-newform1"),
          std::string(".ravelpix-x-y"), std::string("pic.bas")})
        write_file(folder.path(name), "x");
    const auto two_hours_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    std::filesystem::last_write_time(folder.path(".ravelpix-oldform1"), two_hours_ago);
    EXPECT_EQ(remove_stale_temporaries(folder.root().string()), 2);
    EXPECT_FALSE(std::filesystem::exists(folder.path(ended)));
    EXPECT_FALSE(std::filesystem::exists(folder.path(".ravelpix-oldform1"))) << "an older run's, long ago";
    for (const std::string& name :
         {running, std::string(".ravelpix-newform1"), std::string(".ravelpix-x-y"), std::string("pic.bas")})
        EXPECT_TRUE(std::filesystem::exists(folder.path(name))) << name;
    // A folder that does not exist counts as nothing removed, not as an error.
    EXPECT_EQ(remove_stale_temporaries(folder.path("missing")), 0);
}

// An ACL as the system keeps it in its attribute: version 2, then tag, permissions, id.
std::string acl_value(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string value;
    // Writes the lowest byte first, whatever the machine's own byte order: the version 2 in four
    // bytes becomes 02 00 00 00.
    auto put = [&value](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i, number >>= 8)
            value += static_cast<char>(number & 0xff);
    };
    put(2, 4);
    // Each entry takes 2 + 2 + 4 = 8 bytes, so an ACL of five entries is 4 + 40 = 44 bytes long.
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return value;
}

// Stands in entries that name no particular user or group, such as the owner, the mask and the
// others.
constexpr std::uint32_t no_id = 0xffffffff;
// user::rw- user:12345:rw- group::r-- mask::rw- other::---
const std::string named_user_acl =
    acl_value({{0x01, 6, no_id}, {0x02, 6, 12345}, {0x04, 4, no_id}, {0x10, 6, no_id}, {0x20, 0, no_id}});

std::optional<std::string> attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    // A missing attribute and one longer than the buffer both give nothing; the values used in
    // these tests are far shorter than 256 bytes.
    if (size < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(size));
}

TEST(OutputFile, KeepsTheAclAndAttributesOfTheFileItReplacesOrNarrowsTheMode) {
    struct Case {
        const char* failing_call;
        bool acl_kept;
        unsigned mode;
    };
    // The mode's group bits show the ACL's mask; without the ACL they are the group's own.
    for (const Case c : {Case{"", true, 0660}, Case{"fsetxattr", false, 0640}}) {
        TempFolder folder;
        const std::string path = folder.path("shared.bas");
        write_file(path, "old");
        std::filesystem::permissions(path, std::filesystem::perms(0640));
        if (::setxattr(path.c_str(), access_acl_name, named_user_acl.data(), named_user_acl.size(), 0) != 0 ||
            ::setxattr(path.c_str(), "user.note", "cat", 3, 0) != 0)
            GTEST_SKIP() << "this file system keeps no ACLs or attributes";
        WatchedFileCalls calls;
        calls.failing_call = c.failing_call;
        OutputFile file(calls);
        ASSERT_FALSE(file.open_output(path));
        file.write_line("new");
        ASSERT_FALSE(file.close_file());
        EXPECT_EQ(read_file(path), "new\r\n");
        EXPECT_EQ(attribute(path, access_acl_name), c.acl_kept ? std::optional(named_user_acl) : std::nullopt);
        EXPECT_EQ(attribute(path, "user.note"), c.acl_kept ? std::optional<std::string>("cat") : std::nullopt);
        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(c.mode)) << c.failing_call;
    }
}

TEST(OutputFile, AFoldersDefaultAclGivesAReplacedFileNothingNew) {
    TempFolder folder;
    const std::string path = folder.path("own.bas");
    write_file(path, "old");
    std::filesystem::permissions(path, std::filesystem::perms(0600));
    // A default ACL on a folder is handed to each file created in it, and this one grants
    // everything to everyone. A replacement made in the folder must shed it, or a file that was
    // private with 0600 would end up with an ACL it never had.
    const std::string everyone =
        acl_value({{0x01, 7, no_id}, {0x02, 7, 12345}, {0x04, 7, no_id}, {0x10, 7, no_id}, {0x20, 7, no_id}});
    const std::string root = folder.root().string();
    if (::setxattr(root.c_str(), "system.posix_acl_default", everyone.data(), everyone.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no ACLs";
    OutputFile file;
    ASSERT_FALSE(file.open_output(path));
    ASSERT_FALSE(file.close_file());
    EXPECT_EQ(attribute(path, access_acl_name), std::nullopt);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
}

TEST(OutputFile, AModeWithoutItsAclAllowsOnlyWhatTheGroupCould) {
    struct Case {
        mode_t mode;
        std::string acl;
        mode_t expected;
    };
    // The group's real rights are its own entry cut down by the mask: r-- under rw- leaves 4, so
    // 0660 becomes 0640, and rwx under r-x leaves 5, so 0670 becomes 0650. Without a mask the
    // entry counts as it stands, and a value that cannot be read as an ACL leaves the mode alone.
    const Case cases[] = {
        {0660, named_user_acl, 0640},
        {0670, acl_value({{0x01, 6, no_id}, {0x04, 7, no_id}, {0x10, 5, no_id}, {0x20, 0, no_id}}), 0650},
        {0644, acl_value({{0x01, 6, no_id}, {0x04, 4, no_id}, {0x20, 4, no_id}}), 0644},
        {0664, "not an acl", 0664},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mode_without_acl(c.mode, c.acl), c.expected) << std::oct << c.mode;
}

TEST(OutputFile, ANewFileGetsTheUmaskWithoutTheProcessChangingIt) {
    TempFolder folder;
    const mode_t previous = ::umask(027);
    OutputFile file;
    ASSERT_FALSE(file.open_output(folder.path("new.bas")));
    // umask can only be read by setting it, so the same value is set again and the returned one
    // compared. The mask belongs to the whole process, and changing it even briefly would affect
    // files made by other threads.
    EXPECT_EQ(::umask(027), 027) << "the umask is as it was while the file is open";
    ASSERT_FALSE(file.close_file());
    ::umask(previous);
    // A new file starts from 0666, and the mask 027 takes away the group's write bit and all bits
    // of the others, which leaves 0640.
    EXPECT_EQ(std::filesystem::status(folder.path("new.bas")).permissions(), std::filesystem::perms(0640));
}

} // namespace
} // namespace ravelpix

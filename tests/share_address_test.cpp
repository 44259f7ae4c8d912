#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "share/painter_password.hpp"
#include "share/share_address.hpp"
#include "temp_folder.hpp"

namespace ravelpix {
namespace {

TEST(ShareAddress, ReadsTheServerAndTheUser) {
    struct Case {
        const char* text;
        bool tls;
        const char* host;
        int port;
        const char* user;
    };
    const Case cases[] = {
        {"nats://127.0.0.1:4222", false, "127.0.0.1", 4222, "painter"},
        {"nats://alice@paint.example:5000", false, "paint.example", 5000, "alice"},
        {"tls://[::1]:4443", true, "[::1]", 4443, "painter"},
        {"nats://localhost", false, "localhost", 4222, "painter"},
        {"nats://localhost:7/", false, "localhost", 7, "painter"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_share_address(c.text);
        ASSERT_TRUE(std::holds_alternative<ShareAddress>(parsed)) << c.text << ": " << std::get<std::string>(parsed);
        const ShareAddress& address = std::get<ShareAddress>(parsed);
        EXPECT_EQ(address.server.tls, c.tls) << c.text;
        EXPECT_EQ(address.server.host, c.host) << c.text;
        EXPECT_EQ(address.server.port, c.port) << c.text;
        EXPECT_EQ(address.user, c.user) << c.text;
    }
}

TEST(ShareAddress, RefusesWhatIsNoAddressAndAPasswordInIt) {
    struct Case {
        const char* text;
        const char* said; // part of the message
    };
    const Case cases[] = {
        {"http://host:1", "starts with nats://"},
        {"nats://painter:secret@host:1", "RAVELPIX_SHARE_PASSWORD"},
        {"nats://:secret@host:1", "RAVELPIX_SHARE_PASSWORD"},
        {"nats://@host:1", "empty user name"},
        {"nats://host:0", "port is a whole number"},
        {"nats://host:65536", "port is a whole number"},
        {"nats://host:", "port is a whole number"},
        {"nats://host:12x", "port is a whole number"},
        {"nats://[::1:4222", "ends with ']'"},
        {"nats://:4222", "names no host"},
        {"nats://ho st:1", "a host name is"},
        {"nats://host:1/abcdefghij12", "names the server alone"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_share_address(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
        EXPECT_NE(std::get<std::string>(parsed).find(c.said), std::string::npos)
            << c.text << ": " << std::get<std::string>(parsed);
    }
}

TEST(WatchAddress, TakesOnlyASessionNameAsAPainterMakesThem) {
    const auto parsed = parse_watch_address("nats://127.0.0.1:4222/abcdefghij12");
    ASSERT_TRUE(std::holds_alternative<WatchAddress>(parsed));
    EXPECT_EQ(std::get<WatchAddress>(parsed).session, "abcdefghij12");
    EXPECT_EQ(std::get<WatchAddress>(parsed).text(), "nats://127.0.0.1:4222/abcdefghij12");
    for (const char* text : {"nats://h:1", "nats://h:1/", "nats://h:1/abcdefghij1", "nats://h:1/abcdefghij123",
                             "nats://h:1/ABCDEFGHIJ12", "nats://h:1/abcde.ghij12", "nats://h:1/abcdef>hij12",
                             "nats://h:1/abcdefghij12/x", "nats://h:1/abcde*ghij12", "nats://painter@h:1/abcdefghij12"})
        EXPECT_TRUE(std::holds_alternative<std::string>(parse_watch_address(text))) << text;
}

TEST(SessionName, NewNamesAreNamesAndDiffer) {
    const std::string first = new_session_name();
    EXPECT_TRUE(is_session_name(first)) << first;
    EXPECT_NE(first, new_session_name());
}

TEST(PainterPassword, ComesFromTheEnvironmentOrAFileOnlyItsOwnerCanRead) {
    testing::TempFolder folder;
    const std::string file = folder.path("password");
    std::ofstream(file) << "s3cret\nignored\n";
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(painter_password("given", file.c_str(), nullptr, nullptr).password, "given");
    EXPECT_EQ(painter_password(nullptr, file.c_str(), nullptr, nullptr).password, "s3cret");
    ::chmod(file.c_str(), 0640);
    const PainterPassword open_file = painter_password(nullptr, file.c_str(), nullptr, nullptr);
    EXPECT_FALSE(open_file.password);
    EXPECT_NE(open_file.error.find("chmod 600"), std::string::npos) << open_file.error;
    EXPECT_FALSE(painter_password(nullptr, folder.path("none").c_str(), nullptr, nullptr).password);

    // The file the project's server made, in the state folder.
    const std::string state = folder.path("state");
    const PainterPassword none = painter_password(nullptr, nullptr, state.c_str(), nullptr);
    EXPECT_FALSE(none.password);
    EXPECT_NE(none.error.find("RAVELPIX_SHARE_PASSWORD_FILE"), std::string::npos) << none.error;
    std::filesystem::create_directories(share_server_folder(state.c_str(), nullptr));
    const std::string made = share_server_folder(state.c_str(), nullptr) + "/painter-password";
    std::ofstream(made) << "made\n";
    ::chmod(made.c_str(), 0600);
    EXPECT_EQ(painter_password(nullptr, nullptr, state.c_str(), nullptr).password, "made");
}

} // namespace
} // namespace ravelpix

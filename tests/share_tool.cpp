// What the share tests do to a session server besides painting and watching, as any client of
// it could: publish a message (as a painter when RAVELPIX_SHARE_PASSWORD is set, else as the
// watcher every connection without credentials is), make a session's stream of given lines
// with the painter's credentials, and print a session's stream, a message a line.
//   share_tool publish URL SUBJECT TEXT   exit 0: published; 3: the server refused it
//   share_tool stream URL SESSION [LINE...]   (no LINE: the lines of standard input)
//   share_tool dump URL SESSION
//   share_tool replicas URL SESSION      how many servers keep the session's stream
//   share_tool port                      a loopback port free now
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nats/nats.h>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

natsConnection* connect(const char* url) {
    natsOptions* options = nullptr;
    natsOptions_Create(&options);
    natsOptions_SetURL(options, url);
    if (const char* password = std::getenv("RAVELPIX_SHARE_PASSWORD")) natsOptions_SetUserInfo(options, "painter", password);
    if (std::strncmp(url, "tls://", 6) == 0) {
        natsOptions_SetSecure(options, true);
        if (const char* authority = std::getenv("RAVELPIX_SHARE_CA")) natsOptions_LoadCATrustedCertificates(options, authority);
    }
    natsConnection* connection = nullptr;
    const natsStatus status = natsConnection_Connect(&connection, options);
    natsOptions_Destroy(options);
    if (status != NATS_OK) {
        std::fprintf(stderr, "share_tool: cannot connect to %s: %s\n", url, natsStatus_GetText(status));
        std::exit(1);
    }
    return connection;
}

int publish(const char* url, const char* subject, const char* text) {
    natsConnection* connection = connect(url);
    natsStatus status = natsConnection_PublishString(connection, subject, text);
    // A refusal comes back before the answer to the ping a flush sends.
    if (status == NATS_OK) status = natsConnection_FlushTimeout(connection, 5000);
    const char* last_said = nullptr;
    const natsStatus last = natsConnection_GetLastError(connection, &last_said);
    const std::string said = last_said ? last_said : natsStatus_GetText(last);
    natsConnection_Destroy(connection);
    if (last == NATS_NOT_PERMITTED || status == NATS_NOT_PERMITTED) {
        std::printf("refused: %s\n", said.c_str());
        return 3;
    }
    if (status != NATS_OK) {
        std::fprintf(stderr, "share_tool: %s\n", natsStatus_GetText(status));
        return 1;
    }
    return 0;
}

int stream(const char* url, const char* session, std::vector<std::string> lines) {
    natsConnection* connection = connect(url);
    jsCtx* js = nullptr;
    natsConnection_JetStream(&js, connection, nullptr);
    const std::string name = std::string("RAVELPIX_") + session;
    const std::string subject = std::string("ravelpix.line.") + session;
    const char* subjects[] = {subject.c_str()};
    jsStreamConfig config;
    jsStreamConfig_Init(&config);
    config.Name = name.c_str();
    config.Subjects = subjects;
    config.SubjectsLen = 1;
    config.Storage = js_FileStorage;
    config.AllowDirect = true;
    jsErrCode code{};
    natsStatus status = js_AddStream(nullptr, js, &config, nullptr, &code);
    for (std::size_t i = 0; status == NATS_OK && i < lines.size(); ++i)
        status = js_Publish(nullptr, js, subject.c_str(), lines[i].data(), static_cast<int>(lines[i].size()), nullptr,
                            &code);
    jsCtx_Destroy(js);
    natsConnection_Destroy(connection);
    if (status != NATS_OK) std::fprintf(stderr, "share_tool: %s (%d)\n", natsStatus_GetText(status), code);
    return status == NATS_OK ? 0 : 1;
}

int dump(const char* url, const char* session) {
    natsConnection* connection = connect(url);
    jsCtx* js = nullptr;
    natsConnection_JetStream(&js, connection, nullptr);
    const std::string name = std::string("RAVELPIX_") + session;
    for (uint64_t sequence = 1;; ++sequence) {
        jsDirectGetMsgOptions at;
        jsDirectGetMsgOptions_Init(&at);
        at.Sequence = sequence;
        natsMsg* message = nullptr;
        if (js_DirectGetMsg(&message, js, name.c_str(), nullptr, &at) != NATS_OK) break;
        std::fwrite(natsMsg_GetData(message), 1, static_cast<std::size_t>(natsMsg_GetDataLength(message)), stdout);
        std::fputc('\n', stdout);
        natsMsg_Destroy(message);
    }
    jsCtx_Destroy(js);
    natsConnection_Destroy(connection);
    return 0;
}

int replicas(const char* url, const char* session) {
    natsConnection* connection = connect(url);
    jsCtx* js = nullptr;
    natsConnection_JetStream(&js, connection, nullptr);
    jsStreamInfo* info = nullptr;
    const std::string name = std::string("RAVELPIX_") + session;
    const natsStatus status = js_GetStreamInfo(&info, js, name.c_str(), nullptr, nullptr);
    if (status == NATS_OK) std::printf("%lld\n", static_cast<long long>(info->Config->Replicas));
    if (info) jsStreamInfo_Destroy(info);
    jsCtx_Destroy(js);
    natsConnection_Destroy(connection);
    return status == NATS_OK ? 0 : 1;
}

int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 1;
    std::printf("%d\n", ntohs(address.sin_port));
    close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "publish" && argc == 5) return publish(argv[2], argv[3], argv[4]);
    if (verb == "stream" && argc >= 4) {
        std::vector<std::string> lines(argv + 4, argv + argc);
        if (lines.empty())
            for (std::string line; std::getline(std::cin, line);)
                lines.push_back(line);
        return stream(argv[2], argv[3], std::move(lines));
    }
    if (verb == "dump" && argc == 4) return dump(argv[2], argv[3]);
    if (verb == "replicas" && argc == 4) return replicas(argv[2], argv[3]);
    if (verb == "port" && argc == 2) return free_port();
    std::fprintf(stderr, "usage: share_tool publish URL SUBJECT TEXT | stream URL SESSION [LINE...] | dump URL SESSION |"
                         " replicas URL SESSION | port\n");
    return 2;
}

/*
 * Takes a shared run from its password and recording path to its exit status. prepare builds the
 * session or says why it cannot, start creates the publisher that follows the recording, and
 * finish waits for that publisher to send the rest. The session's name, drawn once in the
 * constructor, ties together the watch address, the publisher and the default recording's file
 * name.
 */
#include "share/shared_session.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/geometry.hpp"
#include "share/painter_password.hpp"

namespace ravelpix {

namespace {

// How long the end of a run waits for a server that is away to take the session's last lines.
constexpr auto finish_patience = std::chrono::seconds(30);

} // namespace

SharedSession::SharedSession(const ShareAddress& address, std::string password, std::string recording)
    : m_address(address), m_password(std::move(password)), m_session(new_session_name()),
      m_recording(std::move(recording)) {}

std::variant<std::unique_ptr<SharedSession>, std::string>
SharedSession::prepare(const ShareAddress& address, const std::string& record, const RecoveryPlace& recovery) {
    PainterPassword password = painter_password(std::getenv("RAVELPIX_SHARE_PASSWORD"),
                                                std::getenv("RAVELPIX_SHARE_PASSWORD_FILE"),
                                                std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    if (!password.password) return password.error;
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<SharedSession> session(new SharedSession(address, std::move(*password.password), record));
    // A problem with the recovery folder matters only here: with a file named by --record the
    // folder is not used. The path is set after construction because it contains the session's new
    // name.
    if (record.empty()) {
        if (!recovery.problem.empty())
            return "the shared session's recording cannot be kept in " + recovery.folder + ": " + recovery.problem +
                   "; name a file for it with --record";
        session->m_recording = recovery.folder + "/session-" + session->m_session + ".script";
    }
    return session;
}

void SharedSession::start() {
    std::cerr << "ravelpix: sharing session " << m_session << "; watch it with ravelpix --watch "
              << m_address.server.url() << "/" << m_session << "\n";
    m_publisher = std::make_unique<SessionPublisher>(m_address, m_password, m_session, m_recording,
                                                     [](const std::string& line) { std::fputs(line.c_str(), stderr); });
}

// Cut to the prompt's width, so a long host costs the end of the session's name; start prints the
// address whole.
std::string SharedSession::start_line() const {
    return ("Sharing: ravelpix --watch " + m_address.server.url() + "/" + m_session).substr(0, prompt_width);
}

// Without a start there is nothing to send and the status stands. The first second passes
// silently, so a run whose lines arrive promptly prints nothing; only then comes the longer wait,
// with a message. If that fails too, status 0 becomes 1, while a failure such as 3 stays 3.
int SharedSession::finish(int status) {
    if (!m_publisher) return status;
    const std::string server = m_address.server.url();
    if (m_publisher->finish(std::chrono::seconds(1))) return status;
    std::cerr << "ravelpix: waiting up to " << finish_patience.count() << " s for " << server
              << " to take the session's last lines\n";
    if (m_publisher->finish(finish_patience)) return status;
    std::cerr << "ravelpix: the session's last lines did not reach " << server << "; all of it is in " << m_recording
              << "\n";
    return status == 0 ? 1 : status;
}

} // namespace ravelpix

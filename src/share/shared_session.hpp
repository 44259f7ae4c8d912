#pragma once
#include <memory>
#include <string>
#include <variant>

#include "keep/recovery_folder.hpp"
#include "share/session_publisher.hpp"
#include "share/share_address.hpp"

namespace ravelpix {

// A window session shared as it is painted: the recording it is made from (the --record file,
// or one beside the recovery copies) and the publisher that follows it into the stream.
class SharedSession {
  public:
    // Everything a share needs before the window opens: the password, a place for the
    // recording. The session, or why it cannot be shared.
    static std::variant<std::unique_ptr<SharedSession>, std::string>
    prepare(const ShareAddress& address, const std::string& record, const RecoveryPlace& recovery);

    // Where the recorder writes.
    const std::string& recording() const { return m_recording; }
    // Once the recorder writes there: says where to watch and starts streaming.
    void start();
    // The prompt box's start line.
    std::string start_line() const;
    // After the recording's last line: sends what is left; the run's exit status after that
    // (1 for a run that ended well but whose stream lacks lines).
    int finish(int status);

  private:
    SharedSession(const ShareAddress& address, std::string password, std::string recording);

    ShareAddress m_address;
    std::string m_password;
    std::string m_session;
    std::string m_recording;
    std::unique_ptr<SessionPublisher> m_publisher;
};

} // namespace ravelpix

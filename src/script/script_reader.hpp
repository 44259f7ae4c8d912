#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/regular_file.hpp"
#include "platform/text_lines.hpp"
#include "script/line_feed.hpp"
#include "script/script.hpp"
#include "script/script_pace.hpp"

namespace ravelpix {

// The last line of a recording that ends inside it, without a line end: where it was cut (a
// crash while it was written, a full disk, a power loss that left NUL bytes).
struct CutLine {
    int line = 0;
    bool nul_bytes = false; // the file ends in NUL bytes
};
// "the recording is cut short inside line N (...); replayed up to there".
std::string describe(const CutLine& cut);

// What a script says of itself, gathered as its commands are checked.
struct ScriptFacts {
    std::shared_ptr<const OpenedPicture> first_opened; // of its first 'opened' line
    long granted = 0;                                  // the passes its pass and idle lines grant
    std::optional<int> recorded_pass_rate;             // of its 'recording' line
    std::string notice;                                // of a 'notice' line before the first pass
    ScriptPace pace;                                   // how its passes fall into pauses
    bool has_digest = false;
    bool any_command = false;

    // Takes in the next command; why it cannot stand where it stands, if it cannot.
    std::optional<ScriptError> note(const ScriptCommand& command);
};

// The commands of a script in their order. A script file is read a line at a time as its
// commands are carried out, so a script of any length runs in the same memory; it runs as far
// as it was checked, up to a cut last line.
class ScriptSource {
  public:
    // A script already parsed, as the tests write them.
    ScriptSource(std::vector<ScriptCommand> commands);
    // A recording whose lines come as it runs (a watched session), read with the limits of a
    // script file; it starts with a recording's first line.
    explicit ScriptSource(LineFeed& lines);

    // The next command, or nothing at the end of the script. A file that no longer parses
    // or can no longer be read where it is read again ends there; error() says why.
    std::optional<ScriptCommand> next();
    const std::optional<ScriptError>& error() const { return m_error; }
    // Where the file was cut, if it was: its last line, which is not run.
    const std::optional<CutLine>& cut() const { return m_cut; }
    // The next command, left to come next; nothing when next() would give none now.
    const ScriptCommand* peek();
    // Whether next() gave nothing because the next line has not come yet.
    bool waiting() const { return m_waiting; }
    // Until a line that comes has come (no more than a return for a script that is all there).
    void wait_for_lines();
    // Whether lines that came are still to be read.
    bool lines_waiting() const { return m_feed && m_feed->lines_waiting(); }
    // Of lines that come as it runs: what turns readable when one comes (-1: nothing), and
    // that no more are wanted.
    int ready_fd() const { return m_feed ? m_feed->ready_fd() : -1; }
    void abandon() {
        if (m_feed) m_feed->abandon();
    }
    // The picture of the script's first 'opened' line (the picture a recorded run opened),
    // or nothing.
    const std::shared_ptr<const OpenedPicture>& first_opened() const { return m_facts.first_opened; }
    // The line of a 'notice' before the script's first pass (what a recorded run's start put
    // in the prompt box), or nothing.
    const std::string& notice() const { return m_facts.notice; }
    // The passes the whole script grants (its pass and idle lines).
    long granted() const { return m_facts.granted; }
    const ScriptPace& pace() const { return m_facts.pace; }
    // The pass rate a recording says it was made at, or nothing for a script written by hand.
    std::optional<int> recorded_pass_rate() const { return m_facts.recorded_pass_rate; }
    // Whether the script ends with what its recorded run made, to hold the replay against.
    bool has_digest() const { return m_facts.has_digest; }

  private:
    friend std::variant<ScriptSource, std::string> open_script(const std::string& path);
    ScriptSource(std::unique_ptr<RegularFile> file);
    std::optional<ScriptCommand> next_fed();

    std::vector<ScriptCommand> m_commands;
    std::size_t m_next = 0;
    std::unique_ptr<RegularFile> m_file;
    std::unique_ptr<TextLines> m_lines;
    LineFeed* m_feed = nullptr;
    bool m_waiting = false;
    std::optional<ScriptCommand> m_ahead; // peeked at
    TextLine m_line; // kept, so its text's room is too
    int m_whole_lines = 0; // of the file, as it was checked
    std::optional<ScriptError> m_error;
    std::optional<CutLine> m_cut;
    ScriptFacts m_facts;
};

// The passes one command grants.
long passes_granted_by(const ScriptCommand& command);

// A script file, checked whole before anything runs (every line but a cut last one must
// parse), or the message that says why it cannot be had: "cannot read script PATH: ..." or
// "PATH: line N: ...".
std::variant<ScriptSource, std::string> open_script(const std::string& path);

} // namespace ravelpix

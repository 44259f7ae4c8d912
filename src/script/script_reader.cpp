#include "script/script_reader.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

namespace ravelpix {

namespace {

// Why lines stopped coming before the end of the file.
ScriptError read_failure(const TextLines& lines) {
    return {lines.count() + 1, std::strerror(lines.error())};
}

// Whether a last line without a line end is where a recording was cut: it ends in NUL bytes
// (a power loss), or the script is a recording (its first line says so, or is this line and
// was cut as it was written). A script written by hand may end without a line end: it runs
// whole.
bool cut_there(const TextLine& line, const ScriptFacts& facts) {
    if (!line.text.empty() && line.text.back() == '\0') return true;
    if (facts.recorded_pass_rate) return true;
    constexpr std::string_view word = "recording";
    const std::string_view text = line.text;
    return !facts.any_command && !text.empty() && (word.starts_with(text) || text.starts_with(word));
}

} // namespace

std::string describe(const CutLine& cut) {
    return "the recording is cut short inside line " + std::to_string(cut.line) +
           (cut.nul_bytes ? " (NUL bytes)" : " (no line end)") + "; replayed up to there";
}

std::optional<ScriptError> ScriptFacts::note(const ScriptCommand& command) {
    const bool first = !std::exchange(any_command, true);
    // The start's line stands before the first pass; a later one is told as the run goes.
    if (command.kind == ScriptCommand::Kind::notice && notice.empty() && granted == 0) notice = command.text;
    granted += passes_granted_by(command);
    pace.note(command);
    if (command.kind == ScriptCommand::Kind::opened && !first_opened) first_opened = command.picture;
    if (command.kind == ScriptCommand::Kind::recording) {
        if (!first) return ScriptError{command.line, "'recording' stands only on a recording's first line"};
        recorded_pass_rate = command.each;
    }
    if (command.kind == ScriptCommand::Kind::digest) has_digest = true;
    return std::nullopt;
}

long passes_granted_by(const ScriptCommand& command) {
    if (command.kind == ScriptCommand::Kind::pass) return command.count;
    // Widened before multiplying, so the product is formed as a long: 10 seconds of 500 passes
    // grant 5000.
    if (command.kind == ScriptCommand::Kind::idle) return static_cast<long>(command.count) * command.each;
    return 0;
}

ScriptSource::ScriptSource(std::vector<ScriptCommand> commands) : m_commands(std::move(commands)) {
    for (const ScriptCommand& command : m_commands)
        m_facts.note(command);
}

ScriptSource::ScriptSource(std::unique_ptr<RegularFile> file)
    : m_file(std::move(file)), m_lines(std::make_unique<TextLines>(*m_file, max_script_line)) {}

ScriptSource::ScriptSource(LineFeed& lines) : m_feed(&lines) {}

const ScriptCommand* ScriptSource::peek() {
    if (!m_ahead) m_ahead = next();
    return m_ahead ? &*m_ahead : nullptr;
}

void ScriptSource::wait_for_lines() {
    if (m_feed) m_feed->wait();
}

std::optional<ScriptCommand> ScriptSource::next_fed() {
    m_waiting = false;
    if (m_error) return std::nullopt;
    for (;;) {
        switch (m_feed->next(m_line)) {
        case LineFeed::Next::not_yet:
            m_waiting = true;
            return std::nullopt;
        case LineFeed::Next::ended:
            return std::nullopt;
        case LineFeed::Next::failed:
            m_error = ScriptError{0, m_feed->error()}; // the feed's words name the line, if any
            return std::nullopt;
        case LineFeed::Next::line:
            break;
        }
        ScriptLine parsed = parse_script_line(m_line);
        if (parsed.error) {
            m_error = std::move(parsed.error);
            return std::nullopt;
        }
        if (m_line.number == 1 && !(parsed.command && parsed.command->kind == ScriptCommand::Kind::recording)) {
            m_error = ScriptError{1, "this is no recording: its first line is not 'recording FORMAT PASS_RATE'"};
            return std::nullopt;
        }
        if (!parsed.command) continue;
        if (std::optional<ScriptError> misplaced = m_facts.note(*parsed.command)) {
            m_error = std::move(misplaced);
            return std::nullopt;
        }
        return std::move(parsed.command);
    }
}

std::optional<ScriptCommand> ScriptSource::next() {
    if (m_ahead) return std::exchange(m_ahead, std::nullopt);
    if (m_feed) return next_fed();
    if (!m_lines) {
        if (m_next >= m_commands.size()) return std::nullopt;
        return std::move(m_commands[m_next++]); // each is carried out once
    }
    if (m_error) return std::nullopt;
    while (m_line.number < m_whole_lines && m_lines->next(m_line)) {
        ScriptLine parsed = parse_script_line(m_line);
        if (parsed.error) {
            m_error = std::move(parsed.error);
            return std::nullopt;
        }
        if (parsed.command) return std::move(parsed.command);
    }
    if (m_lines->error()) m_error = read_failure(*m_lines);
    return std::nullopt;
}

std::variant<ScriptSource, std::string> open_script(const std::string& path) {
    auto file = std::make_unique<RegularFile>(path);
    if (!file->is_open()) return "cannot read script " + path + ": " + file->error();
    // Every line is parsed before the first runs, so that a script that does not parse
    // changes nothing.
    ScriptFacts facts;
    int whole_lines = 0;
    std::optional<CutLine> cut;
    {
        TextLines lines(*file, max_script_line);
        TextLine line;
        while (lines.next(line)) {
            if (!line.ended && cut_there(line, facts)) {
                cut = CutLine{line.number, !line.text.empty() && line.text.back() == '\0'};
                break;
            }
            const ScriptLine parsed = parse_script_line(line);
            if (parsed.error) return path + ": " + describe(*parsed.error);
            if (parsed.command)
                if (const auto misplaced = facts.note(*parsed.command)) return path + ": " + describe(*misplaced);
            whole_lines = line.number;
        }
        if (lines.error()) return "cannot read script " + path + ": " + describe(read_failure(lines));
    }
    if (!file->rewind()) return "cannot read script " + path + ": " + std::strerror(errno);
    ScriptSource source(std::move(file));
    source.m_facts = std::move(facts);
    source.m_whole_lines = whole_lines;
    source.m_cut = cut;
    return source;
}

} // namespace ravelpix

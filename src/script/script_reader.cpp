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

} // namespace

std::string describe(const CutLine& cut) {
    return "the recording is cut short inside line " + std::to_string(cut.line) +
           (cut.nul_bytes ? " (NUL bytes)" : " (no line end)") + "; replayed up to there";
}

std::optional<ScriptError> ScriptFacts::note(const ScriptCommand& command) {
    const bool first = !std::exchange(any_command, true);
    granted += passes_granted_by(command);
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
    if (command.kind == ScriptCommand::Kind::idle) return static_cast<long>(command.count) * command.each;
    return 0;
}

ScriptSource::ScriptSource(std::vector<ScriptCommand> commands) : m_commands(std::move(commands)) {
    for (const ScriptCommand& command : m_commands)
        m_facts.note(command);
}

ScriptSource::ScriptSource(std::unique_ptr<RegularFile> file)
    : m_file(std::move(file)), m_lines(std::make_unique<TextLines>(*m_file, max_script_line)) {}

std::optional<ScriptCommand> ScriptSource::next() {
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
            if (!line.ended) {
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

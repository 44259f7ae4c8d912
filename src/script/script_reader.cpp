#include "script/script_reader.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

namespace ravelpix {

namespace {

// Why lines stopped coming before the end of the file, if they did.
std::string read_failure(const TextLines& lines) {
    if (!lines.error()) return {};
    return "line " + std::to_string(lines.count() + 1) + ": " + std::strerror(lines.error());
}

} // namespace

std::optional<std::string> ScriptFacts::note(const ScriptCommand& command) {
    const bool first = !std::exchange(any_command, true);
    granted += passes_granted_by(command);
    if (command.kind == ScriptCommand::Kind::opened && !first_opened) first_opened = command.picture;
    if (command.kind == ScriptCommand::Kind::recording) {
        if (!first) return "line " + std::to_string(command.line) + ": 'recording' stands only on a recording's first line";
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
    if (!m_error.empty()) return std::nullopt;
    try {
        while (m_lines->next(m_line))
            if (auto command = parse_script_line(m_line)) return command;
        m_error = read_failure(*m_lines);
    } catch (const ScriptError& error) {
        m_error = error.what();
    }
    return std::nullopt;
}

std::variant<ScriptSource, std::string> open_script(const std::string& path) {
    auto file = std::make_unique<RegularFile>(path);
    if (!file->is_open()) return "cannot read script " + path + ": " + file->error();
    // Every line is parsed before the first runs, so that a script that does not parse
    // changes nothing.
    ScriptFacts facts;
    {
        TextLines lines(*file, max_script_line);
        TextLine line;
        try {
            while (lines.next(line))
                if (const auto command = parse_script_line(line))
                    if (const auto misplaced = facts.note(*command)) return path + ": " + *misplaced;
        } catch (const ScriptError& error) {
            return path + ": " + error.what();
        }
        if (lines.error()) return "cannot read script " + path + ": " + read_failure(lines);
    }
    if (!file->rewind()) return "cannot read script " + path + ": " + std::strerror(errno);
    ScriptSource source(std::move(file));
    source.m_facts = std::move(facts);
    return source;
}

} // namespace ravelpix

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
    // The start's line stands before the first pass; a later one is told as the run goes.
    if (command.kind == ScriptCommand::Kind::notice && notice.empty() && granted == 0) notice = command.text;
    granted += passes_granted_by(command);
    pace.note(command);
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
    if (!m_error.empty()) return std::nullopt;
    try {
        for (;;) {
            switch (m_feed->next(m_line)) {
            case LineFeed::Next::not_yet:
                m_waiting = true;
                return std::nullopt;
            case LineFeed::Next::ended:
                return std::nullopt;
            case LineFeed::Next::failed:
                m_error = m_feed->error();
                return std::nullopt;
            case LineFeed::Next::line:
                break;
            }
            std::optional<ScriptCommand> command = parse_script_line(m_line);
            if (m_line.number == 1 && !(command && command->kind == ScriptCommand::Kind::recording)) {
                m_error = "line 1: this is no recording: its first line is not 'recording FORMAT PASS_RATE'";
                return std::nullopt;
            }
            if (!command) continue;
            if (std::optional<std::string> misplaced = m_facts.note(*command)) {
                m_error = std::move(*misplaced);
                return std::nullopt;
            }
            return command;
        }
    } catch (const ScriptError& error) {
        m_error = error.what();
    }
    return std::nullopt;
}

std::optional<ScriptCommand> ScriptSource::next() {
    if (m_ahead) return std::exchange(m_ahead, std::nullopt);
    if (m_feed) return next_fed();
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

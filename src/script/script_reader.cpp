/*
 * Hands out commands either from a parsed list or from a file, and m_lines being null tells next()
 * which. open_script() goes through a file twice: once to check it and gather its totals, then,
 * rewound, through next() as the run proceeds. The list constructor gathers the same totals
 * itself.
 */
#include "script/script_reader.hpp"

#include <cerrno>
#include <cstring>

namespace ravelpix {

namespace {

// Why lines stopped coming before the end of the file, if they did.
std::string read_failure(const TextLines& lines) {
    if (!lines.error()) return {};
    return "line " + std::to_string(lines.count() + 1) + ": " + std::strerror(lines.error());
}

// The first opened picture once command has been seen.
std::shared_ptr<const OpenedPicture> note_opened(const std::shared_ptr<const OpenedPicture>& so_far,
                                                 const ScriptCommand* command) {
    // The earlier picture wins, so later opened lines change nothing.
    if (so_far || !command || command->kind != ScriptCommand::Kind::opened) return so_far;
    return command->picture;
}

} // namespace

long passes_granted_by(const ScriptCommand& command) {
    if (command.kind == ScriptCommand::Kind::pass) return command.count;
    // Widened before multiplying, so the product is formed as a long: 10 seconds of 500 passes
    // grant 5000.
    if (command.kind == ScriptCommand::Kind::idle) return static_cast<long>(command.count) * command.each;
    return 0;
}

ScriptSource::ScriptSource(std::vector<ScriptCommand> commands) : m_commands(std::move(commands)) {
    for (const ScriptCommand& command : m_commands) {
        m_first_opened = note_opened(m_first_opened, &command);
        m_granted += passes_granted_by(command);
    }
}

ScriptSource::ScriptSource(std::unique_ptr<RegularFile> file)
    : m_file(std::move(file)), m_lines(std::make_unique<TextLines>(*m_file, max_script_line)) {}

std::optional<ScriptCommand> ScriptSource::next() {
    if (!m_lines) {
        if (m_next >= m_commands.size()) return std::nullopt;
        return std::move(m_commands[m_next++]); // each is carried out once
    }
    // An error is final: later calls read no further.
    if (!m_error.empty()) return std::nullopt;
    try {
        while (m_lines->next(m_line))
            if (auto command = parse_script_line(m_line)) return command;
        // The loop also stops at a plain end of file, for which this stays empty.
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
    std::shared_ptr<const OpenedPicture> opened;
    long granted = 0;
    {
        // This reader is gone before the file is rewound and handed to the source, which makes its
        // own.
        TextLines lines(*file, max_script_line);
        TextLine line;
        try {
            while (lines.next(line))
                if (const auto command = parse_script_line(line)) {
                    opened = note_opened(opened, &*command);
                    granted += passes_granted_by(*command);
                }
        } catch (const ScriptError& error) {
            return path + ": " + error.what();
        }
        if (lines.error()) return "cannot read script " + path + ": " + read_failure(lines);
    }
    // Without this the source would start at the end and yield no commands.
    if (!file->rewind()) return "cannot read script " + path + ": " + std::strerror(errno);
    ScriptSource source(std::move(file));
    // The file constructor leaves both totals empty, so the first reading's results are put in
    // here.
    source.m_first_opened = std::move(opened);
    source.m_granted = granted;
    return source;
}

} // namespace ravelpix

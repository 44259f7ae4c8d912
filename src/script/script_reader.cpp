#include "script/script_reader.hpp"

#include <cerrno>
#include <cstring>

namespace ravelpix {

namespace {

// Why lines stopped coming before the end of the file.
ScriptError read_failure(const TextLines& lines) {
    return {lines.count() + 1, std::strerror(lines.error())};
}

// The first opened picture once command has been seen.
std::shared_ptr<const OpenedPicture> note_opened(const std::shared_ptr<const OpenedPicture>& so_far,
                                                 const ScriptCommand& command) {
    if (so_far || command.kind != ScriptCommand::Kind::opened) return so_far;
    return command.picture;
}

} // namespace

std::string describe(const CutLine& cut) {
    return "the recording is cut short inside line " + std::to_string(cut.line) +
           (cut.nul_bytes ? " (NUL bytes)" : " (no line end)") + "; replayed up to there";
}

long passes_granted_by(const ScriptCommand& command) {
    if (command.kind == ScriptCommand::Kind::pass) return command.count;
    if (command.kind == ScriptCommand::Kind::idle) return static_cast<long>(command.count) * command.each;
    return 0;
}

ScriptSource::ScriptSource(std::vector<ScriptCommand> commands) : m_commands(std::move(commands)) {
    for (const ScriptCommand& command : m_commands) {
        m_first_opened = note_opened(m_first_opened, command);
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
    std::shared_ptr<const OpenedPicture> opened;
    long granted = 0;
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
            if (parsed.command) {
                opened = note_opened(opened, *parsed.command);
                granted += passes_granted_by(*parsed.command);
            }
            whole_lines = line.number;
        }
        if (lines.error()) return "cannot read script " + path + ": " + describe(read_failure(lines));
    }
    if (!file->rewind()) return "cannot read script " + path + ": " + std::strerror(errno);
    ScriptSource source(std::move(file));
    source.m_first_opened = std::move(opened);
    source.m_granted = granted;
    source.m_whole_lines = whole_lines;
    source.m_cut = cut;
    return source;
}

} // namespace ravelpix

#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/png_image.hpp"
#include "platform/framebuffer.hpp"
#include "platform/input.hpp"
#include "script/script_reader.hpp"

namespace ravelpix {

// A script carried out into a program's input, a command at a time, only when the program
// can go no further without it: when it needs a pass and none is granted, or a key and none
// is queued. A script file is read a command at a time as it is carried out.
class ScriptFeed {
  public:
    // script_failed: the file could no longer be read or no longer parses where it was read;
    // not_exact: the run did not make what the recording's digest says its run made;
    // waiting: the next line of a script that comes as it runs has not come yet.
    enum class Fed { ready, ran_out, shot_failed, script_failed, not_exact, waiting };
    // What of the run differs from a digest line's text, if anything.
    using DigestCheck = std::function<std::optional<std::string>(const std::string& recorded)>;

    // How a shot line takes its screenshot (why it could not, if it could not): an indexed PNG
    // file, or none at all by a replay that writes nothing (in the page, which has no files).
    using ShotTaker = std::optional<std::string> (*)(const std::string& path, const Framebuffer& framebuffer);
    static std::optional<std::string> no_shot(const std::string&, const Framebuffer&) { return std::nullopt; }

    explicit ScriptFeed(ScriptSource source, ShotTaker take_shot = write_screen_png)
        : m_source(std::move(source)), m_take_shot(take_shot) {}
    explicit ScriptFeed(std::vector<ScriptCommand> commands, ShotTaker take_shot = write_screen_png)
        : m_source(std::move(commands)), m_take_shot(take_shot) {}

    const ScriptSource& source() const { return m_source; }

    // Carries out commands until a pass is granted (for_key false) or a key is queued.
    Fed feed(Input& input, bool for_key, const Framebuffer& framebuffer);
    // Carries out what is left once the program has ended (a last shot, say), waiting for
    // lines still to come; a host that cannot wait is told (waiting) and calls again.
    Fed finish(Input& input, const Framebuffer& framebuffer, bool wait = true);
    // Until the line it waits for has come.
    void wait_for_lines() { m_source.wait_for_lines(); }
    // Whether lines that came are still to be carried out: the run is behind them.
    bool behind() const { return m_source.lines_waiting(); }
    // Whether the last command asked for has not come yet.
    bool waiting() const { return m_source.waiting(); }
    // Readable when a line it waits for may have come; -1 when nothing tells.
    int ready_fd() const { return m_source.ready_fd(); }
    // The person took over: no more lines are wanted.
    void abandon() { m_source.abandon(); }

    // The picture of the next recorded drop the program reads: a drop of the empty path.
    OpenedPicture take_dropped();
    // What reads the files of a run on this script: recorded drops from the script, the rest
    // from the files.
    PictureReader reader();

    // A digest line is held against what check says; without one it is passed over.
    void check_digest_with(DigestCheck check) { m_check_digest = std::move(check); }

    long granted() const { return m_granted; }
    // Where the script file was cut, if it was: the run ends before that line.
    const std::optional<CutLine>& cut() const { return m_source.cut(); }
    // Whether every command has been carried out.
    bool ran_out() const { return m_ran_out; }
    void used(long passes) { m_granted -= passes; }
    // Why a screenshot could not be written, why the script stopped short ("line N: ..."), or
    // how the replay differs from its recorded run ("line N: did not replay exactly: ...").
    const std::string& error() const { return m_error; }

  private:
    Fed step(Input& input, const Framebuffer& framebuffer);

    ScriptSource m_source;
    ShotTaker m_take_shot;
    long m_granted = 0;
    bool m_passes_granted = false; // by any line so far
    std::uint16_t m_buttons = 0;
    int m_clock = 0;
    long m_idle_seconds = 0; // left of an idle stretch
    long m_idle_each = 0;
    std::deque<std::shared_ptr<const OpenedPicture>> m_dropped;
    DigestCheck m_check_digest;
    std::string m_error;
    bool m_ran_out = false;
};

} // namespace ravelpix

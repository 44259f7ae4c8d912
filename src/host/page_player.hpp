#pragma once
#include <memory>
#include <string>

#include "host/page_lines.hpp"
#include "mainloop/run.hpp"
#include "script/script_feed.hpp"

namespace ravelpix {

// A recording played into a run of the page at its recorded pace, as the window plays one:
// the person's first key or press takes over, and what they did meanwhile (their own input)
// becomes the run's input. The feed may read its lines from any source: a file, or lines that
// come as it plays (which it then holds), waited for without blocking the page.
class PagePlayer {
  public:
    static constexpr int fastest = 64;

    // name: the recording's, as messages show it.
    PagePlayer(ScriptFeed feed, std::string name, int pass_rate, double now_ms,
               std::unique_ptr<PageLines> lines = nullptr);

    ScriptFeed& feed() { return m_feed; }
    // Where the lines still to come go, when they come as it plays.
    PageLines* lines() { return m_lines.get(); }
    // Where the person's input goes while the recording plays.
    Input& person() { return m_person; }
    // The pace: the recorded one times this, doubled by faster() up to fastest.
    int speed() const { return m_speed; }
    void faster(double now_ms);

    // The passes due at the pace since the last call (never more than a second's worth: a
    // page that was hidden plays on from where it stood).
    long passes_due(double now_ms);

    // How playing stands after play().
    enum class Played {
        playing,     // more to come
        taken_over,  // the person's first key or press: the run is theirs now
        ran_out,     // the recording ended before the run: the run is the person's
        ended,       // the run ended with the recording (trouble() says if its end found it inexact)
        failed,      // the recording could not be read on, or did not replay exactly (trouble())
    };
    // Plays up to this many passes, and what a question the run waits at takes from the
    // recording. A person who took over meanwhile has the run's input from then on.
    Played play(Run& run, long passes);
    // What the prompt box says of a recording that failed, whose end found its run made
    // something else ("Played NAME, line N: ..."), or that ran out where it was cut short;
    // empty when none of these.
    std::string trouble() const;

  private:
    // The passes played by now at the pace since it last changed.
    long due_at(double now_ms) const;
    static Played stop(ScriptFeed::Fed fed);
    Played finish(Run& run);

    std::unique_ptr<PageLines> m_lines; // what m_feed reads, if its lines come as it plays
    ScriptFeed m_feed;
    bool m_run_ended = false; // what follows the run's end is still to come
    std::string m_name;
    int m_pass_rate;
    Input m_person;
    int m_speed = 1;
    double m_start_ms;       // when the pace last changed
    long m_start_passes = 0; // due by then
    long m_taken = 0;        // due so far and handed out by passes_due
};

} // namespace ravelpix

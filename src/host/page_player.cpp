/*
 * Paces a recording by the caller's clock and plays it into a run until the person takes over, the
 * recording stops or the run ends. passes_due() turns elapsed time into passes, and play() spends
 * them, feeding the run between stretches. The person's input gathers in m_person until the run
 * takes it over.
 */
#include "host/page_player.hpp"

#include <algorithm>
#include <utility>

namespace ravelpix {

PagePlayer::PagePlayer(ScriptFeed feed, std::string name, int pass_rate, double now_ms,
                       std::unique_ptr<PageLines> lines)
    : m_lines(std::move(lines)), m_feed(std::move(feed)), m_name(std::move(name)), m_pass_rate(pass_rate > 0 ? pass_rate : default_pass_rate),
      m_start_ms(now_ms) {}

long PagePlayer::due_at(double now_ms) const {
    return m_start_passes + static_cast<long>((now_ms - m_start_ms) * m_pass_rate * m_speed / 1000.0);
}

// The count restarts from now, so the new pace touches only time still to come: at rate 100,
// speeding up after 1000 ms keeps 100 passes, and 500 ms later 200 are due, not 300.
void PagePlayer::faster(double now_ms) {
    if (m_speed >= fastest) return;
    // What fell due at the old pace is still played.
    m_start_passes = due_at(now_ms);
    m_start_ms = now_ms;
    m_speed *= 2;
}

std::string PagePlayer::trouble() const {
    if (!m_feed.error().empty()) return "Played " + m_name + ", " + m_feed.error();
    if (m_feed.ran_out() && m_feed.cut()) return "Played " + m_name + ", " + describe(*m_feed.cut());
    return {};
}

PagePlayer::Played PagePlayer::stop(ScriptFeed::Fed fed) {
    return fed == ScriptFeed::Fed::ran_out ? Played::ran_out : Played::failed;
}

long PagePlayer::passes_due(double now_ms) {
    const long most = static_cast<long>(m_pass_rate) * m_speed;
    // A longer backlog is dropped by moving the start: at rate 100 and speed 2, 1000 passes behind
    // become exactly 200 due now.
    if (due_at(now_ms) - m_taken > most) {
        m_start_passes = m_taken + most;
        m_start_ms = now_ms;
    }
    const long due = due_at(now_ms) - m_taken;
    m_taken += due;
    return due;
}

PagePlayer::Played PagePlayer::play(Run& run, long passes) {
    Input& input = run.machine.input;
    // Checked before the takeover, so a key pressed after the run's end takes nothing over.
    if (m_run_ended) return finish(run);
    for (;;) {
        if (!m_person.buttons().idle() || m_person.key_waiting()) {
            input.take_over(m_person);
            return Played::taken_over;
        }
        const bool for_key = run.program.waits_for_key();
        if (!for_key && passes <= 0) return Played::playing;
        if (const ScriptFeed::Fed fed = m_feed.feed(input, for_key, run.framebuffer); fed != ScriptFeed::Fed::ready) {
            // Lines still to come (a watched session's): the next frame looks again.
            if (fed == ScriptFeed::Fed::waiting) return Played::playing;
            if (fed == ScriptFeed::Fed::ran_out) input.take_over(m_person);
            return stop(fed);
        }
        const long before = run.program.passes_run();
        // A question is answered even with no passes left, so the run gets 0 there.
        const Outcome outcome = run.program.run(for_key ? 0 : std::min(passes, m_feed.granted()));
        const long ran = run.program.passes_run() - before;
        m_feed.used(ran);
        passes -= ran;
        if (outcome.ended()) {
            m_run_ended = true;
            return finish(run);
        }
    }
}

// What follows the run's end (its digest line) is carried out too, once it has come.
PagePlayer::Played PagePlayer::finish(Run& run) {
    // Failures count as ended too; trouble() reads them from the feed.
    const bool waiting = m_feed.finish(run.machine.input, run.framebuffer, false) == ScriptFeed::Fed::waiting;
    return waiting ? Played::playing : Played::ended;
}

} // namespace ravelpix

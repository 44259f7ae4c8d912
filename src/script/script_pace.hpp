#pragma once
#include <cstdint>
#include <vector>

#include "script/script.hpp"

namespace ravelpix {

// How the passes of a script fall into pauses, stretches in which nothing but the clock can
// change (no button is down and no input came since the pass before), and the rest.
class ScriptPace {
  public:
    // Takes in the next command.
    void note(const ScriptCommand& command);

    // The passes outside the pauses.
    long active() const { return m_active; }
    // The passes of each pause, in order.
    const std::vector<long>& pauses() const { return m_pauses; }

  private:
    void passes(long count);

    std::uint16_t m_buttons = 0;
    bool m_input = true; // since the last pass; the start is, it draws the screen
    bool m_pausing = false;
    long m_active = 0;
    std::vector<long> m_pauses;
};

// The pace of a script already parsed.
ScriptPace pace_of(const std::vector<ScriptCommand>& commands);

} // namespace ravelpix

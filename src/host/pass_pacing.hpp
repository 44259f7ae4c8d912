#pragma once
#include <array>
#include <cstdint>

#include "mainloop/program.hpp"
#include "platform/input.hpp"

namespace ravelpix {

// A moment of the wall clock: seconds since the epoch and nanoseconds into that second.
struct WallTime {
    std::int64_t second = 0;
    long nanosecond = 0;
};

inline constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

// How long from one moment to another (less than nothing when it is already past).
constexpr std::int64_t nanoseconds_between(WallTime from, WallTime to) {
    return (to.second - from.second) * nanoseconds_per_second + (to.nanosecond - from.nanosecond);
}

// The passes that fell due, in two runs: those of the wall clock's second before now's, then
// those of now's second. Each pass shows the second it fell due in.
struct DuePasses {
    struct Run {
        std::int64_t second = 0;
        long passes = 0;
    };
    std::array<Run, 2> runs{};
    long total() const { return runs[0].passes + runs[1].passes; }
};

// When the passes of a host that runs them in real time fall due: the one rule of the window
// and the page. Every second of the wall clock has its own pass_rate passes, the i-th due at
// i / pass_rate of it, so a second has its full count however late its passes run, and an
// idle stretch has the same count in every second (a recording writes it as one line). Passes
// that fell due run in full while they are of now's second or the one before; a stall longer
// than that costs the seconds before those, which get no passes (the clock jumps), so a slow
// machine never has more than two seconds of passes to catch up. A wall clock set back starts
// the count again from there.
class PassPacing {
  public:
    // pass_rate 0: unpaced, a pass whenever one is asked for.
    PassPacing(int pass_rate, WallTime start);

    // The passes due by now that have not been taken yet; they are taken.
    DuePasses take_due(WallTime now);
    // When the next pass falls due (unpaced: at once).
    WallTime next_due() const;

  private:
    // How many of a second's passes are due by its nanosecond-th nanosecond.
    long due_in_second(long nanosecond) const;

    int m_rate;
    std::int64_t m_second; // the next pass: its second and its place in that second
    long m_index = 0;
};

// Whether the passes to come change nothing but the clock, so that a host may sleep until the
// clock's next second or input: the last pass drew nothing (what it did, such as taking a
// dropped picture, may show only in the pass after it), no button is down or pressed, no key
// or drop waits, and the pointer stands where the last pass read it.
bool passes_idle(const Program& program, const Input& input);

} // namespace ravelpix

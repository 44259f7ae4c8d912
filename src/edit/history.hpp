#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "formats/picture.hpp"
#include "platform/display.hpp"

namespace ravelpix {

// Undo and redo of canvas changes. A change is what a stroke (a press of the left button to
// its release) or a dropped picture did to the canvas, kept as the exclusive-or of the canvas
// before and after it: applied once it takes the change back, applied again it makes it anew.
// That holds because nothing else changes the canvas between the changes recorded here.
class History {
  public:
    // What changes kept may take; the oldest go first. A change takes at most about 20 kB, so
    // this holds at least 256 of any kind.
    static constexpr std::size_t byte_budget = 8u << 20;

    // The file names a dropped picture changed, to put back with it.
    struct Names {
        std::string before, after;
    };

    // A press of the left button begins a stroke; its release ends it.
    void begin_stroke(const Picture& canvas);
    void end_stroke(const Picture& canvas);
    bool in_stroke() const { return m_stroke.has_value(); }

    // A change made at once, such as a dropped picture.
    void record(const Picture& before, const Picture& after, std::optional<Names> names = std::nullopt);

    // Each says which file name to show again when the change had names; nothing when there
    // was nothing to take back or to make anew (or a stroke is under way).
    struct Applied {
        std::optional<std::string> file_name;
    };
    std::optional<Applied> undo(Display& display);
    std::optional<Applied> redo(Display& display);

    std::size_t undo_count() const { return m_done.size(); }
    // Whether undo (or redo) would apply a change now.
    bool can_undo() const { return !m_done.empty() && !m_stroke; }
    bool can_redo() const { return !m_undone.empty() && !m_stroke; }
    std::size_t bytes() const { return m_bytes; }

  private:
    enum class Direction { back, forth };
    struct Change {
        // Either the pixels that differ (their indexes and xor values), or, when that is
        // larger, the xor of every pixel, two pixels a byte.
        bool dense = false;
        std::vector<std::uint16_t> indexes;
        std::vector<std::uint8_t> xors;
        std::optional<Names> names;
        std::size_t size() const { return indexes.size() * 2 + xors.size() + sizeof(Change); }
    };

    static Change difference(const Picture& before, const Picture& after);
    // Takes the last change of from, applies it and puts it last in to.
    std::optional<Applied> move_last(std::deque<Change>& from, std::deque<Change>& to, Display& display,
                                     Direction direction);
    // The xor applies the same both ways; only the name to show differs.
    static Applied apply(const Change& change, Display& display, Direction direction);
    void trim();

    std::optional<Picture> m_stroke;
    std::deque<Change> m_done;
    std::deque<Change> m_undone;
    std::size_t m_bytes = 0;
};

} // namespace ravelpix

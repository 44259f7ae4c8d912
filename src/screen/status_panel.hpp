#pragma once
#include "platform/machine.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

// Columns 60 to 80 of the file name row.
inline constexpr std::size_t file_name_room = 21;

// Reprints the status texts, the clock and the pointer position; nothing is erased first.
void draw_status_panel(const PaintState& state, Machine& machine);

} // namespace ravelpix

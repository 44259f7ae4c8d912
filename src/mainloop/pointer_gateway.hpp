#pragma once
#include <cstdint>

#include "platform/machine.hpp"
#include "state/paint_state.hpp"

namespace ravelpix {

inline constexpr std::int16_t show_pointer_function = 1;
inline constexpr std::int16_t read_pointer_function = 3;

// The pointer fields of PaintState, as one mouse_call leaves them.
struct PointerState {
    std::int16_t button_bits = 0;
    std::int16_t pointer_x = 0;
    std::int16_t pointer_y = 0;
    std::int16_t left_down = 0;
    std::int16_t right_down = 0;
};

// The program's one contact with the pointer device. Function 1 shows the pointer and
// function 3 reads it; both derive the two button flags from the button word, which for
// function 1 is the one the previous call left.
PointerState mouse_call(Machine& machine, std::int16_t function, const PointerState& previous);

PointerState pointer_of(const PaintState& state);
void store_pointer(PaintState& state, const PointerState& pointer);

} // namespace ravelpix

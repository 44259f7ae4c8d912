/*
 * Carries the pointer between the host's device and PaintState. pointer_of takes the last state
 * out, mouse_call makes the next from it, and store_pointer puts that back.
 */
#include "mainloop/pointer_gateway.hpp"

namespace ravelpix {

PointerState mouse_call(Machine& machine, std::int16_t function, const PointerState& previous) {
    // Starting from the previous state keeps the position and button word when the device is not
    // read.
    PointerState pointer = previous;
    if (function == show_pointer_function) {
        machine.host.show_pointer();
    } else if (function == read_pointer_function) {
        const PointerSample sample = machine.host.read_pointer();
        pointer.button_bits = static_cast<std::int16_t>(sample.buttons);
        pointer.pointer_x = static_cast<std::int16_t>(sample.screen_x);
        pointer.pointer_y = static_cast<std::int16_t>(sample.screen_y);
    }
    // Derived on each call, whatever the function, with -1 for true, which has all bits set.
    pointer.left_down = (pointer.button_bits & left_button_bit) ? -1 : 0;
    pointer.right_down = (pointer.button_bits & right_button_bit) ? -1 : 0;
    return pointer;
}

PointerState pointer_of(const PaintState& state) {
    return {state.button_bits, state.pointer_x, state.pointer_y, state.left_down, state.right_down};
}

void store_pointer(PaintState& state, const PointerState& pointer) {
    state.button_bits = pointer.button_bits;
    state.pointer_x = pointer.pointer_x;
    state.pointer_y = pointer.pointer_y;
    state.left_down = pointer.left_down;
    state.right_down = pointer.right_down;
}

} // namespace ravelpix

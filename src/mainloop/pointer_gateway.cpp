#include "mainloop/pointer_gateway.hpp"

namespace ravelpix {

void mouse_call(Machine& machine, std::int16_t& function, std::int16_t& buttons, std::int16_t& x, std::int16_t& y,
                std::int16_t& left, std::int16_t& right, std::int16_t build) {
    // There is no driver code to assemble here; the host is the driver.
    if (build == 1) machine.display.clear_viewport();
    if (function == show_pointer_function) {
        machine.host.show_pointer();
    } else if (function == read_pointer_function) {
        const PointerSample sample = machine.host.read_pointer();
        buttons = static_cast<std::int16_t>(sample.buttons);
        x = static_cast<std::int16_t>(sample.screen_x);
        y = static_cast<std::int16_t>(sample.screen_y);
    }
    left = (buttons & left_button_bit) ? -1 : 0;
    right = (buttons & right_button_bit) ? -1 : 0;
}

} // namespace ravelpix

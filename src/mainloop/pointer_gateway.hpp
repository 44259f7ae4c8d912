#pragma once
#include <cstdint>

#include "platform/machine.hpp"

namespace ravelpix {

inline constexpr std::int16_t show_pointer_function = 1;
inline constexpr std::int16_t read_pointer_function = 3;

// The program's one contact with the pointer device. Function 1 shows the pointer (with
// build = 1 the gateway is set up first, which ends by clearing the viewport); function 3
// fills buttons, x and y and derives the two button flags. The function value comes back
// in function, as the driver leaves it.
void mouse_call(Machine& machine, std::int16_t& function, std::int16_t& buttons, std::int16_t& x, std::int16_t& y,
                std::int16_t& left, std::int16_t& right, std::int16_t build);

} // namespace ravelpix

/*
 * Numbers the tools by code; 0, 3 and 10 belong to none.
 */
#pragma once
#include <cstdint>

namespace ravelpix {

enum class ToolCode : std::int16_t {
    ring = 1,
    square = 2,
    fill = 4,
    linear = 5,
    spray = 6,
    x_tool = 7,
    star = 8,
    box = 9,
    eraser = 11,
};

} // namespace ravelpix

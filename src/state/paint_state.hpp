#pragma once
#include <cstdint>
#include <string>

// The program's state record. A leaf: it includes nothing of the program, so every layer can
// read it without reaching up.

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

// Everything a run remembers. Zero-filled at program start; start-up sets the defaults.
struct PaintState {
    std::int16_t pointer_x = 0;
    std::int16_t pointer_y = 0;
    bool left_down = false;
    std::string colour_name;
    ToolCode current_tool{};
    std::string tool_name;
    float current_colour = 0.0f;
    std::int16_t tool_size = 0;
    std::int16_t rainbow_on = 0;
    std::int16_t canvas_x = 0;
    std::int16_t canvas_y = 0;
    std::string file_name;
    std::string answer_text;
    std::string typed_name;
    std::string save_path;
};

} // namespace ravelpix

#pragma once
#include <array>

#include "platform/display.hpp"
#include "tools/tool_code.hpp"

namespace ravelpix {

inline constexpr int button_height = 16;

enum class ButtonCommand { tool, rainbow, size_entry };

// The tool panel's buttons in drawing order: two columns of five, then SIZE below them.
struct ToolButton {
    int x, y, width;
    ButtonCommand command;
    ToolCode tool;
    constexpr PixelRect area() const { return {x, y, x + width - 1, y + button_height - 1}; }
};

inline constexpr std::array<ToolButton, 11> tool_buttons = {{
    {300, 180, 16, ButtonCommand::tool, ToolCode::square},
    {300, 197, 16, ButtonCommand::tool, ToolCode::eraser},
    {300, 214, 16, ButtonCommand::tool, ToolCode::linear},
    {300, 231, 16, ButtonCommand::tool, ToolCode::box},
    {300, 248, 16, ButtonCommand::tool, ToolCode::ring},
    {317, 180, 16, ButtonCommand::tool, ToolCode::x_tool},
    {317, 197, 16, ButtonCommand::tool, ToolCode::spray},
    {317, 214, 16, ButtonCommand::tool, ToolCode::fill},
    {317, 231, 16, ButtonCommand::rainbow, ToolCode{}},
    {317, 248, 16, ButtonCommand::tool, ToolCode::star},
    {300, 265, 33, ButtonCommand::size_entry, ToolCode{}},
}};

// Each button as a raised bevel with its glyph; the inside keeps the background.
void draw_tool_buttons(Display& display);

} // namespace ravelpix

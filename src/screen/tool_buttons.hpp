#pragma once
#include <array>

#include "platform/display.hpp"
#include "tools/tool_catalogue.hpp"

namespace ravelpix {

inline constexpr int button_height = 16;
inline constexpr int tool_button_width = 16;

constexpr PixelRect button_area(ButtonPlace place, int width) {
    return {place.x, place.y, place.x + width - 1, place.y + button_height - 1};
}

// The two buttons of the tool panel that choose no tool.
enum class ButtonCommand { rainbow, size_entry };

struct CommandButton {
    ButtonCommand command;
    ButtonPlace place;
    int width;
    ButtonGlyph glyph;
    constexpr PixelRect area() const { return button_area(place, width); }
};

inline constexpr std::array<CommandButton, 2> command_buttons = {{
    {ButtonCommand::rainbow, {317, 231}, tool_button_width, glyphs::rainbow},
    {ButtonCommand::size_entry, {300, 265}, 33, glyphs::size_letters},
}};

constexpr PixelRect tool_button_area(const ToolRow& row) {
    return button_area(row.button, tool_button_width);
}

// Each button as a raised bevel with its glyph; the inside keeps the background.
void draw_tool_buttons(Display& display);

} // namespace ravelpix

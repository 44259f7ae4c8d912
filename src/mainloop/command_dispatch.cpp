/*
 * Finds the screen region under the pointer and acts on it. Choices that only change PaintState,
 * such as a colour or a tool, are made at once and give Command::none; ending the run or asking a
 * question is handed back to the caller.
 */
#include "mainloop/command_dispatch.hpp"

#include "screen/palette.hpp"
#include "screen/tool_buttons.hpp"
#include "tools/tool_state.hpp"

namespace ravelpix {

namespace {

constexpr PixelRect swatch_area(const ColourEntry& entry) {
    // The far corner is the last pixel inside: with a size of 8, a swatch at x 10 ends at 17.
    return {entry.swatch_x, entry.swatch_y, entry.swatch_x + swatch_size - 1, entry.swatch_y + swatch_size - 1};
}

} // namespace

// No two regions overlap, so the first that holds the pointer is the only one.
Command dispatch_commands(PaintState& state) {
    const int x = state.pointer_x;
    const int y = state.pointer_y;
    for (const ColourEntry& entry : colour_table) {
        if (swatch_area(entry).contains(x, y)) {
            select_colour(state, entry.number);
            return Command::none;
        }
    }
    if (quit_area.contains(x, y)) return Command::quit;
    if (save_area.contains(x, y)) return Command::save_dialogue;
    for (const ToolRow& row : tool_catalogue) {
        if (tool_button_area(row).contains(x, y)) {
            select_tool(state, row.code);
            return Command::none;
        }
    }
    for (const CommandButton& button : command_buttons) {
        if (!button.area().contains(x, y)) continue;
        switch (button.command) {
        case ButtonCommand::rainbow:
            select_rainbow(state);
            break;
        case ButtonCommand::size_entry:
            return Command::size_entry;
        }
        // The break inside the switch leaves only the switch; this one ends the search.
        break;
    }
    return Command::none;
}

} // namespace ravelpix

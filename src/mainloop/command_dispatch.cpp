#include "mainloop/command_dispatch.hpp"

#include "dialogues/save_dialogue.hpp"
#include "dialogues/size_entry.hpp"
#include "screen/palette.hpp"
#include "screen/tool_buttons.hpp"
#include "tools/tool_state.hpp"

namespace ravelpix {

namespace {

constexpr PixelRect swatch_area(const ColourEntry& entry) {
    return {entry.swatch_x, entry.swatch_y, entry.swatch_x + swatch_size - 1, entry.swatch_y + swatch_size - 1};
}

} // namespace

// No two regions overlap, so the first that holds the pointer is the only one.
PassOutcome dispatch_commands(PaintState& state, Machine& machine) {
    const int x = state.pointer_x;
    const int y = state.pointer_y;
    for (const ColourEntry& entry : colour_table) {
        if (swatch_area(entry).contains(x, y)) {
            select_colour(state, entry.number);
            return PassOutcome::continue_pass;
        }
    }
    if (quit_area.contains(x, y)) return PassOutcome::quit_run;
    if (save_area.contains(x, y)) {
        // A window closed during the dialogue leads to the exit offer, as Escape would.
        if (run_save_dialogue(state, machine, SaveVariant::title_bar_save) == DialogueEnd::window_closed)
            return PassOutcome::quit_run;
        return PassOutcome::restart_pass;
    }
    for (const ToolRow& row : tool_catalogue) {
        if (tool_button_area(row).contains(x, y)) {
            select_tool(state, row.code);
            return PassOutcome::continue_pass;
        }
    }
    for (const CommandButton& button : command_buttons) {
        if (!button.area().contains(x, y)) continue;
        switch (button.command) {
        case ButtonCommand::rainbow:
            select_rainbow(state);
            break;
        case ButtonCommand::size_entry:
            if (!size_entry(state, machine)) return PassOutcome::quit_run;
            break;
        }
        break;
    }
    return PassOutcome::continue_pass;
}

} // namespace ravelpix

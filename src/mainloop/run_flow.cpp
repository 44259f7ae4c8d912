#include "mainloop/run_flow.hpp"

#include "export/save_dialogue.hpp"
#include "mainloop/command_dispatch.hpp"
#include "mainloop/pointer_gateway.hpp"
#include "screen/chrome.hpp"
#include "screen/status_panel.hpp"
#include "tools/tool_rendering.hpp"
#include "tools/tool_state.hpp"

namespace ravelpix {

void start_up(PaintState& state, Machine& machine) {
    machine.display.set_mode(12);
    draw_chrome(state, machine.display);
    std::int16_t function = show_pointer_function;
    mouse_call(machine, function, state.button_bits, state.pointer_x, state.pointer_y, state.left_down,
               state.right_down, 1);
    draw_banner(machine.display);
    set_tool_defaults(state);
}

bool run_pass(PaintState& state, Machine& machine) {
    std::int16_t function = read_pointer_function;
    mouse_call(machine, function, state.button_bits, state.pointer_x, state.pointer_y, state.left_down,
               state.right_down, 0);
    draw_status_panel(state, machine);
    if (state.left_down == -1) {
        switch (dispatch_commands(state, machine)) {
        case PassOutcome::quit_run:
            return false;
        case PassOutcome::restart_pass:
            return true;
        case PassOutcome::continue_pass:
            break;
        }
        apply_tool(state, machine);
    }
    const std::string key = machine.keyboard.poll_key();
    return !(key.size() == 1 && key[0] == escape_key);
}

void end_run(PaintState& state, Machine& machine) {
    run_save_dialogue(state, machine, SaveVariant::exit_save);
    Display& display = machine.display;
    display.set_mode(13);
    display.set_mode(12);
    display.set_text_colour(2);
    for (const std::string_view line : farewell_lines)
        display.print_text(line, LineEnd::newline);
    machine.keyboard.wait_key();
}

void run_program(PaintState& state, Machine& machine) {
    start_up(state, machine);
    try {
        while (run_pass(state, machine)) {
        }
    } catch (const WindowClosed&) {
    }
    try {
        end_run(state, machine);
    } catch (const WindowClosed&) {
    }
}

} // namespace ravelpix

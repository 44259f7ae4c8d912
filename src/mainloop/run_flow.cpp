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
    // The viewport set-up left the canvas white; the pointer set-up clears it to black.
    machine.display.clear_viewport();
    store_pointer(state, mouse_call(machine, show_pointer_function, pointer_of(state)));
    draw_banner(machine.display);
    set_tool_defaults(state);
}

bool run_pass(PaintState& state, Machine& machine) {
    store_pointer(state, mouse_call(machine, read_pointer_function, pointer_of(state)));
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
    const Key key = machine.keyboard.poll_key();
    return !(key.is(escape_key) || key.closes());
}

RunEnd end_run(PaintState& state, Machine& machine, RecoveryCopy* recovery) {
    if (run_save_dialogue(state, machine, SaveVariant::exit_save) == DialogueEnd::window_closed)
        return RunEnd::abandoned;
    if (recovery) recovery->discard();
    Display& display = machine.display;
    display.set_mode(13);
    display.set_mode(12);
    display.set_text_colour(2);
    for (const std::string_view line : farewell_lines)
        display.print_text(line, LineEnd::newline);
    machine.keyboard.wait_key();
    return RunEnd::finished;
}

RunEnd run_program(PaintState& state, Machine& machine, RecoveryCopy* recovery) {
    start_up(state, machine);
    while (run_pass(state, machine))
        if (recovery) recovery->keep(machine.display.framebuffer());
    return end_run(state, machine, recovery);
}

} // namespace ravelpix

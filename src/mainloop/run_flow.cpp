#include "mainloop/run_flow.hpp"

#include <algorithm>

#include "dialogues/save_dialogue.hpp"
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

namespace {

// A stroke is everything from a press of the left button to its release.
void follow_strokes(Session& session, const PaintState& state, const Display& display) {
    History& history = session.history;
    if (state.left_down == -1 && !history.in_stroke()) history.begin_stroke(read_canvas(display.framebuffer()));
    if (state.left_down == 0 && history.in_stroke()) history.end_stroke(read_canvas(display.framebuffer()));
}

// A name shown where a longer one stood is padded with blanks, so nothing of the longer one
// stays on the screen.
void show_file_name(PaintState& state, const std::string& name) {
    std::string shown = name;
    const std::size_t old_length = std::min(state.file_name.size(), file_name_room);
    if (shown.size() < old_length) shown.resize(old_length, ' ');
    state.file_name = shown;
}

// In the prompt box, where the save dialogue asks and tells.
void show_drop_message(Session& session, Display& display, const std::string& first, const std::string& second) {
    const std::size_t cover = session.drop_message_length;
    std::size_t longest = 0;
    int row = prompt_question_row;
    for (std::string line : {first, second}) {
        line = line.substr(0, prompt_width);
        longest = std::max(longest, line.size());
        line.resize(std::max(line.size(), cover), ' ');
        display.locate(row++, prompt_column);
        display.print_text(line, LineEnd::newline);
    }
    session.drop_message_length = longest;
}

// A dropped file opens as one change that can be undone; one that cannot be read changes
// nothing and says why.
void take_drop(Session& session, PaintState& state, Machine& machine) {
    const std::optional<std::string> path = machine.host.poll_drop();
    if (!path) return;
    if (!session.read_picture) return;
    const OpenedPicture opened = session.read_picture(*path);
    if (!opened.picture) {
        show_drop_message(session, machine.display, "Cannot Open " + shown_name(*path), opened.error);
        return;
    }
    History& history = session.history;
    const bool stroke = history.in_stroke();
    const Picture before = read_canvas(machine.display.framebuffer());
    if (stroke) history.end_stroke(before);
    draw_picture(machine.display, *opened.picture);
    history.record(before, *opened.picture, History::Names{state.file_name, opened.name});
    show_file_name(state, opened.name);
    if (stroke) history.begin_stroke(*opened.picture);
}

void edit_key(Session& session, PaintState& state, Machine& machine, const Key& key) {
    std::optional<History::Applied> applied;
    if (key.is_control('z'))
        applied = session.history.undo(machine.display);
    else if (key.is_control('y') || key.is_control('Z'))
        applied = session.history.redo(machine.display);
    if (applied && applied->file_name) show_file_name(state, *applied->file_name);
}

} // namespace

bool run_pass(PaintState& state, Machine& machine, Session* session) {
    store_pointer(state, mouse_call(machine, read_pointer_function, pointer_of(state)));
    if (session) follow_strokes(*session, state, machine.display);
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
    if (session) take_drop(*session, state, machine);
    const Key key = machine.keyboard.poll_key();
    if (session && key.kind == Key::Kind::control) edit_key(*session, state, machine, key);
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

RunEnd run_program(PaintState& state, Machine& machine, Session* session) {
    start_up(state, machine);
    if (session && session->opened && session->opened->picture) {
        draw_picture(machine.display, *session->opened->picture);
        state.file_name = session->opened->name;
    }
    if (session && !session->start_note.empty()) show_drop_message(*session, machine.display, session->start_note, "");
    RecoveryCopy* recovery = session ? session->recovery : nullptr;
    while (run_pass(state, machine, session))
        if (recovery) recovery->keep(machine.display.framebuffer());
    return end_run(state, machine, recovery);
}

} // namespace ravelpix

#include "mainloop/run_flow.hpp"

#include <algorithm>

#include "dialogues/save_dialogue.hpp"
#include "mainloop/command_dispatch.hpp"
#include "platform/key_codes.hpp"
#include "dialogues/size_entry.hpp"
#include "screen/chrome.hpp"
#include "screen/status_panel.hpp"
#include "tools/tool_rendering.hpp"
#include "tools/tool_state.hpp"

namespace ravelpix {

void start_up(PaintState& state, Machine& machine) {
    machine.display.clear_screen();
    draw_chrome(state, machine.display);
    // The viewport set-up left the canvas white; the pointer set-up clears it to black.
    machine.display.clear_viewport();
    machine.pointer_shown = true;
    draw_banner(machine.display);
    set_tool_defaults(state);
}

namespace {

void store_pointer(PaintState& state, const PointerSample& sample) {
    state.pointer_x = static_cast<std::int16_t>(sample.screen_x);
    state.pointer_y = static_cast<std::int16_t>(sample.screen_y);
    state.left_down = (sample.buttons & left_button_bit) != 0;
}

// A stroke is everything from a press of the left button to its release.
void follow_strokes(Session& session, const PaintState& state, const Display& display) {
    History& history = session.history;
    if (state.left_down && !history.in_stroke()) history.begin_stroke(read_canvas(display.framebuffer()));
    if (!state.left_down && history.in_stroke()) history.end_stroke(read_canvas(display.framebuffer()));
}

// A name shown where a longer one stood is padded with blanks, so nothing of the longer one
// stays on the screen.
void show_file_name(PaintState& state, const std::string& name) {
    std::string shown = name;
    const std::size_t old_length = std::min(state.file_name.size(), file_name_room);
    if (shown.size() < old_length) shown.resize(old_length, ' ');
    state.file_name = shown;
}

// A message about a drop goes: a good drop or the next question takes its place.
void erase_drop_message(Session& session, Display& display) {
    display.erase_cells(prompt_question_row, prompt_column, 2, static_cast<int>(session.drop_message_length),
                        background_colour);
    session.drop_message_length = 0;
}

// In the prompt box, where the save dialogue asks and tells.
void show_drop_message(Session& session, Display& display, const std::string& first, const std::string& second) {
    erase_drop_message(session, display);
    std::size_t longest = 0;
    int row = prompt_question_row;
    for (std::string line : {first, second}) {
        line = line.substr(0, prompt_width);
        longest = std::max(longest, line.size());
        display.locate(row++, prompt_column);
        display.print_text(line, LineEnd::newline);
    }
    session.drop_message_length = longest;
}

// The line the start put in the prompt box goes before anything else is asked or told there:
// at the first press of the left button, or, as any message there, at the next question.
void cover_start_notice(Session& session, Display& display) {
    if (session.start_notice.empty()) return;
    erase_drop_message(session, display);
    session.start_notice.clear();
}

// A dropped file opens as one change that can be undone; one that cannot be read changes
// nothing and says why.
void take_drop(Session& session, PaintState& state, Machine& machine) {
    const std::optional<Drop> drop = machine.input.take_drop();
    if (!drop) return;
    if (!drop->local) {
        show_drop_message(session, machine.display, "Cannot Open: not a local file", "");
        return;
    }
    if (!session.read_picture) return;
    const OpenedPicture opened = session.read_picture(drop->path);
    if (!opened.picture) {
        // A replayed refusal brings the name the recorded run showed.
        const std::string name = opened.name.empty() ? shown_name(drop->path) : opened.name;
        show_drop_message(session, machine.display, "Cannot Open " + name, opened.error);
        return;
    }
    erase_drop_message(session, machine.display);
    History& history = session.history;
    const bool stroke = history.in_stroke();
    const Picture before = read_canvas(machine.display.framebuffer());
    if (stroke) history.end_stroke(before);
    draw_picture(machine.display, *opened.picture);
    history.record(before, *opened.picture, History::Names{state.file_name, opened.name});
    show_file_name(state, opened.name);
    if (stroke) history.begin_stroke(*opened.picture);
}

// A line the host told goes where the start's line goes, and as it goes: at the next press of
// the left button. It waits for the button to be up, so that the press under way does not
// take it away at once.
void take_notice(Session& session, const PaintState& state, Machine& machine) {
    if (state.left_down) return;
    const std::optional<std::string> line = machine.input.take_notice();
    if (!line) return;
    const std::size_t end = line->find('\n');
    show_drop_message(session, machine.display, line->substr(0, end),
                      end == std::string::npos ? std::string() : line->substr(end + 1));
    session.start_notice = *line;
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

bool finish_pass(PaintState& state, Machine& machine, Session* session) {
    if (state.left_down) apply_tool(state, machine);
    if (session) {
        take_drop(*session, state, machine);
        take_notice(*session, state, machine);
    }
    const std::optional<Key> key = machine.input.take_key(false);
    if (!key) return true;
    if (session && key->kind == Key::Kind::control) edit_key(*session, state, machine, *key);
    return !(key->is(escape_key) || key->closes());
}

Task<RunEnd> end_run(PaintState& state, Machine& machine, RecoveryCopy* recovery) {
    const DialogueEnd offer = co_await run_save_dialogue(state, machine, SaveVariant::exit_save);
    if (offer == DialogueEnd::window_closed) co_return RunEnd::abandoned;
    // The copy goes once the picture is saved or the user said no; any other answer ("Y",
    // "yes", nothing) keeps it as the canvas stands.
    if (recovery && (offer == DialogueEnd::saved || state.answer_text == "n" || state.answer_text == "N"))
        recovery->discard();
    else if (recovery)
        recovery->keep_unsaved(machine.display.framebuffer());
    Display& display = machine.display;
    display.clear_screen();
    display.set_text_colour(2);
    for (const std::string_view line : farewell_lines)
        display.print_text(line, LineEnd::newline);
    co_await machine.next_key();
    co_return RunEnd::finished;
}

Task<RunEnd> run_program(PaintState& state, Machine& machine, Session* session) {
    start_up(state, machine);
    if (session && session->opened && session->opened->picture) {
        draw_picture(machine.display, *session->opened->picture);
        state.file_name = session->opened->name;
    }
    if (session && !session->start_notice.empty())
        show_drop_message(*session, machine.display, session->start_notice, "");
    for (;;) {
        store_pointer(state, co_await machine.next_pass());
        if (session) follow_strokes(*session, state, machine.display);
        draw_status_panel(state, machine);
        if (session && state.left_down) cover_start_notice(*session, machine.display);
        const Command command = state.left_down ? dispatch_commands(state) : Command::none;
        if (command == Command::quit) break;
        if (command == Command::save_dialogue) {
            if (session) erase_drop_message(*session, machine.display);
            const DialogueEnd end = co_await run_save_dialogue(state, machine, SaveVariant::title_bar_save);
            if (end == DialogueEnd::saved && session && session->recovery)
                session->recovery->saved(machine.display.framebuffer());
            // A window closed during the dialogue leads to the exit offer, as Escape would.
            if (end == DialogueEnd::window_closed) break;
            continue;
        }
        if (command == Command::size_entry && !co_await size_entry(state, machine)) break;
        if (!finish_pass(state, machine, session)) break;
    }
    if (session) {
        erase_drop_message(*session, machine.display);
        session->left_screen = machine.display.framebuffer();
    }
    co_return co_await end_run(state, machine, session ? session->recovery : nullptr);
}

} // namespace ravelpix

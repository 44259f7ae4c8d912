/*
 * Runs the save conversation as a coroutine on fixed screen rows: a question, then a name, then a
 * progress line while the canvas is written out. The answer, name and path go into PaintState as
 * soon as they are known, so they stay there after a failed save. The variant picks the question's
 * wording, what a failure leads to and whether a success changes the name shown.
 */
#include "dialogues/save_dialogue.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "dialogues/line_input.hpp"
#include "formats/image_program.hpp"
#include "platform/latin1.hpp"

namespace ravelpix {

namespace {

constexpr std::string_view progress_text = "Please Wait (Saving)...";
constexpr std::string_view complete_text = "Save Is Now Complete!";
constexpr std::string_view name_prompt = "Enter Name Of To Save As:";

std::string_view question_of(SaveVariant variant) {
    return variant == SaveVariant::title_bar_save ? "Really Save:(Y/N)" : "Do you Want To Save:(Y/N)";
}

// Only a to z change; an accented Latin-1 letter keeps its case.
std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Pads with blanks to the length of the progress text, so that a shorter message leaves none of it
// standing; a longer one is printed whole.
void show_on_progress_row(Display& display, std::string_view text) {
    std::string shown(text);
    shown.resize(std::max(shown.size(), progress_text.size()), ' ');
    display.locate(prompt_message_row, prompt_column);
    display.print_text(shown, LineEnd::newline);
}

} // namespace

// The references are used again after each wait, so state and machine must outlive the task.
Task<DialogueEnd> run_save_dialogue(PaintState& state, Machine& machine, SaveVariant variant) {
    Display& display = machine.display;
    for (;;) {
        display.locate(prompt_question_row, prompt_column);
        std::optional<std::string> answer = co_await input_line(machine, std::string(question_of(variant)));
        if (!answer) co_return DialogueEnd::window_closed;
        state.answer_text = std::move(*answer);
        if (state.answer_text != "y") co_return DialogueEnd::not_saved;
        display.locate(prompt_name_row, prompt_column);
        std::optional<std::string> name = co_await input_line(machine, std::string(name_prompt));
        if (!name) co_return DialogueEnd::window_closed;
        state.typed_name = std::move(*name);
        display.locate(prompt_message_row, prompt_column);
        display.print_text(progress_text, LineEnd::newline);
        state.save_path = state.typed_name + ".bas";
        // A name of blanks or nothing would be a hidden ".bas": refused as a bad name is.
        // The name is Latin-1 on the screen; the system's file names are UTF-8.
        const bool blank = state.typed_name.find_first_not_of(' ') == std::string::npos;
        // A blank name gets its error here and never reaches the writer.
        if (const auto error = blank ? file_error(EINVAL)
                                     : save_image_program(machine.output, read_canvas(display.framebuffer()),
                                                          utf8_from_latin1(state.save_path), variant)) {
            show_on_progress_row(display, error->message);
            if (variant == SaveVariant::title_bar_save) co_return DialogueEnd::not_saved;
            // Back to the first question, not just the name, so the user can still decline to
            // save.
            continue;
        }
        if (variant == SaveVariant::title_bar_save) {
            // Typed "cat", the picture is written to cat.bas and its name becomes CAT.
            state.file_name = upper_case(state.typed_name);
            display.locate(prompt_message_row, prompt_column);
            display.print_text(complete_text, LineEnd::newline);
        }
        co_return DialogueEnd::saved;
    }
}

} // namespace ravelpix

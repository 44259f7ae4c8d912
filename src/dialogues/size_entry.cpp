/*
 * Places the cursor, waits for a number and sets the tool size only if one came; a closed window
 * changes nothing.
 */
#include "dialogues/size_entry.hpp"

#include "dialogues/line_input.hpp"
#include "tools/tool_state.hpp"

namespace ravelpix {

Task<bool> size_entry(PaintState& state, Machine& machine) {
    machine.display.locate(size_entry_row, size_entry_column);
    const std::optional<std::int16_t> size = co_await input_number(machine, "");
    if (size) set_tool_size(state, *size);
    co_return size.has_value();
}

} // namespace ravelpix

/*
 * Checks which command a press at a screen point triggers and what the program then shows.
 * command_at writes the pointer into the state and calls dispatch_commands directly, so the table
 * of points tests the regions without the main loop. The other tests replay whole scripts and read
 * the resulting state, screen text and canvas.
 */
#include <gtest/gtest.h>

#include "mainloop/command_dispatch.hpp"
#include "test_support.hpp"
#include "tools/tool_state.hpp"

namespace ravelpix {
namespace {

using testing::ProgramRun;
using testing::text_row;

// What a button-down pass at a point did, in words.
std::string command_at(int x, int y) {
    ProgramRun program("pass\n");
    program.run();
    PaintState& state = program.state;
    // Values no command sets, so any change shows.
    state.current_tool = ToolCode{};
    // Colours are selected as whole numbers, so 0.5 cannot be mistaken for one, and the tool code
    // 0 above belongs to no tool.
    state.current_colour = 0.5f;
    state.pointer_x = static_cast<std::int16_t>(x);
    state.pointer_y = static_cast<std::int16_t>(y);
    switch (dispatch_commands(state)) {
    case Command::quit:
        return "quit";
    case Command::save_dialogue:
        return "save";
    case Command::size_entry:
        return "size";
    case Command::none:
        break;
    }
    // select_rainbow changes neither the tool nor the colour number, so only this flag gives it
    // away.
    if (state.rainbow_on) return "rainbow";
    if (state.current_tool != ToolCode{}) return "tool " + std::to_string(static_cast<int>(state.current_tool));
    if (state.current_colour != 0.5f) return "colour " + std::to_string(static_cast<int>(state.current_colour));
    return "none";
}

TEST(CommandDispatch, EveryRegionIsHitExactlyWithinItsBounds) {
    struct Case {
        int x, y;
        const char* command;
    };
    // Points sit on the edges of the regions and just outside them. The swatch at (50, 250) is 11
    // pixels wide, so x = 60 still hits and 61 misses. A tool button is 16 wide: 300 to 315 hit,
    // 316 falls in the gap before the next column at 317.
    const Case cases[] = {
        {50, 250, "colour 1"},  {60, 260, "colour 1"}, {61, 255, "none"},       {64, 255, "none"},
        {155, 275, "colour 0"}, {166, 270, "none"},    {95, 255, "colour 4"},   {90, 255, "colour 3"},
        {92, 255, "none"},      {50, 265, "colour 9"}, {140, 265, "colour 15"}, {150, 260, "colour 7"},
        {155, 250, "colour 8"}, {50, 261, "none"},     {50, 264, "none"},       {300, 196, "none"},
        {317, 213, "none"},     {316, 185, "none"},    {300, 180, "tool 2"},    {315, 195, "tool 2"},
        {300, 197, "tool 11"},  {300, 214, "tool 5"},  {300, 231, "tool 9"},    {300, 248, "tool 1"},
        {317, 180, "tool 7"},   {317, 197, "tool 6"},  {317, 214, "tool 4"},    {317, 231, "rainbow"},
        {332, 246, "rainbow"},  {332, 263, "tool 8"},  {333, 250, "none"},      {299, 190, "none"},
        {300, 265, "size"},     {332, 280, "size"},    {333, 270, "none"},      {300, 264, "none"},
        {300, 281, "none"},     {30, 10, "save"},      {0, 4, "save"},          {31, 10, "none"},
        {72, 4, "quit"},        {103, 16, "quit"},     {104, 10, "none"},       {50, 3, "none"},
        {50, 17, "none"},       {0, 3, "none"},        {155, 125, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command_at(c.x, c.y), c.command) << "(" << c.x << "," << c.y << ")";
}

TEST(CommandDispatch, RainbowModeThroughTheButtonsAsAUserSeesIt) {
    // The point (320, 235) lies on the rainbow button, which starts at (317, 231).
    ProgramRun rainbow("move 320 235\ndown\npass\nup\npass\n");
    rainbow.run();
    // The label takes 17 characters and the padded name 8, hence 25.
    EXPECT_EQ(text_row(rainbow.framebuffer, 14).substr(47, 25), "Selected Color:  rainbow ");
    EXPECT_EQ(rainbow.state.rainbow_on, 1);
    EXPECT_EQ(rainbow.state.current_tool, ToolCode::square);
    // The click's own pass already stamped a random colour (at the button, clipped away).
    EXPECT_EQ(rainbow.machine.random.seed(), testing::seed_after_one_draw);

    // The second press point, (52, 252), is inside the blue swatch; choosing a plain colour has to
    // end rainbow mode.
    ProgramRun swatch("move 320 235\ndown\npass\nmove 52 252\npass\nup\npass\n");
    swatch.run();
    EXPECT_EQ(swatch.state.rainbow_on, 0);
    EXPECT_EQ(text_row(swatch.framebuffer, 14).substr(47, 25), "Selected Color:  blue    ");
}

TEST(CommandDispatch, SizeEntryReadsAtTheSizeRowAndTheSamePassStamps) {
    ProgramRun program("move 310 270\ndown\npass\nup\ntype 150\nkey enter\npass\n");
    program.run();
    // 150 is also max_tool_size, so the largest allowed entry is stored as typed.
    EXPECT_EQ(program.state.tool_size, 150);
    EXPECT_EQ(text_row(program.framebuffer, 16).substr(47, 17), "Tool Size:   150 ");
    // A 150 square at the SIZE button reaches the canvas's lower right part.
    EXPECT_EQ(program.canvas(200, 200), 15);
    // The square's upper left corner is 150 pixels before its reference point on each axis, so a
    // corner at (105, 95) means a reference point of (255, 245), beyond the canvas. The next two
    // checks look one pixel outside the left and top edges, where the canvas must still be black.
    EXPECT_EQ(program.canvas(105, 95), 15);
    EXPECT_EQ(program.canvas(104, 100), 0);
    EXPECT_EQ(program.canvas(105, 94), 0);
}

} // namespace
} // namespace ravelpix

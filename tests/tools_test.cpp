/*
 * Applies the drawing tools to a started program and counts the pixels left on the canvas, which
 * pins down their extents, clipping, size rules and use of random numbers. ToolTest runs a
 * one-line script, then stamp() writes tool, size and pointer into the shared state and applies
 * the tool directly, while count(), painted() and at() read the result back in canvas coordinates.
 * Stamps pile up until clear() is called, so the expected totals depend on the order of calls. The
 * random tests keep a second generator in step with the program's, and the two agree only while
 * both have drawn equally many numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "mainloop/command_dispatch.hpp"
#include "platform/rounding.hpp"
#include "test_support.hpp"
#include "tools/tool_rendering.hpp"
#include "tools/tool_state.hpp"

namespace ravelpix {
namespace {

using testing::count_colour;
using testing::ProgramRun;

// A started program whose tool is applied by hand at a pointer position.
struct ToolTest : ::testing::Test {
    // Must stay declared before state, which refers to a member of it: members are built in the
    // order of their declaration.
    ProgramRun program{"pass\n"};
    PaintState& state = program.state;
    void SetUp() override { program.run(); }

    // Does not clear first, so a test can erase from, or fill around, what an earlier stamp left.
    // The tool works from a reference point up and left of the pointer: screen (155, 125) gives
    // canvas (100, 100).
    void stamp(ToolCode tool, int size, int pointer_x, int pointer_y) {
        select_tool(state, tool);
        state.tool_size = static_cast<std::int16_t>(size);
        state.pointer_x = static_cast<std::int16_t>(pointer_x);
        state.pointer_y = static_cast<std::int16_t>(pointer_y);
        apply_tool(state, program.machine);
    }
    // Canvas pixels of a colour in a canvas rectangle.
    int count(int left, int top, int right, int bottom, int colour = 15) const {
        // Both ends count, so 90 to 104 is 15 columns. The canvas starts at screen (50, 20), which
        // makes canvas (90, 90) the screen pixel (140, 110).
        return count_colour(program.framebuffer, canvas_rect.left + left, canvas_rect.top + top, canvas_rect.left + right, canvas_rect.top + bottom, colour);
    }
    // Whatever is not colour 0 counts as painted. Comparing this total with the count in a small
    // rectangle proves that nothing landed outside it.
    int painted() const { return 201 * 201 - count(0, 0, 200, 200, 0); }
    int at(int x, int y) const { return program.canvas(x, y); }
    void clear() { program.machine.display.clear_viewport(); }
};

TEST_F(ToolTest, SquareEraserAndBoxCoverTheSquareUpAndLeftOfTheHotSpot) {
    // The square runs from reference minus size to reference plus 4: 100 - 10 = 90 up to 104, so
    // 15 by 15 = 225 pixels.
    stamp(ToolCode::square, 10, 155, 125);
    EXPECT_EQ(state.canvas_x, 100);
    EXPECT_EQ(state.canvas_y, 100);
    EXPECT_EQ(count_colour(program.framebuffer, 140, 110, 154, 124, 15), 225);
    EXPECT_EQ(painted(), 225);

    // Stamped over the white square without clearing: size 2 blacks out 98 to 104, 7 by 7 = 49
    // pixels.
    stamp(ToolCode::eraser, 2, 155, 125);
    EXPECT_EQ(count(98, 98, 104, 104, 0), 49);
    EXPECT_EQ(painted(), 225 - 49);

    clear();
    stamp(ToolCode::box, 10, 155, 125);
    // An outline of side 15 has 4 * 14 pixels, as each corner belongs to two sides.
    EXPECT_EQ(painted(), 4 * 14);
    EXPECT_EQ(count(90, 90, 104, 90), 15);
    EXPECT_EQ(count(91, 91, 103, 103, 0), 13 * 13);
}

TEST_F(ToolTest, RingAndXToolAroundTheReferencePoint) {
    stamp(ToolCode::ring, 10, 155, 125);
    for (const auto& [x, y] : {std::pair{110, 100}, {90, 100}, {100, 90}, {100, 110}})
        EXPECT_EQ(at(x, y), 15);
    // The exact outline is left open; only the four extreme points, an empty centre and the
    // bounding square are fixed.
    EXPECT_EQ(painted(), count(90, 90, 110, 110));
    EXPECT_EQ(at(100, 100), 0);

    clear();
    stamp(ToolCode::x_tool, 10, 155, 125);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(at(90 + i, 90 + i), 15);
        EXPECT_EQ(at(90 + i, 100 - i), 15);
    }
    // Two diagonals of 11 pixels share the middle one at (95, 95), hence 21.
    EXPECT_EQ(painted(), 21);
}

TEST_F(ToolTest, LinearRunsFromLeftOfTheSquareToItsCorner) {
    stamp(ToolCode::linear, 10, 155, 125);
    EXPECT_EQ(at(88, 98), 15);
    EXPECT_EQ(at(104, 104), 15);
    // One pixel for each column from 88 to 104. The line starts two pixels further left than the
    // square's edge at 90.
    EXPECT_EQ(painted(), 17);
}

TEST_F(ToolTest, StarTipsAndInnerPoints) {
    // The centre is the reference point less the size, (90, 90). The tips lie 10 away from it and
    // the inner points half of that, 5 away.
    stamp(ToolCode::star, 10, 155, 125);
    for (const auto& [x, y] :
         {std::pair{90, 90}, {90, 85}, {90, 95}, {95, 90}, {85, 90}, {80, 80}, {100, 80}, {100, 100}, {80, 100}})
        EXPECT_EQ(at(x, y), 15) << x << "," << y;
    EXPECT_EQ(painted(), count(80, 80, 100, 100));
    EXPECT_EQ(at(90, 84), 0);
    EXPECT_EQ(at(96, 90), 0);
}

TEST_F(ToolTest, OddStarSizesRoundTheInnerPointsHalfToEven) {
    struct Case {
        int pointer_x, centre_x, left_inner, right_inner;
    };
    // Half of 11 is 5.5, so the inner points fall between pixels. Around centre 89, 83.5 and 94.5
    // become 84 and 94; around 90, 84.5 and 95.5 become 84 and 96. Rounding halves upwards would
    // give 95 and 85 instead of 94 and the second 84.
    for (const Case c : {Case{155, 89, 84, 94}, Case{156, 90, 84, 96}}) {
        clear();
        stamp(ToolCode::star, 11, c.pointer_x, 125);
        const int y = 89;
        EXPECT_EQ(at(c.centre_x, y), 15);
        EXPECT_EQ(count(c.left_inner, y, c.right_inner, y), c.right_inner - c.left_inner + 1) << c.pointer_x;
        EXPECT_EQ(at(c.left_inner - 1, y), 0) << c.pointer_x;
        EXPECT_EQ(at(c.right_inner + 1, y), 0) << c.pointer_x;
    }
}

TEST_F(ToolTest, SizeZeroShapes) {
    struct Case {
        ToolCode tool;
        int expected_pixels;
        int colour;
    };
    // cx = cy = 100 throughout.
    const Case cases[] = {
        {ToolCode::square, 25, 15}, {ToolCode::box, 16, 15},  {ToolCode::x_tool, 1, 15}, {ToolCode::star, 1, 15},
        {ToolCode::ring, 1, 15},    {ToolCode::spray, 1, 15}, {ToolCode::linear, 7, 15},
    };
    // Size 0 is not empty: the fixed 4 pixels beyond the reference point still give a 5 by 5
    // square and a box outline of 16, and the line still crosses 7 columns.
    for (const Case& c : cases) {
        clear();
        stamp(c.tool, 0, 155, 125);
        EXPECT_EQ(painted(), c.expected_pixels) << static_cast<int>(c.tool);
    }
    clear();
    stamp(ToolCode::square, 0, 155, 125);
    EXPECT_EQ(count(100, 100, 104, 104), 25);
    clear();
    stamp(ToolCode::spray, 0, 155, 125);
    // With size 0 the random part vanishes, leaving only the spray's fixed offset of 1 from the
    // reference point.
    EXPECT_EQ(at(101, 101), 15);
    clear();
    stamp(ToolCode::linear, 0, 155, 125);
    EXPECT_EQ(at(98, 98), 15);
    EXPECT_EQ(at(104, 104), 15);
}

TEST_F(ToolTest, NegativeSizesReachDownAndRightAndTheRingDrawsNothing) {
    // Here 100 + 20 = 120 is the far edge and 104 the near one, so the corners come in reverse
    // order and the side is 17.
    stamp(ToolCode::square, -20, 155, 125);
    EXPECT_EQ(count(104, 104, 120, 120), 17 * 17);
    EXPECT_EQ(painted(), 17 * 17);
    clear();
    stamp(ToolCode::ring, -20, 155, 125);
    EXPECT_EQ(painted(), 0);
    clear();
    // The dots are left to pile up, since only the range matters: 100 + 20r + 1 lies between 101
    // and 121 for r from 0 to 1.
    for (int i = 0; i < 500; ++i)
        stamp(ToolCode::spray, -20, 155, 125);
    EXPECT_EQ(painted(), count(101, 101, 121, 121));
    // The most negative size the entry takes still draws and clips without harm.
    clear();
    for (const ToolCode tool : {ToolCode::square, ToolCode::linear, ToolCode::x_tool, ToolCode::star, ToolCode::box,
                                ToolCode::spray, ToolCode::ring})
        stamp(tool, -32768, 639, 479);
    stamp(ToolCode::square, -32768, 0, 0);
    // Holds only if each canvas pixel that is not black has colour 8 or 15.
    EXPECT_EQ(count(0, 0, 200, 200, 8) + count(0, 0, 200, 200, 15), 201 * 201 - count(0, 0, 200, 200, 0));
}

TEST_F(ToolTest, ASixtySquareFromTheSquareButtonIsClippedAtTheRightEdge) {
    // Start from another tool, so that the change to the square below can only come from the
    // button press.
    select_tool(state, ToolCode::ring);
    state.tool_size = 60;
    state.pointer_x = 307;
    state.pointer_y = 187;
    ASSERT_EQ(dispatch_commands(state), Command::none);
    EXPECT_EQ(state.current_tool, ToolCode::square);
    apply_tool(state, program.machine);
    // The reference point is (252, 162), so the square spans columns 192 to 256 and rows 102 to
    // 166. Only columns 192 to 200 are on the canvas: 9 by 65 pixels.
    EXPECT_EQ(count(192, 102, 200, 166), 9 * 65);
    EXPECT_EQ(painted(), 9 * 65);
}

TEST_F(ToolTest, FillStopsAtItsOwnColourAndAtTheCanvasEdges) {
    stamp(ToolCode::box, 30, 155, 125); // outline (70,70)-(104,104)
    stamp(ToolCode::fill, 0, 145, 115); // seed (90,90)
    EXPECT_EQ(count(70, 70, 104, 104), 35 * 35);
    EXPECT_EQ(painted(), 35 * 35);
    stamp(ToolCode::fill, 0, 145, 115); // the seed has the colour already
    EXPECT_EQ(painted(), 35 * 35);
    clear();
    stamp(ToolCode::box, 30, 155, 125);
    stamp(ToolCode::fill, 0, 60, 30); // seed (5,5), outside the box: up to the canvas edges
    // The 33 by 33 inside of the box stays black, because the outline has the fill colour and
    // stops the flood coming from outside.
    EXPECT_EQ(count(71, 71, 103, 103, 0), 33 * 33);
    EXPECT_EQ(painted(), 201 * 201 - 33 * 33);
    EXPECT_EQ(count_colour(program.framebuffer, 49, 19, 251, 19, 8), 203) << "the border stays";
    select_colour(state, 4);
    stamp(ToolCode::fill, 0, 20, 20); // seed off the canvas
    EXPECT_EQ(count(0, 0, 200, 200, 4), 0);
    stamp(ToolCode::fill, 0, 145, 115); // colour 4 is bounded by colour 4 only: white is painted over
    EXPECT_EQ(count(0, 0, 200, 200, 4), 201 * 201);
}

TEST_F(ToolTest, SprayStaysInItsSquareAndUsesXFirst) {
    // Must start from the same state as the program's generator, so this also relies on start-up
    // drawing no random numbers.
    Random replica = Random();
    std::array<bool, 121> reached{};
    for (int i = 0; i < 3000; ++i) {
        // A fresh canvas and a new colour for every stamp, so each dot is seen on its own.
        clear();
        // Runs through 1 to 15 and skips 0, which could not be told from the cleared canvas.
        const int colour = 1 + i % 15;
        select_colour(state, colour);
        stamp(ToolCode::spray, 10, 155, 125);
        // The x value has to be drawn before y, in the same order as the tool. The sum is narrowed
        // to single precision before rounding, as a different precision could tip a value near a
        // half to the next pixel.
        const int x = round_half_even(to_single(100 - static_cast<double>(replica.random_unit()) * 10 + 1));
        const int y = round_half_even(to_single(100 - static_cast<double>(replica.random_unit()) * 10 + 1));
        ASSERT_EQ(at(x, y), colour) << "stamp " << i;
        ASSERT_EQ(painted(), 1) << "stamp " << i;
        ASSERT_TRUE(x >= 91 && x <= 101 && y >= 91 && y <= 101) << x << "," << y;
        // Rows of 11 starting at 91: pixel (101, 101) is index 10 * 11 + 10 = 120, the last one. A
        // corner comes up about once in 400 stamps, hence the 3000 rounds.
        reached[static_cast<std::size_t>((y - 91) * 11 + x - 91)] = true;
    }
    EXPECT_TRUE(std::all_of(reached.begin(), reached.end(), [](bool r) { return r; }))
        << "every pixel of the square is reached";
}

TEST(ToolState, SelectionsAndTheirRules) {
    PaintState state;
    set_tool_defaults(state);
    // Names are padded with blanks to eight characters, and the comparison includes the padding.
    EXPECT_EQ(state.tool_name, "square  ");
    EXPECT_EQ(state.colour_name, "white   ");
    EXPECT_EQ(state.tool_size, 10);
    EXPECT_EQ(drawing_colour(state), 15);

    // Rainbow mode replaces the colour name but not the tool, and survives a change of tool.
    // Picking a plain colour ends it.
    select_rainbow(state);
    EXPECT_EQ(state.colour_name, "rainbow ");
    EXPECT_EQ(state.current_tool, ToolCode::square);
    select_tool(state, ToolCode::x_tool);
    EXPECT_EQ(state.tool_name, "X tool  ");
    EXPECT_EQ(state.rainbow_on, 1);
    select_colour(state, 3);
    EXPECT_EQ(state.rainbow_on, 0);
    EXPECT_EQ(state.colour_name, "turqiuse");
    EXPECT_EQ(state.current_colour, 3.0f);

    struct Size {
        std::int16_t typed, stored;
    };
    // Only the upper end is limited, to 150. Zero and negative sizes are stored as typed.
    for (const Size s : {Size{200, 150}, Size{150, 150}, Size{151, 150}, Size{0, 0}, Size{-7, -7}}) {
        set_tool_size(state, s.typed);
        EXPECT_EQ(state.tool_size, s.stored);
    }
    struct Colour {
        float value;
        int drawn;
    };
    // Halves go to the even number, so 8.5 gives 8 but 9.5 gives 10. The result is not capped
    // here: 15.5 gives 16.
    for (const Colour c : {Colour{8.5f, 8}, Colour{9.5f, 10}, Colour{15.5f, 16}, Colour{1.49f, 1}}) {
        state.current_colour = c.value;
        EXPECT_EQ(drawing_colour(state), c.drawn) << c.value;
    }
}

TEST_F(ToolTest, RainbowColoursFollowTheGeneratorAndTheEraserStaysBlack) {
    select_rainbow(state);
    Random replica;
    for (int i = 0; i < 200; ++i) {
        stamp(ToolCode::square, 0, 155, 125);
        // The value lies from 1 up to just below 16, so it can round to 16, which shows up on the
        // canvas as 15.
        const float expected = static_cast<float>(static_cast<double>(replica.random_unit()) * 15 + 1);
        ASSERT_EQ(state.current_colour, expected);
        ASSERT_EQ(at(100, 100), std::min(15, round_half_even(expected)));
    }
    stamp(ToolCode::eraser, 0, 155, 125);
    // The eraser uses up a rainbow number although it paints black; without this step the replica
    // would fall one behind.
    replica.random_unit();
    EXPECT_EQ(at(100, 100), 0);
    stamp(ToolCode::spray, 0, 155, 125); // colour, then x, then y
    for (int i = 0; i < 3; ++i)
        replica.random_unit();
    // Equal seeds show that exactly as many numbers were drawn as expected, including those with
    // no visible effect.
    EXPECT_EQ(program.machine.random.seed(), replica.seed());
    select_colour(state, 0);
    const std::uint32_t seed = program.machine.random.seed();
    stamp(ToolCode::square, 0, 155, 125);
    EXPECT_EQ(program.machine.random.seed(), seed) << "no random number without rainbow mode";
}

} // namespace
} // namespace ravelpix

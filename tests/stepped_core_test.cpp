// The stepped core on its own: the Task the dialogues wait in, the Stepping they wait on and
// the Program that steps them, used as the program uses them and misused as it must not be.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dialogues/line_input.hpp"
#include "mainloop/program.hpp"
#include "mainloop/run.hpp"
#include "test_support.hpp"

namespace ravelpix {
namespace {

using testing::ProgramRun;
using testing::text_row;

// A task is awaited as a temporary, never through a name that would still hold it after.
template <typename T>
concept awaitable_by_name = requires(T& task) {
    task.operator co_await();
};
template <typename T>
concept awaitable_as_temporary = requires(T& task) {
    std::move(task).operator co_await();
};
static_assert(!awaitable_by_name<Task<int>> && !awaitable_by_name<Task<>>);
static_assert(awaitable_as_temporary<Task<int>> && awaitable_as_temporary<Task<>>);

Task<int> answer(int value) {
    co_return value;
}

Task<> await_twice(int& sum) {
    Task<int> once = answer(20);
    sum += co_await std::move(once);
    sum += co_await std::move(once);
}

Task<> await_moved_from(int& sum) {
    Task<int> first = answer(1);
    Task<int> second = std::move(first);
    sum += co_await std::move(second);
    sum += co_await std::move(first);
}

TEST(TaskDeathTest, AMovedFromOrFinishedTaskIsRefused) {
    int sum = 0;
    EXPECT_DEATH_IF_SUPPORTED(await_twice(sum).start(),
                              "programming fault: a task was awaited or started a second time");
    EXPECT_DEATH_IF_SUPPORTED(await_moved_from(sum).start(),
                              "programming fault: a task that was moved from was awaited");
    Task<int> started = answer(3);
    started.start();
    EXPECT_EQ(started.result(), 3);
    EXPECT_DEATH_IF_SUPPORTED(started.start(), "a second time");
    EXPECT_DEATH_IF_SUPPORTED(answer(4).result(), "the result of a task that has not ended");
}

// The prompt of a task made now and awaited later is the task's own: the text it was made
// from may be gone by then.
Task<std::optional<std::string>> ask_later(Machine& machine) {
    Task<std::optional<std::string>> asking = input_line(machine, std::string("What shall the picture be called"));
    co_return co_await std::move(asking);
}

TEST(Task, APromptMadeFromATemporaryIsKeptByItsTask) {
    Framebuffer framebuffer;
    Machine machine(framebuffer);
    for (const char c : std::string("Cat\r"))
        machine.input.post_key(character_key(c));
    Task<std::optional<std::string>> asking = ask_later(machine);
    asking.start();
    ASSERT_TRUE(asking.done());
    EXPECT_EQ(asking.result(), "Cat");
    EXPECT_EQ(text_row(framebuffer, 1), "What shall the picture be called? Cat");
}

// Something that lives in a task's frame, counted when it goes.
struct FrameGuard {
    int& gone;
    ~FrameGuard() { ++gone; }
};

Task<int> wait_deep(Machine& machine, int depth, int& gone) {
    FrameGuard guard{gone};
    if (depth == 1) co_return (co_await machine.next_key()).code;
    co_return co_await wait_deep(machine, depth - 1, gone);
}

TEST(Task, OneDroppedWhileItWaitsTakesTheTasksItAwaitsWithIt) {
    Framebuffer framebuffer;
    Machine machine(framebuffer);
    int gone = 0;
    {
        Task<int> outer = wait_deep(machine, 4, gone);
        outer.start();
        ASSERT_FALSE(outer.done());
        EXPECT_EQ(machine.stepping.need(), Stepping::Need::key);
        EXPECT_EQ(gone, 0);
    }
    EXPECT_EQ(gone, 4) << "all four frames went with the outermost task";

    Machine fresh(framebuffer);
    gone = 0;
    Task<int> outer = wait_deep(fresh, 4, gone);
    outer.start();
    fresh.input.post_key(character_key('k'));
    fresh.stepping.resume();
    ASSERT_TRUE(outer.done());
    EXPECT_EQ(outer.result(), 'k');
    EXPECT_EQ(gone, 4) << "ended, each frame went once";
}

// A whole run dropped while its exit offer waits for a name: end_run, the save dialogue, the
// line input and the line editing below the program's own task (the sanitizers hold it to
// every frame and string).
TEST(Program, ARunDroppedFourTasksDeepTakesThemWithIt) {
    auto program = std::make_unique<ProgramRun>("key esc\npass\ntype y\nkey enter\ntype Half\n");
    EXPECT_FALSE(program->run());
    EXPECT_TRUE(program->run_->program.waits_for_key());
    EXPECT_EQ(program->state.answer_text, "y");
    program.reset();
}

Task<> second_waiter(Machine& machine) {
    co_await machine.next_key();
}

TEST(SteppingDeathTest, ASecondWaiterIsRefused) {
    Framebuffer framebuffer;
    Machine machine(framebuffer);
    Task<> first = second_waiter(machine);
    first.start();
    Task<> second = second_waiter(machine);
    EXPECT_DEATH_IF_SUPPORTED(second.start(), "programming fault: a second coroutine waited for a pass or a key");
}

TEST(SteppingDeathTest, NothingWaitingIsNothingToResume) {
    Stepping stepping;
    EXPECT_DEATH_IF_SUPPORTED(stepping.resume(), "programming fault: the program was resumed with nothing waiting");
}

// What the program takes from its input is told while it runs: a pass cannot run another.
struct RunsAPassFromInside : InputObserver {
    Program* program = nullptr;
    void pointer_read(const PointerSample&) override { program->run(1); }
    void key_taken(const Key&, bool) override {}
    void clock_read(int) override {}
    void drop_taken(const Drop&) override {}
};

TEST(ProgramDeathTest, ARunFromInsideAPassIsRefused) {
    ProgramRun program("pass 2\n");
    RunsAPassFromInside inside;
    inside.program = &program.run_->program;
    program.machine.input.watch(&inside);
    EXPECT_DEATH_IF_SUPPORTED(program.run(), "programming fault: Program::run was called from inside a pass");
}

Task<RunEnd> stops_for_nothing() {
    co_await coro::suspend_always{};
    co_return RunEnd::finished;
}

TEST(ProgramDeathTest, StoppingWithoutWaitingForAPassOrAKeyIsRefused) {
    Framebuffer framebuffer;
    Machine machine(framebuffer);
    Program program(machine, stops_for_nothing());
    EXPECT_DEATH_IF_SUPPORTED(program.run(1),
                              "programming fault: the program stopped without waiting for a pass or a key");
}

// How deep the stack stood at each key a dialogue or a pass took.
struct StackDepth : InputObserver {
    std::vector<std::uintptr_t> at_key;
    void pointer_read(const PointerSample&) override {}
    [[gnu::noinline]] void key_taken(const Key&, bool) override {
        at_key.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    }
    void clock_read(int) override {}
    void drop_taken(const Drop&) override {}
    // The deepest it stood from key `from` to key `to`.
    std::uintptr_t deepest(std::size_t from, std::size_t to) const {
        return *std::min_element(at_key.begin() + static_cast<std::ptrdiff_t>(from),
                                 at_key.begin() + static_cast<std::ptrdiff_t>(to));
    }
};

// Dialogues one after another, answered every way a host answers them: with keys that come
// while the dialogue waits, with keys that were there before it asked (it never waits), and
// many such in one run of passes. However many there are, each leaves the stack where it
// found it: after the first few, none goes deeper.
TEST(Program, TwentyThousandDialoguesGrowNoStack) {
    constexpr int each_way = 5000;
    std::string script;
    for (int i = 0; i < each_way; ++i) {
        script += "move 310 270\ndown\npass\nup\ntype 7\nkey enter\npass\n"; // the size entry asks, then waits
        script += "move 10 10\ndown\nkey n enter\npass\nup\npass\n";         // the save is answered at once
    }
    // Size entries pass after pass in one run, each answered by keys already there (the key
    // after them is the one each pass looks for).
    script += "move 310 270\ndown\nkey";
    for (int i = 0; i < 2 * each_way; ++i)
        script += " 9 enter a";
    script += "\npass " + std::to_string(2 * each_way) + "\nup\n";
    script += "key esc\npass\ntype n\nkey enter\nkey space\n";
    ProgramRun program(script);
    StackDepth depth;
    program.machine.input.watch(&depth);
    ASSERT_TRUE(program.run());
    constexpr std::size_t one_by_one = 4 * each_way, at_once = 6 * each_way, first_few = 300;
    ASSERT_EQ(depth.at_key.size(), one_by_one + at_once + 4);
    EXPECT_EQ(program.state.tool_size, 9);
    EXPECT_EQ(depth.deepest(0, first_few), depth.deepest(0, one_by_one)) << "dialogues one at a time";
    EXPECT_EQ(depth.deepest(one_by_one, one_by_one + first_few), depth.deepest(one_by_one, one_by_one + at_once))
        << "dialogues in one run";
}

} // namespace
} // namespace ravelpix

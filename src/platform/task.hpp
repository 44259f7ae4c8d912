#pragma once
#include <exception>
#include <optional>
#include <utility>

#include "platform/coroutine.hpp"
#include "platform/fault.hpp"

// The program's dialogues are sequential code that suspends where it waits for input: each is
// a Task, started when it is awaited and resuming its awaiter when it ends. No exception ever
// leaves one.

namespace ravelpix {

template <typename T> class Task;

namespace task_detail {

template <typename T> struct PromiseBase {
    coro::coroutine_handle<> continuation;
    bool started = false;

    coro::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        // An awaiter that is suspended on this task goes on; one whose await started this
        // task and sees it done goes on by itself. Kept out of line: inlined, some compilers
        // make the resume a tail call, which the browser build's target cannot make.
        template <typename Promise> [[gnu::noinline]] void await_suspend(coro::coroutine_handle<Promise> done) noexcept {
            if (coro::coroutine_handle<> next = done.promise().continuation) next.resume();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { std::terminate(); }
};

template <typename T> struct Promise : PromiseBase<T> {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    void return_value(T result) { value = std::move(result); }
    T take() { return std::move(*value); }
};

template <> struct Promise<void> : PromiseBase<void> {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void take() noexcept {}
};

} // namespace task_detail

template <typename T = void> class [[nodiscard]] Task {
  public:
    using promise_type = task_detail::Promise<T>;
    using Handle = coro::coroutine_handle<promise_type>;

    explicit Task(Handle handle) noexcept : m_handle(handle) {}
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // A task dropped while it waits takes its own waiting callees with it.
    ~Task() {
        if (m_handle) m_handle.destroy();
    }

    // Awaited only as a temporary, once: co_await dialogue(...), or co_await std::move(task).
    // It runs now; its awaiter goes on with its result at once when it ends without waiting,
    // else when it ends. So a loop of tasks that end at once grows no stack, and none of this
    // needs the tail calls that a transfer from task to task would.
    auto operator co_await() && {
        begin();
        return Awaiter{m_handle};
    }

    // For the outermost task, which nothing awaits.
    void start() {
        begin();
        m_handle.resume();
    }
    bool done() const { return m_handle && m_handle.done(); }
    T result() {
        if (!done()) programming_fault("the result of a task that has not ended was asked for");
        return m_handle.promise().take();
    }

  private:
    struct Awaiter {
        Handle handle;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(coro::coroutine_handle<> awaiting) noexcept {
            handle.resume();
            if (handle.done()) return false;
            handle.promise().continuation = awaiting;
            return true;
        }
        T await_resume() { return handle.promise().take(); }
    };

    // A task runs once: one moved from, or one that has run already, has nothing to run.
    void begin() {
        if (!m_handle) programming_fault("a task that was moved from was awaited or started");
        if (m_handle.promise().started) programming_fault("a task was awaited or started a second time");
        m_handle.promise().started = true;
    }

    Handle m_handle;
};

namespace task_detail {
template <typename T> Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(coro::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(coro::coroutine_handle<Promise<void>>::from_promise(*this));
}
} // namespace task_detail

} // namespace ravelpix

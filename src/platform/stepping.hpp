#pragma once
#include <cstdint>

#include "platform/coroutine.hpp"
#include "platform/fault.hpp"
#include "platform/framebuffer.hpp"
#include "platform/input.hpp"

namespace ravelpix {

// How far the program may go: the passes it was given, and where it stopped when it could go
// no further (at the start of a pass with none left, or at a wait for a key with none there).
// One coroutine waits at a time: the program is one sequence of passes and dialogues.
class Stepping {
  public:
    enum class Need { nothing, pass, key };

    void allow(long passes) { m_allowed = passes; }
    long passes_run() const { return m_passes_run; }
    Need need() const { return m_need; }
    // The screen's count of changes when the last pass began.
    std::uint64_t screen_at_pass_start() const { return m_screen_at_pass_start; }
    // Whether what the program stopped for is there now.
    bool can_go_on(const Input& input) const {
        return m_need == Need::pass ? m_allowed > 0 : m_need == Need::key && input.key_waiting();
    }
    // Goes on from where the program stopped, until it stops again or ends.
    void resume() {
        if (!m_waiting) programming_fault("the program was resumed with nothing waiting");
        coro::coroutine_handle<> waiting = m_waiting;
        m_waiting = {};
        m_need = Need::nothing;
        waiting.resume();
    }

    // The start of a pass: its pointer sample, once a pass is allowed.
    auto next_pass(Input& input, const Framebuffer& screen) {
        struct Awaiter {
            Stepping& stepping;
            Input& input;
            const Framebuffer& screen;
            bool await_ready() const noexcept { return stepping.m_allowed > 0; }
            void await_suspend(coro::coroutine_handle<> waiting) noexcept { stepping.stop(waiting, Need::pass); }
            PointerSample await_resume() {
                --stepping.m_allowed;
                ++stepping.m_passes_run;
                stepping.m_screen_at_pass_start = screen.changes();
                return input.read_pointer();
            }
        };
        return Awaiter{*this, input, screen};
    }

    // The next key, once there is one. Clicks made while waiting for it are not commands.
    auto next_key(Input& input) {
        struct Awaiter {
            Stepping& stepping;
            Input& input;
            bool await_ready() const noexcept { return input.key_waiting(); }
            void await_suspend(coro::coroutine_handle<> waiting) noexcept { stepping.stop(waiting, Need::key); }
            Key await_resume() {
                input.forget_presses();
                return *input.take_key(true);
            }
        };
        return Awaiter{*this, input};
    }

  private:
    void stop(coro::coroutine_handle<> waiting, Need need) {
        if (m_waiting) programming_fault("a second coroutine waited for a pass or a key");
        m_waiting = waiting;
        m_need = need;
    }

    long m_allowed = 0;
    long m_passes_run = 0;
    std::uint64_t m_screen_at_pass_start = 0;
    Need m_need = Need::nothing;
    coro::coroutine_handle<> m_waiting;
};

} // namespace ravelpix

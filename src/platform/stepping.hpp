#pragma once
#include "platform/coroutine.hpp"

#include "platform/input.hpp"

namespace ravelpix {

// How far the program may go: the passes it was given, and where it stopped when it could go
// no further (at the start of a pass with none left, or at a wait for a key with none there).
class Stepping {
  public:
    enum class Need { nothing, pass, key };

    void allow(long passes) { m_allowed = passes; }
    long allowed() const { return m_allowed; }
    long passes_run() const { return m_passes_run; }
    Need need() const { return m_need; }
    // Whether what the program stopped for is there now.
    bool can_go_on(const Input& input) const {
        return m_need == Need::pass ? m_allowed > 0 : m_need == Need::key && input.key_waiting();
    }
    // Goes on from where the program stopped, until it stops again or ends.
    void resume() {
        coro::coroutine_handle<> waiting = m_waiting;
        m_waiting = {};
        m_need = Need::nothing;
        waiting.resume();
    }

    // The start of a pass: its pointer sample, once a pass is allowed.
    auto next_pass(Input& input) {
        struct Awaiter {
            Stepping& stepping;
            Input& input;
            bool await_ready() const noexcept { return stepping.m_allowed > 0; }
            void await_suspend(coro::coroutine_handle<> waiting) noexcept { stepping.stop(waiting, Need::pass); }
            PointerSample await_resume() {
                --stepping.m_allowed;
                ++stepping.m_passes_run;
                return input.read_pointer();
            }
        };
        return Awaiter{*this, input};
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
        m_waiting = waiting;
        m_need = need;
    }

    long m_allowed = 0;
    long m_passes_run = 0;
    Need m_need = Need::nothing;
    coro::coroutine_handle<> m_waiting;
};

} // namespace ravelpix

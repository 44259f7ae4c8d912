#pragma once
// The coroutine library's few names, from wherever this standard library keeps them: the
// browser build's library still has them only under std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace ravelpix::coro {
using std::coroutine_handle;
using std::suspend_always;
} // namespace ravelpix::coro
#else
#include <experimental/coroutine>
namespace ravelpix::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace ravelpix::coro
#endif

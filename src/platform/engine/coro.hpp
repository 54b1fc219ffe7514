// C++20 coroutines through one header: <coroutine> where the standard library has it,
// <experimental/coroutine> otherwise (clang 14 with libc++, as in the browser build).
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace zoki::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace zoki::coro
#else
#include <experimental/coroutine>
namespace zoki::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace zoki::coro
#endif

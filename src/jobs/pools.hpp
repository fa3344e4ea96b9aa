// The two thread pools of the command layer: workers run asynchronous command
// handlers and background jobs; the blocking pool runs file-, CPU- and
// library-heavy steps (hashing, extraction, exports, conversions, rendering,
// blocking HTTP) so that workers stay free. Both live for the whole process;
// every task counts with the exit gate (base/exit_gate.hpp), so the program's
// end waits for the tasks in flight before its static objects go.
#pragma once

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace telka_desktop_lib::ipc {

// Runs `fn` on a worker thread; nobody waits for it.
void spawn(std::function<void()> fn);
// Runs `fn` on the blocking pool; nobody waits for it.
void spawn_blocking(std::function<void()> fn);
// True on a thread of the blocking pool.
bool on_blocking_thread();

// Runs `fn` on the blocking pool and waits for its value. Called from the
// blocking pool itself it runs inline, so nested use cannot starve the pool.
template <class F>
auto run_blocking(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (on_blocking_thread()) return fn();
    std::packaged_task<R()> task(std::forward<F>(fn));
    auto fut = task.get_future();
    auto shared = std::make_shared<std::packaged_task<R()>>(std::move(task));
    spawn_blocking([shared] { (*shared)(); });
    return fut.get();
}

}  // namespace telka_desktop_lib::ipc

// Work that reads much of the store runs on a connection of its own, so the
// shared one stays free for the window's other commands.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "jobs/pools.hpp"
#include "store/database/mod.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

// Runs `fn` with a private connection on the same database file, or with the
// shared one (held for the call) when the database lives in memory.
template <class F>
auto with_private_conn(const store::AppDb& db, F&& fn) -> decltype(fn(std::declval<store::Conn&>())) {
    VORLA_TRY(auto own, store::open_conn(db));
    if (own) return fn(*own);
    VORLA_TRY(auto g, db.conn());
    return fn(g.get());
}

// with_private_conn on the blocking pool; a task that throws answers
// "后台计算异常: " and its text.
template <class T, class F>
Result<T> on_pool_with_private_conn(const store::AppDb& db, F&& fn) {
    auto task = [&]() -> Result<T> {
        try {
            return with_private_conn(db, fn);
        } catch (const std::exception& e) {
            return err(std::string("后台计算异常: ") + e.what());
        }
    };
    try {
        return ipc::run_blocking(task);
    } catch (const std::exception& e) {
        return err(std::string("后台计算异常: ") + e.what());
    }
}

}  // namespace telka_desktop_lib::commands

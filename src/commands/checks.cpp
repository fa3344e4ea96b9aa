// The duplicate and fact checks: each runs on the blocking pool on a
// connection of its own, so the window's other commands keep answering.
#include "commands/kb.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "store/dedup/dedup.hpp"
#include "store/factcheck/factcheck.hpp"

namespace telka_desktop_lib::ipc {

namespace {
// Runs `check` on the blocking pool with a connection of its own.
template <class T, class F>
Result<T> check_off_thread(const store::AppDb& db, F&& check) {
    try {
        return run_blocking([&]() -> Result<T> {
            try {
                return commands::with_private_conn(db, check);
            } catch (const std::exception& e) {
                return err(std::string("后台计算异常: ") + e.what());
            }
        });
    } catch (const std::exception& e) {
        return err(std::string("后台计算异常: ") + e.what());
    }
}
}  // namespace

void register_checks_handlers(Registry& reg) {
    reg.add("bid_dedup", [](Ctx& c) -> Reply {
        namespace dedup = store::dedup;
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(auto threshold, c.opt<int64_t>("threshold"));
        const int64_t t = threshold.value_or(dedup::kDefaultThreshold);
        return reply(check_off_thread<dedup::DupReport>(
            *db, [&](store::Conn& conn) { return dedup::check_project(conn, project, t, true); }));
    });
    reg.add("bid_factcheck", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        return reply(check_off_thread<store::factcheck::FactCheckReport>(
            *db, [&](store::Conn& conn) { return store::factcheck::check_project(conn, project); }));
    });
}

}  // namespace telka_desktop_lib::ipc

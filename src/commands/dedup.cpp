// The duplicate-check command: the scan runs on the blocking pool on a
// connection of its own, so the window's other commands keep answering.
#include "commands/kb.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "store/dedup/dedup.hpp"

namespace telka_desktop_lib::ipc {

void register_dedup_handlers(Registry& reg) {
    reg.add("bid_dedup", [](Ctx& c) -> Reply {
        namespace dedup = store::dedup;
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(auto threshold, c.opt<int64_t>("threshold"));
        const int64_t t = threshold.value_or(dedup::kDefaultThreshold);
        Result<dedup::DupReport> r = err("后台计算异常: ");
        try {
            r = run_blocking([&]() -> Result<dedup::DupReport> {
                try {
                    return commands::with_private_conn(
                        *db, [&](store::Conn& conn) { return dedup::check_project(conn, project, t, true); });
                } catch (const std::exception& e) {
                    return err(std::string("后台计算异常: ") + e.what());
                }
            });
        } catch (const std::exception& e) {
            r = err(std::string("后台计算异常: ") + e.what());
        }
        return reply(r);
    });
}

}  // namespace telka_desktop_lib::ipc

// Handlers of the statistics and dashboard commands.
#include "commands/stats.hpp"
#include "ipc/dispatch.hpp"
#include "store/records/dashboard.hpp"

namespace telka_desktop_lib::ipc {

void register_stats_handlers(Registry& reg) {
    // The counts walk whole tables: on a large store they answer from the
    // blocking pool, never from the window's thread.
    reg.add("stats_query", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto granularity, c.arg<std::string>("granularity"));
        return c.answer_from_blocking_pool(
            [db, granularity]() -> Reply { return reply(commands::stats_query(*db, granularity)); });
    });
    reg.add("stats_export_csv", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto granularity, c.arg<std::string>("granularity"));
        VORLA_TRY(auto save_path, c.arg<std::string>("savePath"));
        return c.answer_from_blocking_pool([db, granularity, save_path]() -> Reply {
            VORLA_TRY(auto path, commands::stats_export_csv(*db, granularity, save_path));
            return reply_text(path);
        });
    });
    reg.add("dashboard_stats", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        return c.answer_from_blocking_pool([db]() -> Reply { return reply(store::dashboard::compute(*db)); });
    });
}

}  // namespace telka_desktop_lib::ipc

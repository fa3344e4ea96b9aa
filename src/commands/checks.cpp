// The duplicate and fact checks: each runs on the blocking pool on a
// connection of its own, so the window's other commands keep answering.
#include "commands/private_conn.hpp"
#include "ipc/dispatch.hpp"
#include "store/dedup/dedup.hpp"
#include "store/factcheck/factcheck.hpp"

namespace telka_desktop_lib::ipc {

void register_checks_handlers(Registry& reg) {
    reg.add("bid_dedup", [](Ctx& c) -> Reply {
        namespace dedup = store::dedup;
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(auto threshold, c.opt<int64_t>("threshold"));
        const int64_t t = threshold.value_or(dedup::kDefaultThreshold);
        // Optional pages of the two lists; without them both lists are whole.
        dedup::ReportPages pages;
        VORLA_TRY(auto pairs_offset, c.opt<std::uint64_t>("pairsOffset"));
        VORLA_TRY(pages.pairs.limit, c.opt<std::uint64_t>("pairsLimit"));
        VORLA_TRY(auto external_offset, c.opt<std::uint64_t>("externalOffset"));
        VORLA_TRY(pages.external.limit, c.opt<std::uint64_t>("externalLimit"));
        pages.pairs.offset = pairs_offset.value_or(0);
        pages.external.offset = external_offset.value_or(0);
        return reply(commands::on_pool_with_private_conn<dedup::DupReport>(
            *db, [&](store::Conn& conn) { return dedup::check_project(conn, project, t, true, pages); }));
    });
    reg.add("bid_factcheck", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        return reply(commands::on_pool_with_private_conn<store::factcheck::FactCheckReport>(
            *db, [&](store::Conn& conn) { return store::factcheck::check_project(conn, project); }));
    });
}

}  // namespace telka_desktop_lib::ipc

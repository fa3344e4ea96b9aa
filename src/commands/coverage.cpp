// Commands of scoring-point coverage, the compliance checklist and the
// qualification report.
#include "commands/private_conn.hpp"
#include "ipc/dispatch.hpp"
#include "store/coverage/coverage.hpp"
#include "store/database/mod.hpp"
#include "store/precheck/compliance.hpp"
#include "store/qualmatch/qualmatch.hpp"

namespace telka_desktop_lib::commands {

// Coverage on a private connection of the blocking pool (the shared one, locked,
// for an in-memory store).
Result<store::coverage::CoverageReport> coverage_on_pool(const store::AppDb& db, std::int64_t project_id) {
    return on_pool_with_private_conn<store::coverage::CoverageReport>(
        db, [&](store::Conn& c) { return store::coverage::compute_coverage(c, project_id); });
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_coverage_handlers(Registry& reg) {
    reg.add("bid_coverage", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        return reply(commands::coverage_on_pool(*db, project_id));
    });
    reg.add("bid_coverage_mark", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::int64_t scoring_id, c.arg<std::int64_t>("scoringId"));
        VORLA_TRY(auto mark, c.arg<std::string>("mark"));
        VORLA_TRY(auto g, db->conn());
        return reply(store::coverage::set_mark(g.get(), project_id, scoring_id, mark));
    });
    reg.add("bid_compliance", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        return reply(store::precheck::compliance_checklist(g.get(), project_id));
    });
    reg.add("bid_compliance_ack", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto key, c.arg<std::string>("key"));
        VORLA_TRY(bool checked, c.arg<bool>("checked"));
        VORLA_TRY(auto g, db->conn());
        return reply(store::precheck::compliance_ack(g.get(), project_id, key, checked));
    });
    reg.add("bid_qual_report", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        return reply(store::qualmatch::qualification_report(g.get(), project_id));
    });
    reg.add("bid_qual_ack", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto key, c.arg<std::string>("key"));
        VORLA_TRY(bool checked, c.arg<bool>("checked"));
        VORLA_TRY(auto g, db->conn());
        return reply(store::qualmatch::qual_ack(g.get(), project_id, key, checked));
    });
}

}  // namespace telka_desktop_lib::ipc

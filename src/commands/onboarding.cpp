// The new user's guide: which of the eight first steps are done. Its health
// step runs the coverage, fact and duplicate checks, so the work goes to the
// blocking pool on a connection of its own.
#include "commands/private_conn.hpp"
#include "ipc/dispatch.hpp"
#include "store/onboarding/onboarding.hpp"

namespace telka_desktop_lib::ipc {

void register_onboarding_handlers(Registry& reg) {
    reg.add("onboarding_progress", [](Ctx& c) -> Reply {
        namespace ob = store::onboarding;
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto project, c.opt<int64_t>("projectId"));
        return reply(commands::on_pool_with_private_conn<ob::OnboardingProgress>(
            *db, [&](store::Conn& conn) { return ob::progress(conn, project); }));
    });
}

}  // namespace telka_desktop_lib::ipc

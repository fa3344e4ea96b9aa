// Handlers of the self-update commands: check, download with progress, install.
#include <nlohmann/json.hpp>

#include "app_update/commands.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"

namespace telka_desktop_lib::ipc {

void register_update_handlers(Registry& reg) {
    reg.add("check_app_update", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* st, c.update_state());
        auto r = run_blocking([st] { return app_update::check_update(*st); });
        if (!r.ok()) return err(r.error());
        if (!*r) return reply_null();
        nlohmann::ordered_json j;
        j["version"] = (*r)->version;
        j["notes"] = (*r)->notes ? nlohmann::ordered_json(*(*r)->notes) : nlohmann::ordered_json(nullptr);
        j["date"] = (*r)->date ? nlohmann::ordered_json(*(*r)->date) : nlohmann::ordered_json(nullptr);
        return std::string(j.dump());
    });
    reg.add("download_app_update", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* st, c.update_state());
        VORLA_TRY(auto ch, c.channel());
        auto send = [ch](const app_update::DownloadEvent& e) {
            // Best effort: an undeliverable message does not stop the download.
            (void)send_update_progress(ch, e.ready ? UpdateDownloadProgress::finished()
                                                   : UpdateDownloadProgress::downloading(e.downloaded, e.total));
        };
        return reply(run_blocking([st, &send] { return app_update::download_update(*st, send); }));
    });
    reg.add("install_app_update", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* st, c.update_state());
        return reply(run_blocking([st] { return app_update::install_update(*st); }));
    });
}

}  // namespace telka_desktop_lib::ipc

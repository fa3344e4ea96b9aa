// Handlers of the self-update commands: check, download with progress, install.
#include "app_update/commands.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"

namespace telka_desktop_lib::ipc {

void register_update_handlers(Registry& reg) {
    reg.add("check_app_update", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* st, c.update_state());
        return reply(run_blocking([st] { return app_update::check_update(*st); }));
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
    reg.add("cancel_app_update_download", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* st, c.update_state());
        return reply(app_update::cancel_download(*st));
    });
    reg.add("install_app_update", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* st, c.update_state());
        return reply(run_blocking([st] { return app_update::install_update(*st); }));
    });
}

}  // namespace telka_desktop_lib::ipc

// The editor's last resort when its body cannot be saved into the document.
#include <ctime>

#include "base/app_dir.hpp"
#include "ipc/dispatch.hpp"
#include "store/bid/rescue.hpp"

namespace telka_desktop_lib::ipc {

void register_rescue_handlers(Registry& reg) {
    reg.add("bid_rescue_save", [](Ctx& c) -> Reply {
        VORLA_TRY(std::int64_t doc_id, c.arg<std::int64_t>("docId"));
        VORLA_TRY(std::string html, c.arg<std::string>("html"));
        VORLA_TRY(auto dir, store::app_data_dir());
        VORLA_TRY(auto path, store::rescue::write_rescue(dir, doc_id, html, std::time(nullptr)));
        return reply_text(path.string());
    });
}

}  // namespace telka_desktop_lib::ipc

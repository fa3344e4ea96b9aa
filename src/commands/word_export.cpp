// Word export: the layout settings and their presets, the export folder and
// opening a written export.
#include "ipc/dispatch.hpp"
#include "store/database/mod.hpp"
#include "misc/pathguard.hpp"
#include "store/doclayout/layout.hpp"
#include "store/records/tender.hpp"
#include "store/word/export_paths.hpp"

namespace telka_desktop_lib::ipc {

void register_word_export_handlers(Registry& reg) {
    reg.add("doc_layout_get", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto guard, db->conn());
        return doclayout::layout_json(doclayout::load_layout(*guard));
    });
    reg.add("doc_layout_set", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        // The whole layout is read (and refused) before the database is touched.
        VORLA_TRY(doclayout::DocLayout layout, c.arg<doclayout::DocLayout>("layout"));
        VORLA_TRY(auto guard, db->conn());
        VORLA_CHECK(doclayout::save_layout(*guard, layout));
        return reply_null();
    });
    reg.add("doc_layout_options", [](Ctx&) -> Reply { return doclayout::options_json(); });
    reg.add("bid_export_dir", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("projectId"));
        std::string name;
        {
            VORLA_TRY(auto guard, db->conn());
            VORLA_TRY(auto project, store::tender::get_project(*guard, id));
            name = project.name;
        }
        VORLA_TRY(auto dir, store::word::make_export_dir(name, id));
        return reply_text(dir.string());
    });
    reg.add("open_export_path", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        VORLA_TRY(bool reveal, c.arg<bool>("reveal"));
        VORLA_TRY(auto resolved,
                  misc::pathguard::guard_read_file(
                      path, {"docx", "pdf", "ofd", "csv", "md", "json", "db", "vorlaproj", "vorlaasset"},
                      "打开导出文件"));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(resolved, ec)) return err("文件不存在或已被移动");
        if (reveal) {
            auto st = store::word::run_detached_tool(store::word::reveal_argv(resolved), 10);
            if (!st.ok()) return err("打开所在文件夹失败: " + st.error());
        } else {
            // One argument: the resolved path, never through a shell.
            auto st = store::word::run_detached_tool({"xdg-open", resolved.string()}, 10);
            if (!st.ok()) return err("打开文件失败: " + st.error());
        }
        return reply_null();
    });
}

}  // namespace telka_desktop_lib::ipc

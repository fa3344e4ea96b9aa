// Word export: the layout settings and their presets, the export folder and
// opening a written export.
#include "ipc/dispatch.hpp"
#include "store/database/mod.hpp"
#include <spdlog/spdlog.h>

#include "commands/word_appendix.hpp"
#include "commands/word_export_guard.hpp"
#include "jobs/pools.hpp"
#include "misc/pathguard.hpp"
#include "store/records/op_log.hpp"
#include "store/reading/doc_convert.hpp"
#include "store/reading/toc_refresh.hpp"
#include "util/atomic_file.hpp"
#include "store/doclayout/layout.hpp"
#include "store/records/tender.hpp"
#include "store/word/export_paths.hpp"

namespace telka_desktop_lib::ipc {

namespace {

// The preview frame: notes length (u32 little-endian), the notes as a JSON
// array, then the .docx bytes; a byte answer like the page images.
std::string preview_frame(const std::vector<std::string>& notes, const std::string& docx) {
    std::string notes_json = json::to_text(notes);
    std::string frame;
    frame.reserve(4 + notes_json.size() + docx.size());
    auto n = static_cast<std::uint32_t>(notes_json.size());
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    frame += notes_json;
    frame += docx;
    return frame;
}

constexpr const char* kTocHint = "用 Word/WPS 打开后按 Ctrl+A 再按 F9 即可生成带页码的目录";

}  // namespace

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
    reg.add("bid_export_word", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project_id, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(std::string save_path, c.arg<std::string>("savePath"));
        VORLA_TRY(auto draft, c.opt<bool>("draft"));
        VORLA_CHECK(misc::pathguard::guard_write_target(save_path, {"docx"}, "投标文件导出"));
        commands::ExportMode mode;
        mode.kind = draft.value_or(false) ? commands::ExportMode::Kind::Draft : commands::ExportMode::Kind::Formal;
        bool toc_on = false;
        if (auto g = db->conn(); g.ok()) toc_on = doclayout::load_layout(**g).toc;
        // The office program starts while the export is built; it waits for the file.
        std::optional<store::pdfconv::TocRefreshRun> refresh;
        if (toc_on) refresh.emplace();
        VORLA_TRY(auto guarded, run_blocking([&] { return commands::guarded_export_docx(*db, project_id, doc_type, mode); }));
        // A temporary sibling, synced and renamed: a failed or killed write
        // leaves the earlier export as it was.
        if (auto st = util::write_file_atomic(save_path, guarded.bytes); !st.ok())
            return err("写入文件失败: " + st.error());
        std::optional<std::string> selfcheck_path;
        if (auto a = commands::export_selfcheck_appendix(*db, project_id, doc_type, save_path, guarded.selfcheckTable);
            !a.ok())
            guarded.notes.push_back("自查附表（事实来源对照表）未能另存：" + a.error());
        else
            selfcheck_path = *a;
        std::optional<std::string> toc_note;
        if (refresh) {
            if (!run_blocking([&] { return refresh->available(); })) {
                toc_note = std::string(store::pdfconv::kNoOffice) + "，目录未自动生成。" + kTocHint;
            } else {
                auto r = run_blocking([&] { return refresh->finish(save_path); });
                if (r.ok())
                    spdlog::info("目录已由 {} 更新：{} 个目录域，{} 页，{}ms", r->converter, r->tocUpdated, r->wordPages,
                                 r->elapsedMs);
                else
                    toc_note = "目录未能自动更新（" + r.error() + "）。" + kTocHint;
            }
        }
        std::string dropped_count = std::to_string(guarded.notes.size());
        if (auto g = db->conn(); g.ok()) {
            std::string detail = std::string("{\"watermark\":") + (guarded.watermarked ? "true" : "false") +
                                 ",\"dropped\":" + dropped_count + ",\"draft\":" +
                                 (mode.kind == commands::ExportMode::Kind::Draft ? "true" : "false") +
                                 ",\"path\":\"导出\"}";
            (void)store::op_log::write(**g, "word.export",
                                       guarded.docTypeLabel + " v" + std::to_string(guarded.version), detail, project_id);
        }
        json::Writer w;
        w.begin_object();
        w.key("dropped");
        w.begin_array();
        for (const auto& n : guarded.notes) w.value(n);
        w.end_array();
        if (selfcheck_path) {
            w.key("selfcheckPath");
            w.value(*selfcheck_path);
        }
        if (toc_note) {
            w.key("tocNote");
            w.value(*toc_note);
        }
        w.end_object();
        return std::move(w).take();
    });
    reg.add("bid_preview_docx", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project_id, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        return run_blocking([&]() -> Reply {
            VORLA_TRY(auto in, commands::load_export_input(*db, project_id, doc_type));
            VORLA_TRY(auto built, store::word::build_docx(commands::export_meta(in, doc_type), in.html, std::nullopt,
                                                          false, in.layout));
            return c.bytes(preview_frame(built.notes, built.bytes));
        });
    });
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

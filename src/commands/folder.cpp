// Folder intake of tender material and the drawing text of a project's
// drawings: scan, import of the chosen files, and reading chosen drawings.
#include <nlohmann/json.hpp>

#include <exception>

#include "commands/kb.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "store/reading/dwgtext.hpp"
#include "store/records/folder_intake.hpp"
#include "store/records/materials.hpp"

namespace telka_desktop_lib::folder_cmd {

struct DrawingTextReport {
    std::vector<std::string> failed;
    uint64_t files = 0, lines = 0, useful = 0;
    std::string text;
};

Result<DrawingTextReport> read_drawing_texts(const std::filesystem::path& dir, const std::set<std::string>& rels) {
    VORLA_TRY(auto scan, store::folderscan::scan_folder(dir));
    DrawingTextReport r;
    if (rels.empty()) return r;
    for (const auto& f : scan.files) {
        if (!rels.count(f.rel) || (f.ext != "dwg" && f.ext != "dxf")) continue;
        auto lines = store::dwgtext::read_drawing_text(f.abs);
        if (!lines.ok()) {
            r.failed.push_back(f.rel + "：" + lines.error());
            continue;
        }
        if (lines.value().empty()) {
            r.failed.push_back(f.rel + "：没读出文字");
            continue;
        }
        ++r.files;
        r.lines += lines.value().size();
        r.useful += store::dwgtext::overview_lines(lines.value()).size();
        r.text += "【" + f.rel + "】\n";
        for (size_t i = 0; i < lines.value().size(); ++i) r.text += (i ? "\n" : "") + lines.value()[i];
        r.text += "\n";
    }
    return r;
}

}  // namespace telka_desktop_lib::folder_cmd

namespace telka_desktop_lib::ipc {

void register_folder_handlers(Registry& reg) {
    reg.add("tender_folder_scan", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string dir, c.arg<std::string>("dir"));
        VORLA_TRY(auto canon, folder_cmd::resolve_import_dir(dir));
        VORLA_TRY(auto scan, store::folderscan::scan_folder(canon));
        nlohmann::ordered_json j;
        auto items = nlohmann::ordered_json::array();
        for (const auto& f : scan.files) {
            nlohmann::ordered_json o;
            o["rel"] = f.rel;
            o["kind"] = store::folderscan::classify_tender_item(f);
            o["size"] = f.size;
            items.push_back(std::move(o));
        }
        j["items"] = std::move(items);
        j["note"] = scan.note;
        return reply(j);
    });
    reg.add("tender_folder_import", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string dir, c.arg<std::string>("dir"));
        VORLA_TRY(auto rels, c.arg<std::vector<std::string>>("rels"));
        VORLA_TRY(auto canon, folder_cmd::resolve_import_dir(dir));
        auto chosen = folder_cmd::string_set(rels);
        VORLA_TRY(auto r, run_blocking([&]() -> Result<store::folderscan::FolderImportResult> {
            try {
                VORLA_TRY(auto scan, store::folderscan::scan_folder(canon));
                // Saving many files takes a while: a connection of its own keeps
                // the shared one free for every other command meanwhile.
                return commands::with_private_conn(*db, [&](store::Conn& conn) {
                    return store::folderscan::import_tender_files(conn, project, scan.files, chosen);
                });
            } catch (const std::exception& e) {
                return err(std::string("导入任务异常：") + e.what());
            }
        }));
        nlohmann::ordered_json j;
        j["saved"] = r.saved;
        j["deduped"] = r.deduped;
        j["drawings"] = r.drawings;
        j["mainFileId"] = r.main_file_id ? nlohmann::ordered_json(*r.main_file_id) : nlohmann::ordered_json();
        j["failed"] = r.failed;
        return reply(j);
    });
    reg.add("tender_drawing_text_read", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string dir, c.arg<std::string>("dir"));
        VORLA_TRY(auto rels, c.arg<std::vector<std::string>>("rels"));
        VORLA_TRY(auto canon, folder_cmd::resolve_import_dir(dir));
        auto chosen = folder_cmd::string_set(rels);
        VORLA_TRY(auto report, run_blocking([&]() -> Result<folder_cmd::DrawingTextReport> {
            try {
                return folder_cmd::read_drawing_texts(canon, chosen);
            } catch (const std::exception& e) {
                return err(std::string("读图纸文字失败：") + e.what());
            }
        }));
        {
            VORLA_TRY(auto guard, db->conn());
            VORLA_CHECK(store::materials::save_drawing_text(guard.get(), project, report.text));
        }
        nlohmann::ordered_json j;
        j["files"] = report.files;
        j["lines"] = report.lines;
        j["useful"] = report.useful;
        j["failed"] = report.failed;
        return reply(j);
    });
}

}  // namespace telka_desktop_lib::ipc

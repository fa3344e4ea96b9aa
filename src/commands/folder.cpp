// Folder intake of tender material and the drawing text of a project's
// drawings: scan, import of the chosen files, and reading chosen drawings.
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
// The answer leaves the text out: it is saved with the project.
VORLA_JSON_RECORD(DrawingTextReport, "DrawingTextReport", json::req("files", &DrawingTextReport::files),
                  json::req("lines", &DrawingTextReport::lines), json::req("useful", &DrawingTextReport::useful),
                  json::req("failed", &DrawingTextReport::failed))

// One scanned file as the intake page lists it, with its tender kind.
struct ScanItemAnswer {
    std::string rel;
    std::string kind;
    uint64_t size = 0;
};
VORLA_JSON_RECORD(ScanItemAnswer, "ScanItemAnswer", json::req("rel", &ScanItemAnswer::rel),
                  json::req("kind", &ScanItemAnswer::kind), json::req("size", &ScanItemAnswer::size))

struct ScanAnswer {
    std::vector<ScanItemAnswer> items;
    std::string note;
};
VORLA_JSON_RECORD(ScanAnswer, "ScanAnswer", json::req("items", &ScanAnswer::items), json::req("note", &ScanAnswer::note))

ScanAnswer scan_answer(store::folderscan::FolderScan scan) {
    ScanAnswer a;
    a.items.reserve(scan.files.size());
    for (auto& f : scan.files) {
        std::string kind = store::folderscan::classify_tender_item(f);
        a.items.push_back({std::move(f.rel), std::move(kind), f.size});
    }
    a.note = std::move(scan.note);
    return a;
}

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
        return reply(folder_cmd::scan_answer(std::move(scan)));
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
        return reply(r);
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
        return reply(report);
    });
}

}  // namespace telka_desktop_lib::ipc

#include "boot/start.hpp"

#include <algorithm>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "commands/parse_job.hpp"
#include "commands/tender.hpp"
#include "store/records/call_sink.hpp"
#include "base/app_dir.hpp"
#include "base/crash.hpp"
#include "base/logs.hpp"
#include "base/work_dirs.hpp"
#include "store/kb/kb.hpp"
#include "store/reading/uno_job.hpp"
#include "store/pdfconv/pdf_cache.hpp"
#include "store/database/backup.hpp"
#include "store/backup/restore.hpp"
#include "store/pkg/import.hpp"
#include "store/records/llm_log.hpp"
#include "store/database/migrations.hpp"
#include "store/word/picture_cache.hpp"

namespace telka_desktop_lib::lib {

void tune_allocator() {
    // Blocks under 64 MiB come from the heap and are reused; up to 128 MiB of
    // freed memory stays at its top instead of being handed back at once.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

store::StoreFatal make_store_fatal(const std::string& message) {
    store::StoreFatal f;
    f.message = message;
    if (auto db = store::db_path(); db.ok()) {
        f.db_path = db->string();
        auto copies = store::backup::list_premigrate_backups(*db);
        std::reverse(copies.begin(), copies.end());
        for (const auto& p : copies) f.backups.push_back(p.filename().string());
    }
    if (auto dir = store::app_data_dir(); dir.ok()) f.data_dir = dir->string();
    return f;
}

std::shared_ptr<AppState> start_backend(const StartOptions& opts) {
    set_app_identifier(opts.configured_identifier);
    if (opts.install_crash_hook) install_crash_hook();

    // Private whatever an older build or another umask left: tender files,
    // knowledge documents, caches and logs are the user's alone. The walk is
    // done once (a mark says so); what this build makes is private already,
    // and a walk of a large folder would cost every command-line call.
    if (auto dir = store::app_data_dir(); dir.ok()) {
        const fs::path mark = *dir / ".owner-only";
        std::error_code ec;
        if (!fs::exists(mark, ec)) {
            if (auto n = store::repair_data_dir_rights(*dir); n > 0)
                boot_log("数据目录中 " + std::to_string(n) + " 个文件或文件夹的权限过宽，已改为仅本人可读写");
            if (int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); fd >= 0) ::close(fd);
        }
    }
    auto restore = store::apply_pending_restore();
    Result<store::Conn> opened = restore.blocking ? Result<store::Conn>(err(*restore.blocking))
                                                  : store::open_and_migrate();

    auto state = std::make_shared<AppState>();
    if (opened.ok()) {
        std::optional<fs::path> path;
        if (auto p = store::db_path(); p.ok()) path = *p;
        state->db = std::make_shared<store::AppDb>(path, std::move(opened).value());
        // Pictures prepared by one export are reused by the next.
        if (auto dir = store::app_data_dir(); dir.ok())
            store::word::set_picture_cache(
                std::make_shared<store::word::PictureCache>(*dir / "cache" / "pictures"));
    } else {
        store::StoreFatal f = make_store_fatal(opened.error());
        boot_log("本地业务库初始化失败，已进入阻断态: " + f.message);
        store::set_fatal_state(std::move(f));
        auto mem = store::Conn::open(":memory:");
        if (!mem.ok()) fatal("打开内存库失败");
        state->db = std::make_shared<store::AppDb>(std::nullopt, std::move(mem).value());
    }

    if (auto g = state->db->conn(); g.ok()) {
        auto removed = store::llm_log::prune(g->get(), store::llm_log::kStartupPruneDays,
                                             store::llm_log::kStartupPruneRows);
        if (!removed.ok()) {
            boot_log("清理 AI 调用日志失败（不影响启动）: " + removed.error());
        } else if (*removed > 0) {
            boot_log("已按保留策略清理 " + std::to_string(*removed) + " 条 AI 调用日志");
        }
    } else {
        boot_log("清理 AI 调用日志跳过（本地库不可用）: " + g.error());
    }

    // A package import killed after its commit, or a backup killed mid-way.
    if (auto g = state->db->conn(); g.ok()) {
        if (auto dir = store::app_data_dir(); dir.ok())
            for (const auto& line : store::pkg::import::recover_staging(g->get(), *dir)) boot_log(line);
    }
    if (auto db = store::db_path(); db.ok()) store::backup::remove_leftovers(*db);

    install_call_sink(std::make_shared<LlmCallSink>(state->db->shared()));
    // Viewing copies of tender files from earlier runs are no longer open.
    commands::remove_old_source_copies();
    // Work folders and converter pipes of a run that was killed or crashed. The
    // shared temp folder (thousands of other programs' entries) is read once
    // for both when LibreOffice's pipes are there too.
    std::error_code temp_ec;
    if (const fs::path temp = fs::temp_directory_path(temp_ec); !temp_ec) {
        const auto names = names_in(temp);
        if (auto n = sweep_stale_work_dirs(temp, &names); n > 0)
            boot_log("已清理上次运行遗留的临时工作目录 " + std::to_string(n) + " 个");
        std::string t = temp.lexically_normal().string();
        while (t.size() > 1 && t.back() == '/') t.pop_back();
        if (t == "/tmp") (void)store::pdfconv::sweep_stale_uno_pipes(temp, &names);
        else (void)store::pdfconv::sweep_stale_uno_pipes();
    } else {
        (void)store::pdfconv::sweep_stale_uno_pipes();
    }
    (void)store::pdfconv::sweep_office_pdfs();
    // Copies of knowledge files whose ingest was killed before its row.
    if (auto g = state->db->conn(); g.ok()) {
        if (auto dir = store::app_data_dir(); dir.ok())
            (void)store::kb::sweep_orphan_copies(g->get(), *dir / "knowledge", std::chrono::hours(6));
    }
    // No parse runs yet: a file still marked "parsing" was left by a crash.
    (void)commands::reset_stale_parsing(*state->db, state->parse_jobs);
    return state;
}

}  // namespace telka_desktop_lib::lib

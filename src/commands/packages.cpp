// Project and company-asset packages, the whole-database backup and the
// restore staging. The long ones answer from the blocking pool, holding the
// shared connection for their whole run.
#include "base/app_dir.hpp"
#include "ipc/dispatch.hpp"
#include "misc/pathguard.hpp"
#include "store/backup/restore.hpp"
#include "store/database/mod.hpp"
#include "store/pkg/export.hpp"
#include "store/pkg/import.hpp"
#include "store/records/op_log.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::ipc {

namespace {
namespace pg = misc::pathguard;
namespace imp = store::pkg::import;

std::string trimmed(const std::string& s) { return std::string(util::trim_ws(s)); }
}  // namespace

void register_packages_handlers(Registry& reg) {
    reg.add("pkg_export_project", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string save_path, c.arg<std::string>("savePath"));
        VORLA_TRY(std::string passphrase, c.arg<std::string>("passphrase"));
        return c.answer_from_blocking_pool([=]() -> Reply {
            VORLA_CHECK(pg::guard_write_target(save_path, {"vorlaproj"}, "项目包导出"));
            VORLA_TRY(auto g, db->conn());
            VORLA_TRY(auto r, store::pkg::export_::export_project(g.get(), project_id, save_path, trimmed(passphrase)));
            return store::pkg::export_result_json(r);
        });
    });
    reg.add("pkg_export_assets", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string save_path, c.arg<std::string>("savePath"));
        VORLA_TRY(std::string passphrase, c.arg<std::string>("passphrase"));
        return c.answer_from_blocking_pool([=]() -> Reply {
            VORLA_CHECK(pg::guard_write_target(save_path, {"vorlaasset"}, "资产包导出"));
            VORLA_TRY(auto g, db->conn());
            VORLA_TRY(auto r, store::pkg::export_::export_assets(g.get(), save_path, passphrase));
            return store::pkg::export_result_json(r);
        });
    });
    reg.add("pkg_inspect", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string pkg_path, c.arg<std::string>("pkgPath"));
        VORLA_TRY(std::string passphrase, c.arg<std::string>("passphrase"));
        return c.answer_from_blocking_pool([=]() -> Reply {
            VORLA_TRY(auto path, pg::guard_read_file(pkg_path, {"vorlaproj"}, "项目包体检"));
            VORLA_TRY(auto g, db->conn());
            VORLA_TRY(auto r, imp::inspect(g.get(), path, trimmed(passphrase)));
            return imp::inspect_report_json(r);
        });
    });
    reg.add("pkg_import_project", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string pkg_path, c.arg<std::string>("pkgPath"));
        VORLA_TRY(std::string strategy, c.arg<std::string>("strategy"));
        auto policy = imp::import_policy_variant(strategy);
        if (!policy.ok()) return err(invalid_args_text("strategy", c.name(), policy.error()));
        VORLA_TRY(std::string passphrase, c.arg<std::string>("passphrase"));
        imp::ImportConflictPolicy pol = *policy;
        return c.answer_from_blocking_pool([=]() -> Reply {
            VORLA_TRY(auto path, pg::guard_read_file(pkg_path, {"vorlaproj"}, "项目包导入"));
            VORLA_TRY(auto g, db->conn());
            VORLA_TRY(auto dir, store::app_data_dir());
            VORLA_TRY(auto r, imp::import_project(g.get(), dir, path, pol, trimmed(passphrase)));
            return imp::project_import_json(r);
        });
    });
    reg.add("pkg_import_assets", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string pkg_path, c.arg<std::string>("pkgPath"));
        VORLA_TRY(std::string passphrase, c.arg<std::string>("passphrase"));
        return c.answer_from_blocking_pool([=]() -> Reply {
            VORLA_TRY(auto path, pg::guard_read_file(pkg_path, {"vorlaasset"}, "资产包导入"));
            VORLA_TRY(auto g, db->conn());
            VORLA_TRY(auto dir, store::app_data_dir());
            VORLA_TRY(auto r, imp::import_assets(g.get(), dir, path, passphrase));
            return imp::asset_import_json(r);
        });
    });
    reg.add("backup_export", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string save_path, c.arg<std::string>("savePath"));
        VORLA_TRY(std::string passphrase, c.arg<std::string>("passphrase"));
        return c.answer_from_blocking_pool([=]() -> Reply {
            VORLA_CHECK(pg::guard_write_target(save_path, {"db"}, "整库备份导出"));
            VORLA_TRY(auto g, db->conn());
            VORLA_TRY(auto db_file, store::db_path());
            VORLA_TRY(uint64_t bytes, store::backup::export_backup(g.get(), db_file, save_path, trimmed(passphrase)));
            (void)store::op_log::write(g.get(), "backup.export", store::op_log::file_label(save_path),
                                       "{\"bytes\":" + std::to_string(bytes) + "}", std::nullopt);
            return reply_text(save_path);
        });
    });
    reg.add("backup_restore", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string src, c.arg<std::string>("srcPath"));
        VORLA_TRY(std::string passphrase, c.arg<std::string>("passphrase"));
        return c.answer_from_blocking_pool([=]() -> Reply {
            VORLA_TRY(auto path, pg::guard_read_file(src, {"db"}, "整库备份恢复"));
            VORLA_TRY(auto db_file, store::db_path());
            VORLA_TRY(auto staged, store::backup::stage_restore(db_file, path, trimmed(passphrase)));
            if (auto g = db->conn(); g.ok())
                (void)store::op_log::write(g->get(), "backup.restore.stage", store::op_log::file_label(path.string()),
                                           "{}", std::nullopt);
            return reply_text(staged.string());
        });
    });
    reg.add("backup_is_sealed", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string src, c.arg<std::string>("srcPath"));
        VORLA_TRY(auto path, pg::guard_read_file(src, {"db"}, "读取备份文件"));
        return std::string(store::backup::is_sealed_backup(path) ? "true" : "false");
    });
    reg.add("backup_has_pending", [](Ctx&) -> Reply {
        VORLA_TRY(auto db_file, store::db_path());
        return std::string(store::backup::has_pending(db_file) ? "true" : "false");
    });
}

}  // namespace telka_desktop_lib::ipc

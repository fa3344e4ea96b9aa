// Company folder scan and import: the proposal for every file of a chosen
// folder, and the import of the confirmed files into one company's records.
#include <exception>

#include "base/app_dir.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "store/folderscan/company_scan.hpp"

namespace telka_desktop_lib::ipc {

namespace {

struct CompanyScanAnswer {
    std::vector<store::folderscan::CompanyScanItem> items;
    std::string note;
};
VORLA_JSON_RECORD(CompanyScanAnswer, "CompanyScanAnswer", json::req("items", &CompanyScanAnswer::items),
                  json::req("note", &CompanyScanAnswer::note))

}  // namespace

void register_company_folder_handlers(Registry& reg) {
    reg.add("company_folder_scan", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string dir, c.arg<std::string>("dir"));
        VORLA_TRY(auto canon, folder_cmd::resolve_import_dir(dir));
        // Walking, unpacking archives and hashing leave the window's thread free.
        return c.answer_from_blocking_pool([canon]() -> Reply {
            try {
                VORLA_TRY(auto scan, store::folderscan::scan_folder(canon));
                CompanyScanAnswer a{store::folderscan::classify_company_files(scan.files), scan.note};
                return reply(a);
            } catch (const std::exception& e) {
                return err(std::string("扫描任务异常：") + e.what());
            }
        });
    });
    reg.add("company_folder_import", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t company, c.arg<int64_t>("companyId"));
        VORLA_TRY(std::string dir, c.arg<std::string>("dir"));
        VORLA_TRY(auto picks, c.arg<std::vector<store::folderscan::CompanyPick>>("picks"));
        VORLA_TRY(auto canon, folder_cmd::resolve_import_dir(dir));
        VORLA_TRY(auto data, store::app_data_dir());
        const auto target = data / "company-files" / std::to_string(company);
        VORLA_TRY(auto r, run_blocking([&]() -> Result<store::folderscan::CompanyImportResult> {
            try {
                VORLA_TRY(auto scan, store::folderscan::scan_folder(canon));
                VORLA_TRY(auto own, store::open_conn(*db));
                if (own) return store::folderscan::import_company_files(*own, company, scan.files, picks, target);
                VORLA_TRY(auto guard, db->conn());
                return store::folderscan::import_company_files(guard.get(), company, scan.files, picks, target);
            } catch (const std::exception& e) {
                return err(std::string("导入任务异常：") + e.what());
            }
        }));
        return reply(r);
    });
}

}  // namespace telka_desktop_lib::ipc

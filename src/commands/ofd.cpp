// OFD tender-file commands: the attachments (list, save one) and the check of
// electronic seals. Each call opens its own document on the blocking pool.
#include <spdlog/spdlog.h>

#include <exception>

#include "commands/pdf.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "misc/pathguard.hpp"
#include "store/reading/ofd_attach.hpp"
#include "store/reading/ofd_sign.hpp"

namespace telka_desktop_lib::ipc {

namespace {

namespace ofd = store::ofd;

template <class T, class F>
Result<T> ofd_blocking(const char* prefix, F&& fn) {
    return run_blocking([&]() -> Result<T> {
        try {
            return fn();
        } catch (const std::exception& e) {
            return err(std::string(prefix) + e.what());
        } catch (...) {
            return err(std::string(prefix) + "unknown");
        }
    });
}

}  // namespace

void register_ofd_handlers(Registry& reg) {
    reg.add("tender_ofd_attachments", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto path, store::pdf_commands::load_tender_file(*db, id));
        if (!path) return reply(std::vector<ofd::attach::OfdAttachmentInfo>{});
        using List = std::vector<ofd::attach::OfdAttachmentInfo>;
        VORLA_TRY(auto list, ofd_blocking<List>("读取附件任务异常: ", [&]() -> Result<List> {
            VORLA_TRY(auto d, ofd::doc::load_document(*path, ofd::doc::kMaxTenderPages));
            return ofd::attach::list_attachment_infos(d);
        }));
        return reply(list);
    });
    reg.add("tender_ofd_save_attachment", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(uint64_t index, c.arg<uint64_t>("index"));
        VORLA_TRY(std::string save_path, c.arg<std::string>("savePath"));
        misc::pathguard::Extensions allowed(ofd::attach::kSavableExtensions.begin(), ofd::attach::kSavableExtensions.end());
        VORLA_CHECK(misc::pathguard::guard_write_target(save_path, allowed, "另存 OFD 附件"));
        VORLA_TRY(auto path, store::pdf_commands::load_tender_file(*db, id));
        if (!path) return err("只有 OFD 文件有附件");
        VORLA_TRY(uint64_t written, ofd_blocking<uint64_t>("另存附件任务异常: ", [&]() -> Result<uint64_t> {
            VORLA_TRY(auto d, ofd::doc::load_document(*path, ofd::doc::kMaxTenderPages));
            return ofd::attach::save_attachment(d, index, save_path);
        }));
        spdlog::info("另存 OFD 附件 #{} → {}（{} 字节）", index, save_path, written);
        return reply(written);
    });
    reg.add("tender_ofd_signatures", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto path, store::pdf_commands::load_tender_file(*db, id));
        if (!path) return reply_null();
        using Report = ofd::sign::OfdSignatureReport;
        VORLA_TRY(auto rep, ofd_blocking<Report>("验签任务异常: ", [&]() -> Result<Report> {
            VORLA_TRY(auto d, ofd::doc::load_document(*path, ofd::doc::kMaxTenderPages));
            return ofd::sign::check_signatures(d);
        }));
        return reply(rep);
    });
}

}  // namespace telka_desktop_lib::ipc

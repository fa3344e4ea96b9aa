// Saving a tender's OFD file as PDF. The conversion runs on the blocking pool;
// the database is read once and never written.
#include <spdlog/spdlog.h>

#include <exception>
#include <filesystem>

#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "misc/pathguard.hpp"
#include "store/reading/ofd_to_pdf.hpp"
#include "store/reading/extract.hpp"
#include "store/records/tender.hpp"

namespace telka_desktop_lib::ipc::ofd_write {

struct OfdToPdfAnswer {
    uint64_t pages = 0;
    uint64_t bytes = 0;
    std::vector<std::string> fonts;
    std::vector<std::string> skipped;
};
VORLA_JSON_DECLARE_WRITE(OfdToPdfAnswer)
VORLA_JSON_DEFINE_WRITE(OfdToPdfAnswer, "OfdToPdfAnswer",
                        json::req("pages", &OfdToPdfAnswer::pages),
                        json::req("bytes", &OfdToPdfAnswer::bytes),
                        json::req("fonts", &OfdToPdfAnswer::fonts),
                        json::req("skipped", &OfdToPdfAnswer::skipped))

// A list of texts as the log shows it: ["a", "b"].
std::string quoted_list(const std::vector<std::string>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", \"" : "\"") + v[i] + "\"";
    return s + "]";
}

}  // namespace telka_desktop_lib::ipc::ofd_write

namespace telka_desktop_lib::ipc {

void register_ofd_write_handlers(Registry& reg) {
    reg.add("tender_ofd_to_pdf", [](Ctx& c) -> Reply {
        namespace fs = std::filesystem;
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(std::string save_path, c.arg<std::string>("savePath"));
        VORLA_CHECK(misc::pathguard::guard_write_target(save_path, {"pdf"}, "OFD 转 PDF"));
        VORLA_TRY(auto* db, c.db());
        std::string file_path;
        {
            VORLA_TRY(auto guard, db->conn());
            // The reader's own text already reads "文件不存在: {cause}".
            VORLA_TRY(auto row, store::tender::get_file(guard.get(), id));
            file_path = row.file_path;
        }
        if (store::extract::file_extension(file_path) != "ofd") return err("只有 OFD 文件需要转 PDF");
        using Report = store::ofd::to_pdf::OfdToPdfReport;
        VORLA_TRY(Report rep, run_blocking([&]() -> Result<Report> {
            try {
                return store::ofd::to_pdf::ofd_to_pdf(file_path, save_path);
            } catch (const std::exception& e) {
                return err(std::string("转换任务异常: ") + e.what());
            } catch (...) {
                return err(std::string("转换任务异常: unknown"));
            }
        }));
        spdlog::info("OFD 转 PDF：{} 页，字形 {}，字体 {}，未绘制 {}", rep.pages, rep.glyphs,
                     ofd_write::quoted_list(rep.fonts), ofd_write::quoted_list(rep.skipped));
        ofd_write::OfdToPdfAnswer a;
        a.pages = rep.pages;
        std::error_code ec;
        auto size = fs::file_size(save_path, ec);
        a.bytes = ec ? 0 : static_cast<uint64_t>(size);
        a.fonts = std::move(rep.fonts);
        a.skipped = std::move(rep.skipped);
        return reply(a);
    });
}

}  // namespace telka_desktop_lib::ipc

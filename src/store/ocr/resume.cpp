#include "store/ocr/resume.hpp"

#include <vector>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "store/records/setting.hpp"

namespace telka_desktop_lib::store::ocr {

namespace json = ipc::json;

namespace {

struct KeptPage {
    std::string sha256;
    std::string engine;
    uint32_t page = 0;
    std::string text;
    uint64_t charCount = 0;
};
VORLA_JSON_RECORD(KeptPage, "KeptPage", json::req("sha256", &KeptPage::sha256), json::req("engine", &KeptPage::engine),
                  json::req("page", &KeptPage::page), json::req("text", &KeptPage::text),
                  json::req("charCount", &KeptPage::charCount))

std::string key_prefix(std::int64_t file_id) { return "ocr.resume." + std::to_string(file_id) + "."; }

}  // namespace

std::string_view engine_word(bool vision) { return vision ? "vision" : "local"; }

Status keep_recognised(Conn& c, std::int64_t file_id, std::string_view sha256, std::string_view engine,
                       const OcrPageResult& page) {
    KeptPage k{std::string(sha256), std::string(engine), page.page, page.text, page.charCount};
    return setting::set(c, key_prefix(file_id) + std::to_string(page.page), json::to_text(k), false);
}

Result<std::map<uint32_t, OcrPageResult>> recognised_pages(Conn& c, std::int64_t file_id, std::string_view sha256,
                                                            std::string_view engine) {
    // The prefix is matched as a range, not with LIKE, whose '_' and '%' are wildcards.
    const std::string prefix = key_prefix(file_id);
    VORLA_TRY(Stmt st, c.prepare("SELECT key, value FROM setting WHERE key >= ?1 AND key < ?2"));
    st.bind(1, prefix).bind(2, prefix.substr(0, prefix.size() - 1) + "/");
    std::map<uint32_t, OcrPageResult> out;
    std::vector<std::string> stale;  // pages of other content of the file (it was replaced), or unreadable
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        auto kept = json::read_text<KeptPage>(st.text_opt(1).value_or(""));
        if (!kept.ok() || kept->sha256 != sha256) {
            stale.push_back(st.text_opt(0).value_or(""));
            continue;
        }
        if (kept->engine != engine || kept->text.empty() || kept->charCount == 0) continue;
        out[kept->page] = OcrPageResult{kept->page, std::move(kept->text), kept->charCount, ""};
    }
    for (const auto& key : stale) {
        VORLA_TRY(Stmt del, c.prepare("DELETE FROM setting WHERE key = ?"));
        del.bind(1, key);
        VORLA_CHECK(del.run());
    }
    return out;
}

Status forget_recognised(Conn& c, std::int64_t file_id) {
    const std::string prefix = key_prefix(file_id);
    VORLA_TRY(Stmt del, c.prepare("DELETE FROM setting WHERE key >= ?1 AND key < ?2"));
    del.bind(1, prefix).bind(2, prefix.substr(0, prefix.size() - 1) + "/");
    return del.run();
}

}  // namespace telka_desktop_lib::store::ocr

#include "store/rules/tender_lines.hpp"

#include <algorithm>

#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "store/records/tender.hpp"
#include "store/rules/text_steps.hpp"
#include "util/regex.hpp"

namespace telka_desktop_lib::store::clauses {

std::vector<TenderLine> tender_lines_of(const extract::ExtractedDoc& doc) {
    std::vector<TenderLine> out;
    auto pages = doc.pages;
    std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.page < b.page; });
    std::string kind = util::lower_ascii(doc.kind);
    bool paged = kind == "pdf" || kind == "ofd";
    for (const auto& p : pages) {
        auto lines = rules::collect_split(p.text);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::string_view t = util::trim_ws(lines[k]);
            std::uint8_t level = 0;
            if (std::size_t m = structure::heading_mark(t, &level)) t = util::trim_ws(t.substr(m));
            if (!t.empty()) out.push_back({p.page, std::string(t), level, paged, structure::wrap_mark(p, lines.size(), k)});
        }
    }
    return out;
}

Result<std::vector<TenderLine>> load_tender_lines(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto files, tender::list_files(c, project_id));
    std::vector<tender::TenderFile> kept;
    for (auto& f : files)
        if (f.file_kind == "tender") kept.push_back(std::move(f));
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<TenderLine> out;
    for (const auto& f : kept) {
        VORLA_TRY(auto doc, tender::load_text_cache(c, f.id, f.sha256));
        if (!doc) continue;
        for (auto& l : tender_lines_of(*doc)) out.push_back(std::move(l));
    }
    return out;
}

}  // namespace telka_desktop_lib::store::clauses

namespace telka_desktop_lib::store::techreq {

namespace {
std::string compact_text(const std::vector<clauses::TenderLine>& lines) {
    std::string out;
    for (const auto& l : lines) push_non_space(out, l.text);
    return out;
}
}  // namespace

void push_non_space(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        if (!util::is_white_space(util::utf8_next(text, i))) out.append(text.substr(at, i - at));
    }
}

std::optional<PageLimit> page_limit(const std::vector<clauses::TenderLine>& lines) {
    std::string text = compact_text(lines);
    auto re = util::Regex::compile(
        R"re(技术[^。；]{0,40}?(?:页码|页数|篇幅|正文)?(?:不超过|不得超过|不应超过|不宜超过|控制在|限)(\d{2,4})页)re");
    if (!re) return std::nullopt;
    for (const auto& m : re->find_all(text)) {
        // Full-width digits do not read as a number: the search ends there.
        auto n = rules::match_as_u32(m.str(text, 1));
        if (!n) return std::nullopt;
        if (*n < 20 || *n > 3000) continue;
        std::u32string before = textsteps::to_u32(std::string_view(text).substr(0, m.start()));
        std::size_t from = before.size() > 21 ? before.size() - 21 : 0;
        PageLimit pl;
        pl.pages = *n;
        pl.quote = textsteps::from_u32(std::u32string_view(before).substr(from)) +
                   std::string(m.str(text, 0));
        return pl;
    }
    return std::nullopt;
}

bool default_chapters(const std::vector<clauses::TenderLine>& lines) {
    static const char* kItems[] = {"总体概述",
                                   "各阶段进度的保证措施及违约责任承诺",
                                   "劳动力和材料投入计划及其保证措施",
                                   "机械设备投入计划",
                                   "施工平面布置和临时设施布置",
                                   "重点、难点分析和解决方案",
                                   "安全文明施工措施",
                                   "质量保证和质量违约责任承诺",
                                   "新技术应用与违约责任承诺"};
    std::string text = compact_text(lines);
    int found = 0;
    for (const char* p : kItems)
        if (textsteps::contains(text, p)) ++found;
    return found >= 7;
}

}  // namespace telka_desktop_lib::store::techreq

#include "store/recheck/recheck.hpp"

#include "json/json_write.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::recheck {

VORLA_JSON_DEFINE_WRITE(WordRecheck, "WordRecheck", json::req("paragraphs", &WordRecheck::paragraphs),
                        json::req("placeholders", &WordRecheck::placeholders),
                        json::req("placeholderCount", &WordRecheck::placeholder_count),
                        json::req("rivals", &WordRecheck::rivals), json::req("factTotal", &WordRecheck::fact_total),
                        json::req("suspects", &WordRecheck::suspects),
                        json::req("hasCompanyAssets", &WordRecheck::has_company_assets))

std::string line_to_paragraph(std::string_view line) {
    return "<p>" + util::escape_text(line) + "</p>";
}

Result<WordRecheck> check_word_text(Conn& c, std::int64_t project_id, std::string_view text) {
    if (util::is_blank(text)) return err("这份 Word 里没有读到文字");
    std::string html;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = util::trim_ws(line);
        if (!line.empty()) html += line_to_paragraph(line);
        start = end + 1;
    }
    WordRecheck out;
    out.placeholders = precheck::find_placeholders(text, "Word");
    for (const auto& h : out.placeholders) out.placeholder_count += h.count;
    VORLA_TRY(auto dups, dedup::scan_paragraphs(c, project_id, dedup::paragraphs(html), dedup::kDefaultThreshold, true));
    VORLA_TRY(auto facts, factcheck::check_text(c, project_id, text));
    out.paragraphs = dups.paragraphs;
    for (auto& e : dups.external)
        if (e.source_kind == "rival") out.rivals.push_back(std::move(e));
    out.fact_total = facts.total;
    for (auto& it : facts.items)
        if (!it.verified) out.suspects.push_back(std::move(it));
    out.has_company_assets = facts.has_company_assets;
    return out;
}

}  // namespace telka_desktop_lib::store::recheck

#include "store/formtpl/fill.hpp"

#include "store/records/factsrc.hpp"
#include "store/rules/patterns.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

namespace {

constexpr std::string_view kTenBlanks = "__________";
constexpr std::string_view kSixBlanks = "______";
constexpr std::string_view kWideSpace = "\u3000\u3000";


bool ends_with_colon(std::string_view s) { return s.ends_with(":") || s.ends_with("："); }
bool begins_with_bracket(std::string_view s) { return s.starts_with("(") || s.starts_with("（"); }

std::string_view drop_trailing_colons(std::string_view s) {
    for (;;) {
        if (s.ends_with(":")) s.remove_suffix(1);
        else if (s.ends_with("：")) s.remove_suffix(std::string_view("：").size());
        else return s;
    }
}

// The company's field, trimmed, or the placeholder when it is missing.
std::string company_field(const FormContext& ctx, std::string company::CompanyProfile::*field) {
    if (!ctx.company) return std::string(kMissingCompanyValue);
    auto v = util::trim_ws((*ctx.company).*field);
    return v.empty() ? std::string(kMissingCompanyValue) : std::string(v);
}

bool names_company(std::string_view key) {
    if (util::contains(key, "名称") && util::contains_any(key, {"供应商", "单位", "企业", "投标人", "响应人", "竞标人", "磋商人"})) return true;
    return util::contains(key, "单位全称") || key == "授权单位";
}

// Punctuation that marks a neighbour as running text rather than a short token.
bool has_text_mark(std::string_view s) { return util::contains_any(s, {"）", "，", "；", "、", "。", ")"}); }

std::vector<std::string> split_segments(std::string_view text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (const auto& m : patterns::formtpl::wide_gap().find_all(text)) {
        if (m.start() > at) out.emplace_back(text.substr(at, m.start() - at));
        at = m.end();
    }
    if (at < text.size()) out.emplace_back(text.substr(at));
    return out;
}

// "地" + "址：" → "地址：": labels written with letter spacing.
std::vector<std::string> merge_spaced_labels(std::vector<std::string> segs) {
    std::vector<std::string> out;
    for (size_t i = 0; i < segs.size(); ++i) {
        if (i + 1 < segs.size() && util::utf8_length(segs[i]) == 1 && util::utf8_length(segs[i + 1]) <= 8 &&
            ends_with_colon(segs[i + 1])) {
            out.push_back(segs[i] + segs[i + 1]);
            ++i;
        } else {
            out.push_back(std::move(segs[i]));
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> field_value(const FormContext& ctx, std::string_view label) {
    const std::string bare = util::remove_white_space(label);
    if (bare.empty()) return std::nullopt;
    const std::string key = patterns::formtpl::paren_note().remove_all(bare);
    const bool company_label = names_company(key);
    // Signatures are the bidder's own; a company name with a seal note is still filled.
    if (util::contains(key, "签")) return std::nullopt;
    if (util::contains(bare, "签") && !company_label) return std::nullopt;

    if (util::contains(bare, "项目名称")) {
        auto v = util::trim_ws(ctx.project_name);
        if (v.empty()) return std::nullopt;
        return std::string(v);
    }
    if (util::contains_any(bare, {"采购编号", "项目编号", "招标编号"})) {
        auto v = util::trim_ws(ctx.project_code);
        if (v.empty()) return std::nullopt;
        return std::string(v);
    }
    if (util::contains(bare, "统一社会信用代码")) return company_field(ctx, &company::CompanyProfile::credit_code);
    if (util::contains_any(bare, {"法定代表人", "法人代表"})) {
        if (util::contains(bare, "授权")) return std::nullopt;
        return company_field(ctx, &company::CompanyProfile::legal_person);
    }
    if (util::contains(bare, "地址")) return company_field(ctx, &company::CompanyProfile::address);
    if (company_label) return company_field(ctx, &company::CompanyProfile::name);
    return std::nullopt;
}

std::string label_of(std::string_view segment) {
    std::string_view s = drop_trailing_colons(segment);
    size_t cut = 0;
    for (std::string_view p : {"，", "。", "；"}) {
        size_t at = s.rfind(p);
        if (at != std::string_view::npos) cut = std::max(cut, at + p.size());
    }
    s.remove_prefix(cut);
    size_t open = std::string_view::npos, close = std::string_view::npos;
    for (std::string_view p : {"（", "("}) {
        size_t at = s.rfind(p);
        if (at != std::string_view::npos && (open == std::string_view::npos || at > open)) open = at;
    }
    for (std::string_view p : {"）", ")"}) {
        size_t at = s.rfind(p);
        if (at != std::string_view::npos && (close == std::string_view::npos || at > close)) close = at;
    }
    if (open != std::string_view::npos && (close == std::string_view::npos || open > close))
        s.remove_prefix(open + (s.compare(open, 1, "(") == 0 ? 1 : std::string_view("（").size()));
    return std::string(s);
}

std::string fill_line(const FormContext& ctx, std::string_view line) {
    std::string name = company_field(ctx, &company::CompanyProfile::name);
    std::string text = patterns::formtpl::bidder_name_placeholder().replace_all_with(
        line, [&](const util::RegexMatch&) { return name; });
    if (util::contains(text, "的法定代表人")) {
        std::string person = company_field(ctx, &company::CompanyProfile::legal_person);
        text = patterns::formtpl::person_name_placeholder().replace_all_with(
            text, [&](const util::RegexMatch&) { return person; });
    }
    text = patterns::formtpl::colon_note().replace_all(text, "${1}  ${2}");
    std::vector<std::string> segs = merge_spaced_labels(split_segments(text));

    std::string out;
    for (size_t i = 0; i < segs.size(); ++i) {
        const std::string& seg = segs[i];
        out += seg;
        const std::string* next = i + 1 < segs.size() ? &segs[i + 1] : nullptr;
        if (ends_with_colon(seg)) {
            const std::string label = label_of(seg);
            auto value = field_value(ctx, label);
            if (next) {
                bool underscores = false;
                if (value) {
                    out += *value;
                } else if (util::utf8_length(*next) >= 3 || has_text_mark(*next) || begins_with_bracket(*next)) {
                    out += kTenBlanks;
                    underscores = true;
                }
                if (!begins_with_bracket(*next) && (!underscores || ends_with_colon(*next))) out += kWideSpace;
            } else if (value) {
                out += *value;
            } else {
                std::string_view before = drop_trailing_colons(seg);
                bool introduces = util::contains_any(before, {"，", "。", "《"});
                for (std::string_view w : {"如下", "以下", "承诺", "注明", "附件", "条件", "说明", "内容"})
                    if (label.ends_with(w)) introduces = true;
                if (!introduces) out += kTenBlanks;
            }
        } else if (next) {
            if (begins_with_bracket(*next)) {
                out += kSixBlanks;
            } else if (util::utf8_length(seg) <= 2 && util::utf8_length(*next) <= 2 && !has_text_mark(seg) &&
                       !has_text_mark(*next)) {
                out += kWideSpace;  // 年　　月　　日: spacing kept, no blank drawn
            } else {
                out += kSixBlanks;
            }
        }
    }
    return out;
}

std::string fill_table_row(const FormContext& ctx, const std::vector<std::string>& cells) {
    std::vector<std::string> out = cells;
    size_t i = 0;
    while (i < cells.size()) {
        if (cells[i].empty()) {
            ++i;
            continue;
        }
        if (i + 1 < cells.size() && cells[i + 1].empty()) {
            if (auto v = field_value(ctx, drop_trailing_colons(cells[i]))) {
                out[i + 1] = *v;
                i += 2;
                continue;
            }
        }
        out[i] = fill_line(ctx, cells[i]);
        ++i;
    }
    std::string html = "<tr>";
    for (const auto& c : out) html += form_cell_html(c);
    return html + "</tr>";
}

std::string form_cell_html(std::string_view text) {
    std::string html = "<td>" + util::escape_text(text);
    if (util::contains(text, "粘贴处") || util::contains(text, "放置处")) html += "<br><br><br><br><br><br><br><br>";
    return html + "</td>";
}

}  // namespace telka_desktop_lib::store::formtpl

#include <algorithm>
#include <string>

#include "base/crash.hpp"
#include "json/json_write.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/text_steps.hpp"

namespace telka_desktop_lib::store::rules {

namespace ts = textsteps;
namespace json = ipc::json;

namespace {

struct KeyPattern {
    const char* key;
    std::string_view text;
};

// The field patterns, in the order the scan tries them.
constexpr KeyPattern kKeyPatterns[] = {
    {"bidDeadline",
     R"re((?:投标|响应|递交|提交)(?:文件)?(?:的)?(?:递交|提交|接收|截止)?截止(?:时间|时刻|日期)[^\n：:]{0,8}[：:]?\s*([^\n。；;]{4,60}))re"},
    {"openTime", R"re(开标(?:时间|日期)[^\n：:]{0,8}[：:]?\s*([^\n。；;]{4,60}))re"},
    {"projectCode",
     R"re((?:项目|招标|采购|标段|包)编\s*号[^\n：:]{0,4}[：:]\s*([A-Za-z0-9\p{Han}\-_/（）()\[\]【】．.]{4,48}))re"},
    {"projectName",
     R"re((?:项目|招标|采购)名\s*称(?:[^\n：:|]{0,4}[：:]\s*([^\n。；;|]{2,60})|[ \t　]*\|[ \t　]*([^|\n]{2,80}?)[ \t　]*\|))re"},
    {"purchaser", R"re((?:采购人|招标人|建设单位|采购单位)[^\n：:]{0,6}[：:]\s*([^\n。；;]{2,50}))re"},
    {"agency", R"re((?:采购代理机构|招标代理机构|代理机构|集中采购机构)[^\n：:]{0,6}[：:]\s*([^\n。；;]{2,50}))re"},
    {"budgetYuan", R"re((?:采购)?预算(?:金额|价|控制数)?[^\n：:]{0,6}[：:]?\s*([^\n。；;]{2,40}))re"},
    {"priceCapYuan", R"re((?:最高限价|招标控制价|最高投标限价|控制价)[^\n：:]{0,6}[：:]?\s*([^\n。；;]{2,40}))re"},
    {"depositYuan", R"re(投标保证金[^\n：:]{0,12}[：:]?\s*([^\n。；;]{2,60}))re"},
    {"depositForm", R"re(保证金(?:的)?(?:缴纳|递交|提交)?形式(?:[^\n：:]{0,6}[：:]|[ \t　]+)\s*([^\n。；;]{2,40}))re"},
    {"submitPlace",
     R"re((?:投标|响应|递交|提交)?(?:文件)?(?:递交|提交|送达|接收|开标|开启|磋商)地点[^\n：:]{0,4}[：:][ \t　]*([^\n。；;]{4,80}))re"},
};

struct CompiledKeyPattern {
    const char* key;
    util::Regex re;
};

const std::vector<CompiledKeyPattern>& key_fact_patterns() {
    static const std::vector<CompiledKeyPattern> table = [] {
        std::vector<CompiledKeyPattern> t;
        for (const auto& p : kKeyPatterns) {
            auto r = util::Regex::compile(p.text);
            if (!r) lib::fatal(std::string("关键事实正则必须可编译: ") + r.error());
            t.push_back({p.key, std::move(r).value()});
        }
        return t;
    }();
    return table;
}

bool has_key(const std::vector<Fact>& list, std::string_view key) {
    for (const auto& f : list)
        if (f.key == key) return true;
    return false;
}

Fact make_fact(const BasicField& field, std::string value, std::string_view raw, std::uint32_t page) {
    Fact f;
    f.key = field.key;
    f.label = field.label;
    f.value = std::move(value);
    f.raw = truncate_chars(util::trim_ws(raw), 120);
    f.anchor = page;
    return f;
}

bool ends_sentence(std::string_view s) {
    std::u32string u = ts::to_u32(util::trim_ws(s));
    if (u.empty()) return false;
    char32_t c = u.back();
    return c == U'。' || c == U'！' || c == U'；' || c == U'!' || c == U';';
}

std::string_view ltrim_ws(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        if (!util::is_white_space(util::utf8_next(s, j))) break;
        i = j;
    }
    return s.substr(i);
}

// Announcement sub-sections such as 「三、开标时间和地点」 with their field lines.
void scan_notice_sections(std::string_view text, std::uint32_t page, std::vector<Fact>& list) {
    const auto& heading = patterns::rules::notice_heading();
    const auto& field_line = patterns::rules::notice_field();
    const auto& numbering = patterns::rules::cell_numbering();
    auto heads = heading.find_all(text);
    for (std::size_t h = 0; h < heads.size(); ++h) {
        std::string_view title = heads[h].str(text, 1);
        bool open = ts::contains(title, "开启") || ts::contains(title, "开标");
        bool submission = (ts::contains(title, "提交") || ts::contains(title, "递交")) && !open;
        if (!open && !submission) continue;
        std::size_t body_end = h + 1 < heads.size() ? heads[h + 1].start() : text.size();
        std::string_view body = text.substr(heads[h].end(), body_end - heads[h].end());
        auto lines = collect_split(body);
        for (std::size_t li = 0; li < lines.size(); ++li) {
            auto m = field_line.find(lines[li]);
            if (!m) continue;
            std::string_view label = m->str(lines[li], 1);
            const char* key = nullptr;
            if (label == "开启时间" || label == "开标时间") key = "openTime";
            else if (label == "截止时间") key = "bidDeadline";
            else if (label == "地点") key = "submitPlace";
            else key = submission ? "bidDeadline" : "openTime";
            if (has_key(list, key)) continue;
            const BasicField* field = basic_field(key);
            std::string candidate(m->str(lines[li], 2));
            if (field->kind == ValueKind::Text) {
                for (std::size_t k = 1; k <= 3 && li + k < lines.size(); ++k) {
                    if (ends_sentence(candidate)) break;
                    std::string_view next = lines[li + k];
                    if (util::is_blank(next) || field_line.test(next) || numbering.test(ltrim_ws(next))) break;
                    candidate += util::trim_ws(next);
                }
            }
            auto value = normalize_fact_value(field->kind, candidate);
            bool date_only = value && field->kind == ValueKind::DateTime && value->find('T') == std::string::npos;
            if ((!value || date_only) && li + 1 < lines.size()) {
                std::string joined = candidate + std::string(util::trim_ws(lines[li + 1]));
                if (auto again = normalize_fact_value(field->kind, joined)) {
                    value = std::move(again);
                    candidate = std::move(joined);
                }
            }
            if (!value || !basic_value_plausible(key, *value)) continue;
            list.push_back(make_fact(*field, std::move(*value), candidate, page));
        }
    }
}

void scan_field_patterns(std::string_view text, std::uint32_t page, std::vector<Fact>& list) {
    for (const auto& kp : key_fact_patterns()) {
        if (has_key(list, kp.key)) continue;
        const BasicField* field = basic_field(kp.key);
        std::string_view key = kp.key;
        std::size_t from = 0;
        while (from <= text.size()) {
            auto m = kp.re.find(text, from);
            if (!m) break;
            from = m->end() > m->start() ? m->end() : m->end() + 1;
            std::string candidate(util::trim_ws(m->has(1) ? m->str(text, 1) : m->str(text, 2)));
            if (candidate.empty()) continue;
            if (key == "purchaser" || key == "agency") {
                if (auto p = patterns::rules::name_prefix().find(candidate)) candidate = candidate.substr(p->end());
                if (auto c = patterns::rules::contact_field().find(candidate)) candidate = candidate.substr(0, c->start());
                candidate = util::trim_ws_copy(candidate);
            }
            if (key == "projectName") {
                std::string_view before = text.substr(0, m->start());
                if (before.size() >= 6 && before.substr(before.size() - 6) == "投资") continue;
            }
            auto value = normalize_fact_value(field->kind, candidate);
            if (!value || !basic_value_plausible(key, *value)) continue;
            list.push_back(make_fact(*field, std::move(*value), candidate, page));
            break;
        }
    }
}

void sort_facts(std::vector<Fact>& facts) {
    std::stable_sort(facts.begin(), facts.end(),
                     [](const Fact& a, const Fact& b) { return fact_key_order(a.key) < fact_key_order(b.key); });
}

}  // namespace

KeyFacts scan_key_facts(const extract::ExtractedDoc& doc) {
    KeyFacts out;
    const std::size_t all = basic_fields().size();
    for (const auto& p : doc.pages) {
        std::vector<Fact> page_list;
        scan_notice_sections(p.text, p.page, page_list);
        scan_field_patterns(p.text, p.page, page_list);
        for (auto& f : page_list)
            if (!has_key(out.facts, f.key)) out.facts.push_back(std::move(f));
        if (out.facts.size() >= all) break;
    }
    sort_facts(out.facts);
    return out;
}

KeyFacts merge_model_facts(KeyFacts facts, const std::vector<BasicItem>& items) {
    if (!items.empty()) {
        for (const auto& row : basic_fields()) {
            const BasicItem* item = nullptr;
            for (const auto& it : items)
                if (util::trim_ws(it.title) == row.label) {
                    item = &it;
                    break;
                }
            if (!item) continue;
            auto value = normalize_fact_value(row.kind, item->content);
            if (!value) continue;
            if (std::string_view(row.key) == "projectCode") {
                std::size_t a = value->rfind(':');
                std::size_t b = value->rfind("：");
                std::size_t cut = std::string::npos, len = 0;
                if (a != std::string::npos) cut = a, len = 1;
                if (b != std::string::npos && (cut == std::string::npos || b > cut)) cut = b, len = 3;
                if (cut != std::string::npos) {
                    std::string after = util::trim_ws_copy(std::string_view(*value).substr(cut + len));
                    if (!after.empty()) value = after;
                }
            }
            if (!basic_value_plausible(row.key, *value)) continue;
            Fact* rule = nullptr;
            for (auto& f : facts.facts)
                if (f.key == row.key) {
                    rule = &f;
                    break;
                }
            if (!rule) {
                Fact f;
                f.key = row.key;
                f.label = row.label;
                f.value = *value;
                f.raw = item->content;
                if (item->source_page && *item->source_page >= 0 && *item->source_page <= 0xFFFFFFFFLL)
                    f.anchor = static_cast<std::uint32_t>(*item->source_page);
                f.source = "llm";
                facts.facts.push_back(std::move(f));
                continue;
            }
            if (rule->value == *value) {
                rule->source = "both";
                continue;
            }
            if (row.kind == ValueKind::Text) {
                std::string ml = util::lower_ascii(*value), rl = util::lower_ascii(rule->value);
                if (!ml.empty() && !rl.empty()) {
                    if (ts::contains(ml, rl)) {
                        rule->value = *value;
                        rule->source = "both";
                        continue;
                    }
                    if (ts::contains(rl, ml)) {
                        rule->source = "both";
                        continue;
                    }
                }
            }
            rule->source = "conflict";
            rule->other_value = *value;
        }
    }
    sort_facts(facts.facts);
    return facts;
}

std::string serialize_key_facts(const KeyFacts& kf) {
    json::Writer w;
    w.begin_object();
    w.key("facts");
    w.begin_array();
    for (const auto& f : kf.facts) {
        w.begin_object();
        w.key("key"), w.value(f.key);
        w.key("label"), w.value(f.label);
        w.key("value"), w.value(f.value);
        w.key("raw"), w.value(f.raw);
        w.key("anchor");
        if (f.anchor) w.value(static_cast<std::uint64_t>(*f.anchor));
        else w.null();
        w.key("source"), w.value(f.source);
        w.key("otherValue"), w.value(f.other_value);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return std::move(w).take();
}

std::string serialize_section_scan(const SectionScan& s) {
    json::Writer w;
    w.begin_object();
    w.key("sections");
    w.begin_array();
    for (const auto& f : s.sections) {
        w.begin_object();
        w.key("title"), w.value(f.title);
        w.key("key"), w.value(f.key);
        w.key("anchor"), w.value(static_cast<std::uint64_t>(f.anchor));
        w.end_object();
    }
    w.end_array();
    w.key("missing");
    w.begin_array();
    for (const auto& m : s.missing) w.value(m);
    w.end_array();
    w.key("note"), w.value(s.note);
    w.end_object();
    return std::move(w).take();
}

std::string limit_warning(std::uint64_t hits) {
    return "规则扫描有 " + std::to_string(hits) +
           " 处文本过于复杂，匹配超出回溯上限已被中止，这些位置的章节、废标条款或关键信息可能缺失，请对照原文核对。";
}

RuleStage run_rule_stage(const extract::ExtractedDoc& doc) {
    RuleStage st;
    std::uint64_t before = util::regex_limit_hits();
    st.sections = scan_sections(doc);
    st.clauses = scan_invalid_clauses(doc);
    st.facts = scan_key_facts(doc);
    st.limit_hits = util::regex_limit_hits() - before;
    if (st.limit_hits > 0) st.warnings.push_back(limit_warning(st.limit_hits));
    return st;
}

std::vector<std::string> rule_stage_patterns() {
    std::vector<std::string> out;
    for (const auto& kp : kKeyPatterns) out.emplace_back(kp.text);
    for (const auto& row : patterns::catalogue())
        if (std::string_view(row.module) == "rules") out.emplace_back(row.text);
    return out;
}

}  // namespace telka_desktop_lib::store::rules

// Body checks against the company's records: cited projects that are not of
// the tender's kind, cited projects outside the tender's time window or said
// to be finished before their contract date, and named staff whose
// certificates expire before the check date.
#include <algorithm>

#include "store/qualmatch/qualmatch.hpp"
#include "store/records/tender.hpp"
#include "store/rules/tender_lines.hpp"
#include "store/writing/fillsrc.hpp"
#include "store/writing/ocrfill.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::qualmatch {

namespace {

constexpr const char* kSourceDefinition = "招标文件对类似工程的定义";
constexpr const char* kSourceScope = "项目名称和招标范围";

const util::Regex& re_definition() {
    static const util::Regex re = util::Regex::compile(R"(类似(?:工程|项目|业绩)\S{0,4}?(?:是指|系指|指))").value();
    return re;
}
const util::Regex& re_since() {
    static const util::Regex re = util::Regex::compile(R"((\d{4})\s*年\s*至今)").value();
    return re;
}
const util::Regex& re_expiry() {
    static const util::Regex re = util::Regex::compile(R"(有效期至\s*(\d{4}-\d{2}-\d{2}))").value();
    return re;
}

Result<std::optional<SimilarDef>> definition_checked(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto project, tender::get_project(c, project_id));
    VORLA_TRY(auto lines, clauses::load_tender_lines(c, project_id));
    std::vector<std::string> texts;
    for (auto& l : lines) texts.push_back(std::move(l.text));
    return similar_definition_of(project.name, texts);
}


std::string take_chars_from(std::string_view text, std::size_t from, std::size_t n) {
    return util::take_chars(text.substr(from), n);
}

}  // namespace

std::optional<SimilarDef> similar_definition_of(std::string_view project_name, const std::vector<std::string>& lines) {
    std::vector<std::string> defs;
    for (const auto& l : lines)
        if (re_definition().test(l)) defs.push_back(l);
    std::string text;
    SimilarDef def;
    if (!defs.empty()) {
        text = util::join(defs, "\n");
        def.source = kSourceDefinition;
    } else {
        static constexpr std::string_view scope_words[] = {"招标范围", "工程内容", "建设内容", "承包范围"};
        std::vector<std::string> scope;
        for (const auto& l : lines) {
            if (scope.size() >= 5) break;
            if (util::utf8_length(l) <= 12) continue;
            if (std::any_of(std::begin(scope_words), std::end(scope_words),
                            [&](std::string_view w) { return l.find(w) != std::string::npos; }))
                scope.push_back(l);
        }
        text = std::string(project_name) + "\n" + util::join(scope, "\n");
        def.source = kSourceScope;
    }
    auto hits = project_class_hits(text);
    if (hits.empty()) return std::nullopt;
    std::uint32_t best = 0;
    for (const auto& [name, n] : hits) best = std::max(best, n);
    for (const auto& [name, n] : hits)
        if (n == best) def.classes.push_back(name);
    return def;
}

std::optional<SimilarDef> similar_definition(Conn& c, std::int64_t project_id) {
    auto d = definition_checked(c, project_id);
    if (!d.ok()) return std::nullopt;
    return *d;
}

std::optional<std::string> similar_record_issue(const SimilarDef& def, const company::Performance& record) {
    auto hits = project_class_hits(record.name + " " + record.category);
    for (const auto& [name, n] : hits)
        if (std::find(def.classes.begin(), def.classes.end(), name) != def.classes.end()) return std::nullopt;
    std::string required = util::join(def.classes, "、");
    if (hits.empty())
        return "「" + record.name + "」名称看不出工程类别（本项目按" + def.source + "属「" + required + "」类）";
    std::vector<std::string> own;
    for (const auto& [name, n] : hits) own.push_back(name);
    return "「" + record.name + "」看名称是「" + util::join(own, "、") + "」类，本项目按" + def.source + "属「" + required +
           "」类";
}

bool performance_order(const std::optional<SimilarDef>& def, const company::Performance& a,
                       const company::Performance& b) {
    bool fa = !def || !similar_record_issue(*def, a);
    bool fb = !def || !similar_record_issue(*def, b);
    if (fa != fb) return fa;
    bool pa = !util::is_blank(a.proof_path), pb = !util::is_blank(b.proof_path);
    return pa && !pb;
}

Result<std::vector<std::string>> similar_project_check(Conn& c, std::int64_t project_id, std::string_view bid_text) {
    VORLA_TRY(auto def, definition_checked(c, project_id));
    if (!def) return std::vector<std::string>{};
    VORLA_TRY(auto company, company::project_company(c, project_id));
    if (!company) return std::vector<std::string>{};
    std::string bid = fillsrc::strip_whitespace(bid_text);
    VORLA_TRY(auto records, company::list_performances(c, company->id));
    std::vector<std::string> out;
    for (const auto& r : records) {
        std::string name = fillsrc::strip_whitespace(r.name);
        if (util::utf8_length(name) < 4 || bid.find(name) == std::string::npos) continue;
        if (auto issue = similar_record_issue(*def, r)) out.push_back(std::move(*issue));
    }
    return out;
}

Result<std::vector<std::string>> performance_window_check(Conn& c, std::int64_t project_id, std::string_view bid_text) {
    VORLA_TRY(auto project, tender::get_project(c, project_id));
    VORLA_TRY(std::string ref, project_check_date(c, project_id, project.deadline));
    VORLA_TRY(auto company, company::project_company(c, project_id));
    if (!company) return std::vector<std::string>{};
    std::string bid = fillsrc::strip_whitespace(bid_text);
    VORLA_TRY(auto records, company::list_performances(c, company->id));
    std::vector<std::string> known;
    for (const auto& r : records) {
        std::string n = fillsrc::strip_whitespace(r.name);
        if (util::utf8_length(n) >= 4) known.push_back(std::move(n));
    }
    VORLA_TRY(auto lines, clauses::load_tender_lines(c, project_id));
    std::optional<std::string> start;
    std::uint32_t years = 0;
    for (const auto& l : lines) {
        if (l.text.find("业绩") == std::string::npos) continue;
        auto n = captured_number(kRecentYears, l.text);
        if (!n) continue;
        years = *n;
        if (auto m = re_since().find(l.text)) start = std::string(m->str(l.text, 1)) + "-01-01";
        else start = shift_year(ref, static_cast<std::int32_t>(*n));
        break;
    }
    static constexpr std::string_view done_words[] = {"已完工", "已竣工", "竣工验收合格", "质量验收合格", "已交付",
                                                      "交付使用"};
    std::vector<std::string> out;
    for (const auto& r : records) {
        std::string name = fillsrc::strip_whitespace(r.name);
        if (util::utf8_length(name) < 4 || bid.find(name) == std::string::npos) continue;
        auto planned = ocrfill::contract_plan_dates(r.remark).second;
        if (planned && *planned > ref) {
            for (std::size_t at = bid.find(name); at != std::string::npos; at = bid.find(name, at + name.size())) {
                std::string tail = take_chars_from(bid, at + name.size(), 120);
                std::size_t cut = tail.size();
                for (const auto& other : known) {
                    if (other == name) continue;
                    std::size_t p = tail.find(other);
                    if (p != std::string::npos) cut = std::min(cut, p);
                }
                tail.resize(cut);
                if (tail.find("在建") != std::string::npos) continue;
                if (std::any_of(std::begin(done_words), std::end(done_words),
                                [&](std::string_view w) { return tail.find(w) != std::string::npos; })) {
                    out.push_back("「" + r.name + "」合同计划 " + *planned + " 竣工（核对日 " + ref +
                                  "），正文却写已完工 / 验收合格");
                    break;
                }
            }
        }
        if (start) {
            std::optional<std::string> date = planned;
            if (!date && r.perf_date && !util::is_blank(*r.perf_date)) date = r.perf_date;
            if (date && *date < *start)
                out.push_back("「" + r.name + "」时间 " + *date + " 早于招标要求的近 " + std::to_string(years) +
                              " 年业绩起算日 " + *start + "，可能不被认可");
        }
    }
    return out;
}

Result<std::vector<std::string>> staff_cert_validity(Conn& c, std::int64_t project_id, std::string_view bid_text) {
    VORLA_TRY(auto project, tender::get_project(c, project_id));
    VORLA_TRY(std::string ref, project_check_date(c, project_id, project.deadline));
    VORLA_TRY(auto company, company::project_company(c, project_id));
    if (!company) return std::vector<std::string>{};
    VORLA_TRY(auto staff, company::list_staff(c, company->id));
    std::vector<std::string> out;
    for (const auto& s : staff) {
        std::string name(util::trim_ws(s.name));
        if (util::utf8_length(name) < 2 || bid_text.find(name) == std::string_view::npos) continue;
        for (const auto& entry : cert_info_entries(s.cert_info)) {
            auto m = re_expiry().find(entry);
            if (!m) continue;
            std::string date(m->str(entry, 1));
            if (!(date < ref)) continue;
            std::size_t cut = std::min(entry.find("（"), entry.find("("));
            std::string label(util::trim_ws(std::string_view(entry).substr(0, cut)));
            out.push_back(name + "：" + label + " 有效期至 " + date + "（核对日 " + ref + "）");
        }
    }
    return out;
}

}  // namespace telka_desktop_lib::store::qualmatch

/*
 * Builds the text block that describes one company to a prompt. The records of the chosen company
 * become one-line entries, each entry is scored by the terms it shares with the queries, and the
 * best ones are taken greedily until the character budget is used up. The taken entries are then
 * regrouped by kind under their headers, and the ids of the records behind them are returned
 * beside the text. Scoring must finish before the sort, and the sort before the selection, because
 * the selection keeps pointers into the sorted vector.
 */
#include "store/records/company_assets.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "store/records/company.hpp"
#include "store/records/setting.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::company {

namespace {

// The values index the four-element arrays for keywords, taken entries, headers and id lists, so a
// new kind needs a slot in each of them and a larger loop bound. They also fix the order of the
// sections in the text and settle the last tie in the ranking.
enum Kind { kCert = 0, kPerf = 1, kStaff = 2, kFinance = 3 };

// These words are joined to an entry's line for matching only and do not reach the output. They
// let a query about 资质 find a certificate whose own line lacks that word.
constexpr const char* kKeywords[4] = {
    "资质 证书 许可 认证",
    "业绩 合同 案例 类似项目 同类项目",
    "人员 团队 岗位 项目经理 负责人 组织机构 配备",
    "财务 审计 纳税 社保 年度",
};

// Room kept for a section header the first time a kind is taken.
constexpr std::size_t kHeaderAllowance = 18;

// `pos` is the entry's place within its own kind, in the order the list query returned it.
struct AssetEntry {
    std::string line;
    Kind kind;
    std::int64_t id;
    std::size_t pos;
    float score = 0.0f;
};

std::string trimmed(std::string_view s) { return util::trim_ws_copy(s); }

bool is_yuan(std::string_view unit) { return util::lower_ascii(util::trim_ws(unit)) == "yuan"; }

std::string cert_line(const Cert& r) {
    std::string s = "- " + r.name;
    if (!r.cert_no.empty()) s += "｜编号 " + r.cert_no;
    if (!r.issuer.empty()) s += "｜发证 " + r.issuer;
    if (r.expire_date && !r.expire_date->empty()) s += "｜有效期至 " + *r.expire_date;
    return s;
}

std::string perf_line(const Performance& r) {
    std::string s = "- " + r.name;
    if (!r.category.empty()) s += "｜" + r.category;
    if (r.amount) s += "｜金额 " + format_amount(*r.amount) + (is_yuan(r.amount_unit) ? " 元" : " 万元");
    if (r.perf_date && !r.perf_date->empty()) s += "｜" + *r.perf_date;
    if (!r.remark.empty()) s += "｜" + r.remark;
    return s;
}

// Gives nothing when both title and certificate text are blank, since the line would then say
// nothing about the person. A certificate without a title gets the general label 从业人员.
std::optional<std::string> staff_line(const Staff& r, bool names) {
    std::string label = trimmed(r.title);
    std::string cert = trimmed(r.cert_info);
    if (label.empty()) {
        if (cert.empty()) return std::nullopt;
        label = "从业人员";
    }
    std::string s = "- " + label;
    std::string name = trimmed(r.name);
    if (names && !name.empty()) s += " " + name;
    if (!cert.empty()) s += "｜持证 " + cert;
    if (!trimmed(r.social_security).empty()) s += "｜已提供本单位社保证明";
    return s;
}

std::string finance_line(const Finance& r) {
    std::string s = "- " + trimmed(r.year) + " " + report_type_label(r.report_type);
    std::string summary = trimmed(r.summary_json);
    if (!summary.empty()) s += "｜指标 " + util::take_chars(summary, 120);
    return s;
}

template <class T>
std::vector<T> or_empty(Result<std::vector<T>> r) {
    // A failed read counts as no records, so one unreadable table costs its own section and not
    // the whole block.
    return r ? std::move(*r) : std::vector<T>{};
}

}  // namespace

std::string format_amount(double v) {
    // Fixed notation has no exponent, so tiny values grow long: a double near 1e-308 with 17
    // significant digits needs about 327 characters, which still fits.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (ec != std::errc()) return std::to_string(v);
    return std::string(buf, end);
}

CompanyAssets company_assets_text(Conn& c, std::optional<std::int64_t> project_id, std::size_t budget,
                                  const std::vector<std::string>& queries) {
    CompanyAssets out;
    auto who = project_id ? project_company(c, *project_id) : default_company(c);
    // A failed lookup and a lookup that finds no company end the same way, with empty text and
    // empty id lists.
    if (!who || !who->has_value()) return out;
    const std::int64_t cid = (*who)->id;

    auto certs = or_empty(list_certs(c, cid));
    auto perfs = or_empty(list_performances(c, cid));
    auto staff = or_empty(list_staff(c, cid));
    auto finances = or_empty(list_finances(c, cid));
    const bool names = setting::send_staff_names(c);

    std::vector<AssetEntry> entries;
    for (std::size_t i = 0; i < certs.size(); ++i) entries.push_back({cert_line(certs[i]), kCert, certs[i].id, i});
    for (std::size_t i = 0; i < perfs.size(); ++i) entries.push_back({perf_line(perfs[i]), kPerf, perfs[i].id, i});
    // Counts only the people who got a line, so skipped rows leave no gaps in the ranking
    // position.
    std::size_t spos = 0;
    for (const auto& s : staff)
        if (auto l = staff_line(s, names)) entries.push_back({std::move(*l), kStaff, s.id, spos++});
    for (std::size_t i = 0; i < finances.size(); ++i)
        entries.push_back({finance_line(finances[i]), kFinance, finances[i].id, i});

    std::set<std::string> query_terms;
    for (const auto& q : queries)
        for (auto& t : term_set(q)) query_terms.insert(std::move(t));

    std::vector<std::vector<std::string>> entry_terms;
    std::map<std::string, std::size_t> doc_count;
    for (const auto& e : entries) {
        auto ts = term_set(e.line + " " + kKeywords[e.kind]);
        std::sort(ts.begin(), ts.end());
        for (const auto& t : ts) ++doc_count[t];
        entry_terms.push_back(std::move(ts));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        float s = 0.0f;
        for (const auto& t : entry_terms[i])
            if (query_terms.count(t)) s += 1.0f / static_cast<float>(doc_count[t]);
        entries[i].score = s;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const AssetEntry& a, const AssetEntry& b) {
        if (a.score != b.score) return a.score > b.score;
        // Position is compared before kind, so equal scores interleave the kinds. With no queries
        // the order is first certificate, first performance, first person, first finance record,
        // then the second of each.
        if (a.pos != b.pos) return a.pos < b.pos;
        return a.kind < b.kind;
    });

    std::vector<const AssetEntry*> taken[4];
    std::size_t total = 0;
    for (const auto& e : entries) {
        std::size_t cost = util::utf8_length(e.line) + 1 + (taken[e.kind].empty() ? kHeaderAllowance : 0);
        // Skips rather than stops, so a shorter entry further down can still fill the gap. With a
        // budget of 50, a first line of 20 characters costs 20+1+18=39; another 20-character line
        // of that kind would reach 60 and is passed over, but a 10-character one brings the total
        // to exactly 50.
        if (total + cost > budget) continue;
        total += cost;
        taken[e.kind].push_back(&e);
    }

    // The staff header counts the whole list, including people without a line or without room. It
    // takes 15 characters plus the digits, so it stays within the header allowance up to 999
    // people.
    const std::string headers[4] = {
        "【企业资质证书】\n",
        "【企业业绩】\n",
        "【企业人员配置】（共 " + std::to_string(staff.size()) + " 人）\n",
        "【企业财务与纳税资料】\n",
    };
    std::vector<std::int64_t>* ids[4] = {&out.cert_ids, &out.performance_ids, &out.staff_ids, &out.finance_ids};
    std::string text;
    for (int k = 0; k < 4; ++k) {
        if (taken[k].empty()) continue;
        text += headers[k];
        for (const auto* e : taken[k]) {
            text += e->line;
            text += '\n';
            ids[k]->push_back(e->id);
        }
    }
    if (util::utf8_length(text) > budget) text = util::take_chars(text, budget);
    // Every block starts with a header, so trimming both ends only drops the tail.
    text = std::string(util::trim_ws(text));
    out.text = std::move(text);
    return out;
}

}  // namespace telka_desktop_lib::store::company

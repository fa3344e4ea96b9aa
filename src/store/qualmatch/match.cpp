// The matcher of one qualification demand: the checks its words call for
// (licence, personnel, performance, finance, qualification certificate),
// folded into one finding of the most severe status.
#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>

#include "store/qualmatch/qualmatch.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::qualmatch {

namespace {

using Words = std::vector<const char*>;

bool has_any(std::string_view text, const Words& words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.find(w) != std::string_view::npos; });
}

int severity(std::string_view s) {
    if (s == "missing") return 3;
    if (s == "expired") return 2;
    if (s == "manual") return 1;
    return 0;
}

QualFinding finding(std::string status, std::string note, std::string evidence = {},
                    std::vector<std::string> keys = {}) {
    return {std::move(evidence), std::move(note), std::move(keys), std::move(status)};
}

const util::Regex& fixed(const char* pattern) {
    // Each call site passes one literal; the map keeps the compiled forms.
    static std::mutex mu;
    static std::vector<std::pair<const char*, std::unique_ptr<util::Regex>>> cache;
    std::lock_guard<std::mutex> lock(mu);
    for (auto& [p, re] : cache)
        if (p == pattern) return *re;
    cache.emplace_back(pattern, std::make_unique<util::Regex>(util::Regex::compile(pattern).value()));
    return *cache.back().second;
}

constexpr const char* kCountPeople = R"((?:不少于|至少|不低于)\s*(\d+|[一二两三四五六七八九十])\s*[人名])";
constexpr const char* kCountItems = R"((?:不少于|至少|不低于)\s*(\d+|[一二两三四五六七八九十])\s*[项个份])";
constexpr const char* kBuilderA = "(一|二|壹|贰)级(?:及以上)?(?:注册)?建造师";
constexpr const char* kBuilderB = "建造师(?:证)?[（(](一|二|壹|贰)级";
constexpr const char* kSafetyClass = R"(([ABC])\s*(?:类|证))";
constexpr const char* kAmount =
    R"((?:不低于|不少于|达到|≥)\s*(\d+(?:\.\d+)?)\s*(亿元|万元|元)|(\d+(?:\.\d+)?)\s*(亿元|万元|元)及?以上)";

QualFinding licence_check(const QualContext& ctx) {
    const auto& co = ctx.company;
    std::string code = co ? std::string(util::trim_ws(co->credit_code)) : std::string();
    if (!co || (code.empty() && util::is_blank(co->license_image)))
        return finding("missing", "企业信息库没有营业执照信息");
    std::string inner = code.empty() ? std::string("已上传扫描件") : "信用代码 " + code;
    return finding("matched", "", "营业执照（" + inner + "）", {"license:" + std::to_string(co->id)});
}

QualFinding personnel_check(std::string_view text, const QualContext& ctx) {
    StaffScreen demand;
    std::vector<std::string> labels;
    for (const auto& r : personnel_roles())
        if (text.find(r.label) != std::string_view::npos) {
            demand.roles.push_back(&r);
            labels.emplace_back(r.label);
        }
    if (demand.roles.empty()) return finding("manual", "没有读出具体要什么证书，请核对人员配置");
    std::uint32_t count = captured_number(kCountPeople, text).value_or(1);
    demand.grade = grade_by_patterns(fixed(kBuilderA), fixed(kBuilderB), text);
    if (auto m = fixed(kSafetyClass).find(text)) demand.safety_class = std::string(m->str(text, 1));
    if (text.find("建造师") != std::string_view::npos) demand.specialty = qualification_class(text);
    demand.check_date = ctx.check_date;
    auto got = screen_staff(ctx.staff, demand);
    std::size_t m = got.evidence.size(), a = got.expired.size(), b = got.specialty_notes.size(),
                c = got.grade_unknown.size();
    std::string extra;
    if (a > 0) extra += "（" + util::join(got.expired, "、") + " 的证书在 " + ctx.check_date + " 前已到期，续期后到人员库更新有效期）";
    if (demand.specialty && b > 0)
        extra += "（" + util::join(got.specialty_notes, "、") + " 的建造师专业与招标要求的" + *demand.specialty + "不符）";
    std::string label = util::join(labels, "、");
    if (m >= count) return finding("matched", extra, util::join(got.evidence, "；"));
    if (m == 0 && c == 0 && a > 0)
        return finding("expired", "需要 " + std::to_string(count) + " 人持有" + label + "，现有的都已过期" + extra,
                       util::join(got.expired, "、"));
    if (m + c >= count) {
        std::vector<std::string> ev = got.evidence;
        for (const auto& n : got.grade_unknown) ev.push_back(n + "（证书未写等级）");
        return finding("manual",
                       util::join(got.grade_unknown, "、") + " 持有" + label +
                           "，但证书信息里没写等级，请核对是否满足招标要求，并在人员库的证书「等级」栏补上",
                       util::join(ev, "；"));
    }
    return finding("missing",
                   "需要 " + std::to_string(count) + " 人持有" + label + "，人员库里有 " + std::to_string(m) + " 人" +
                       extra,
                   util::join(got.evidence, "；"));
}

std::optional<double> min_amount(std::string_view text) {
    auto m = fixed(kAmount).find(text);
    if (!m) return std::nullopt;
    std::string_view num = m->has(1) && m->has(2) ? m->str(text, 1) : m->str(text, 3);
    std::string_view unit = m->has(1) && m->has(2) ? m->str(text, 2) : m->str(text, 4);
    double v = 0;
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
    if (ec != std::errc() || p != num.data() + num.size()) return std::nullopt;
    if (unit == "亿元") return v * 100000000.0;
    if (unit == "万元") return v * 10000.0;
    return v;
}

QualFinding performance_check(std::string_view text, const QualContext& ctx) {
    std::uint32_t count = captured_number(kCountItems, text).value_or(1);
    std::optional<std::string> start;
    if (auto n = captured_number(kRecentYears, text)) start = shift_year(ctx.check_date, static_cast<std::int32_t>(*n));
    std::uint32_t undated = 0;
    auto kept = window_performances(ctx.performances, start, min_amount(text), undated);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kept.size() && i < 8; ++i) names.push_back(kept[i]->name);
    std::string evidence = util::join(names, "；");
    if (kept.size() < count) {
        std::string note = "需要 " + std::to_string(count) + " 项，业绩库里符合时间和金额的有 " +
                           std::to_string(kept.size()) + " 项";
        if (undated > 0) note += "（另有 " + std::to_string(undated) + " 项没填日期）";
        return finding("missing", note, evidence);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const company::Performance* a, const company::Performance* b) {
        return performance_order(ctx.similar, *a, *b);
    });
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back("perf:" + std::to_string(kept[i]->id));
    if (!ctx.similar) return finding("matched", "是否算「类似项目」请人工核对", evidence, keys);
    std::vector<std::string> issues;
    for (std::size_t i = 0; i < count; ++i)
        if (auto issue = similar_record_issue(*ctx.similar, *kept[i])) issues.push_back(std::move(*issue));
    if (!issues.empty())
        return finding("manual", util::join(issues, "；") + "。请核对是否算类似项目，或在业绩库的「类别」栏写明工程类别", evidence,
                       keys);
    return finding("matched",
                   "名称看得出是「" + util::join(ctx.similar->classes, "、") + "」类（按" + ctx.similar->source +
                       "判断），是否算「类似项目」仍请人工核对",
                   evidence, keys);
}

QualFinding finance_check(std::string_view text, const QualContext& ctx) {
    struct Kind {
        Words keywords;
        Words types;
        const char* label;
    };
    static const std::vector<Kind> kinds = {
        {{"财务", "审计", "财报", "资产负债"}, {"balance", "profit", "cashflow", "audit"}, "财务报表"},
        {{"纳税", "税收", "缴税"}, {"tax"}, "纳税证明"},
        {{"社保", "社会保险", "社会保障"}, {"social"}, "社保证明"},
    };
    std::uint32_t years = captured_number(kRecentYears, text).value_or(1);
    std::optional<std::string> shortfall;
    std::vector<std::string> parts, keys;
    for (const auto& k : kinds) {
        if (!has_any(text, k.keywords)) continue;
        std::vector<const company::Finance*> recs;
        for (const auto& f : ctx.finances) {
            std::string_view t = util::trim_ws(f.report_type);
            if (std::any_of(k.types.begin(), k.types.end(), [&](const char* x) { return t == x; })) recs.push_back(&f);
        }
        std::vector<std::string> ys;
        for (const auto* f : recs) {
            std::string y(util::trim_ws(f->year));
            if (std::find(ys.begin(), ys.end(), y) == ys.end()) ys.push_back(y);
        }
        std::sort(ys.begin(), ys.end());
        if (ys.size() < years) {
            shortfall = std::string(k.label) + "需要 " + std::to_string(years) + " 年，企业库里有 " +
                        std::to_string(ys.size()) + " 年";
        } else {
            parts.push_back(std::string(k.label) + "：" + util::join(ys, "、"));
            for (const auto* f : recs) keys.push_back("finance:" + std::to_string(f->id));
        }
    }
    if (shortfall) return finding("missing", *shortfall);
    return finding("matched", "", util::join(parts, "；"), keys);
}

// Clauses of a demand, split at line feeds and , ; 。 ， ；
std::vector<std::string> clauses_of(std::string_view text) {
    std::string t(text);
    for (const char* d : {"。", "，", "；"}) t = util::replace_all(t, d, "\n");
    for (char& ch : t)
        if (ch == ',' || ch == ';') ch = '\n';
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = t.find('\n', start);
        out.push_back(t.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

QualFinding certificate_check(std::string_view text, const QualContext& ctx) {
    static const Words clause_words = {"资质", "许可证", "认证", "证书"};
    std::optional<std::string> clause;
    std::vector<std::string> terms;
    for (const auto& cl : clauses_of(text)) {
        if (!has_any(cl, clause_words)) continue;
        auto t = company::term_set(requirement_core(cl));
        if (t.empty()) continue;
        clause = cl;
        terms = std::move(t);
        break;
    }
    if (!clause) return finding("manual", "没有读出具体要哪种资质");
    auto grade = grade_in_text(*clause);
    auto klass = qualification_class(*clause);
    auto cands = cert_candidates(ctx.certificates, terms, klass);
    std::stable_sort(cands.begin(), cands.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (cands.empty()) return finding("missing", "证书库里没找到「" + std::string(util::trim_ws(*clause)) + "」");
    auto too_low = [&](const company::Cert& c) {
        auto own = grade_in_text(c.name);
        return grade && own && *own > *grade;
    };
    auto expired = [&](const company::Cert& c) {
        return c.expire_date && !c.expire_date->empty() && *c.expire_date < ctx.check_date;
    };
    auto evidence_of = [](const company::Cert& c) {
        if (c.expire_date && !c.expire_date->empty()) return c.name + "（有效期至 " + *c.expire_date + "）";
        return c.name;
    };
    for (const auto& [cert, score] : cands) {
        if (expired(*cert) || too_low(*cert)) continue;
        std::vector<std::string> keys = {"cert:" + std::to_string(cert->id)};
        if (grade && !grade_in_text(cert->name)) return finding("manual", "证书名称里看不出等级，请核对", evidence_of(*cert), keys);
        if (klass && !qualification_class(cert->name))
            return finding("manual", "证书名称里看不出专业，请核对是否为" + *klass + "资质", evidence_of(*cert), keys);
        return finding("matched", "", evidence_of(*cert), keys);
    }
    const auto& best = *cands.front().first;
    if (too_low(best)) return finding("missing", "证书等级低于招标要求", evidence_of(best));
    return finding("expired", "在 " + ctx.check_date + " 前已到期", evidence_of(best));
}

}  // namespace

QualFinding match_requirement(std::string_view text, const QualContext& ctx) {
    static const Words subcontractor = {"分包人", "分包单位", "分包商"};
    static const Words roles = {"项目经理", "项目负责人", "技术负责人", "建造师", "监理工程师", "造价工程师"};
    static const Words licence = {"营业执照", "独立法人", "法人资格", "民事责任"};
    static const Words performance = {"业绩", "类似项目", "同类项目"};
    static const Words finance = {"财务", "审计", "财报", "纳税", "税收", "缴税", "社保", "社会保险", "社会保障"};
    static const Words qualification = {"资质", "许可证", "体系认证"};

    if (has_any(text, subcontractor) && text.find("投标人") == std::string_view::npos)
        return finding("manual", "这条要求针对分包单位，投标人自身不需要这项证明；选定分包单位时再核对其资质");
    bool personnel = has_any(text, roles) || text.find("人员") != std::string_view::npos;
    std::vector<QualFinding> found;
    if (has_any(text, licence)) found.push_back(licence_check(ctx));
    if (personnel) found.push_back(personnel_check(text, ctx));
    if (has_any(text, performance)) found.push_back(performance_check(text, ctx));
    if (has_any(text, finance)) found.push_back(finance_check(text, ctx));
    if (has_any(text, qualification) || (!personnel && text.find("证书") != std::string_view::npos))
        found.push_back(certificate_check(text, ctx));
    if (found.empty()) return finding("manual", "这条需要人工核对");
    QualFinding out;
    out.status = "matched";
    std::vector<std::string> evidence, notes;
    for (auto& f : found) {
        if (severity(f.status) > severity(out.status)) out.status = f.status;
        if (!f.evidence.empty()) evidence.push_back(f.evidence);
        if (!f.note.empty()) notes.push_back(f.note);
        for (auto& k : f.proof_keys) out.proof_keys.push_back(std::move(k));
    }
    out.evidence = util::join(evidence, "；");
    out.note = util::join(notes, "；");
    return out;
}

}  // namespace telka_desktop_lib::store::qualmatch

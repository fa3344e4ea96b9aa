#include "store/precheck/selfcheck.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "json/json_write.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/drawparams.hpp"
#include "store/bid/titles.hpp"
#include "store/coverage/coverage.hpp"
#include "store/dedup/dedup.hpp"
#include "store/deviation/deviation.hpp"
#include "store/factcheck/factcheck.hpp"
#include "store/practice/practice_sample.hpp"
#include "store/precheck/compliance.hpp"
#include "store/qualmatch/qualmatch.hpp"
#include "store/rules/clauses.hpp"
#include "store/records/materials.hpp"
#include "store/skills/skills.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::precheck {

VORLA_JSON_DEFINE_WRITE(SelfCheckFinding, "SelfCheckFinding", json::req("id", &SelfCheckFinding::id),
                        json::req("level", &SelfCheckFinding::level), json::req("section", &SelfCheckFinding::section),
                        json::req("title", &SelfCheckFinding::title), json::req("detail", &SelfCheckFinding::detail),
                        json::req("items", &SelfCheckFinding::items))

VORLA_JSON_DEFINE_WRITE(SelfCheckGroup, "SelfCheckGroup", json::req("key", &SelfCheckGroup::key),
                        json::req("label", &SelfCheckGroup::label), json::req("level", &SelfCheckGroup::level),
                        json::req("summary", &SelfCheckGroup::summary), json::req("red", &SelfCheckGroup::red),
                        json::req("yellow", &SelfCheckGroup::yellow))

VORLA_JSON_DEFINE_WRITE(SelfCheckReport, "SelfCheckReport", json::req("projectId", &SelfCheckReport::project_id),
                        json::req("docType", &SelfCheckReport::doc_type), json::req("level", &SelfCheckReport::level),
                        json::req("blocking", &SelfCheckReport::blocking),
                        json::req("sections", &SelfCheckReport::sections), json::req("red", &SelfCheckReport::red),
                        json::req("yellow", &SelfCheckReport::yellow),
                        json::req("export", &SelfCheckReport::export_verdict),
                        json::req("score", &SelfCheckReport::score), json::req("hasBid", &SelfCheckReport::has_bid),
                        json::req("elapsedMs", &SelfCheckReport::elapsed_ms))

std::string_view level_text(CheckLevel l) {
    switch (l) {
        case CheckLevel::Red: return "red";
        case CheckLevel::Yellow: return "yellow";
        case CheckLevel::Unknown: return "unknown";
        default: return "green";
    }
}

namespace {

// The template with each "{}" replaced by the next argument.
std::string fill(std::string_view tpl, std::initializer_list<std::string> args) {
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < tpl.size();) {
        if (tpl.compare(i, 2, "{}") == 0 && arg != args.end()) {
            out += *arg++;
            i += 2;
        } else {
            out.push_back(tpl[i++]);
        }
    }
    return out;
}

std::string num(std::uint64_t v) { return std::to_string(v); }
std::string num(std::int64_t v) { return std::to_string(v); }
std::string num(std::size_t v, int) { return std::to_string(v); }

bool answered(std::string_view result) { return result == "none" || result == "positive" || result == "negative"; }

constexpr std::string_view kGroupKeys[] = {"body", "deviation", "coverage", "factcheck", "dedup", "compliance"};
constexpr std::string_view kGroupLabels[] = {"正文完整性", "偏离表", "评分点勾稽", "防幻觉核查", "查重降重", "合规自检"};

class Findings {
public:
    // Adds the finding with the fixed texts of its id; the title template is
    // filled with `title_args`, the advice with `advice_args` when given.
    void add(std::string_view id, std::initializer_list<std::string> title_args, std::vector<std::string> items,
             std::initializer_list<std::string> advice_args = {}) {
        const FindingText& t = finding_text(id);
        SelfCheckFinding f;
        f.id = std::string(id);
        f.level = std::string(level_text(t.level));
        f.section = std::string(t.section);
        f.title = fill(t.title, title_args);
        f.detail = advice_args.size() ? fill(t.advice, advice_args) : std::string(t.advice);
        f.items = std::move(items);
        (t.level == CheckLevel::Red ? red : yellow).push_back(std::move(f));
    }
    // A probe whose service failed: its group cannot read as checked.
    void failed(std::string_view id, const std::string& error) {
        std::string_view section = finding_text(id).section;
        for (std::size_t i = 0; i < 6; ++i)
            if (kGroupKeys[i] == section) {
                unknown[i] = true;
                notes[i] += " · 未能检查 " + std::string(id) + "：" + error;
            }
    }
    std::vector<SelfCheckFinding> red, yellow;
    bool unknown[6] = {false, false, false, false, false, false};
    std::string notes[6];
};

// A probe's texts as a finding, or its failure noted.
void probe(Findings& f, std::string_view id, const Result<std::vector<std::string>>& r) {
    if (!r.ok()) {
        f.failed(id, r.error());
        return;
    }
    if (!r->empty()) f.add(id, {num(r->size(), 0)}, cap_lines(*r));
}

}  // namespace

SelfCheckGroup build_group(const std::vector<SelfCheckFinding>& red, const std::vector<SelfCheckFinding>& yellow,
                           std::string_view key, std::string_view label, std::string summary, bool unknown) {
    SelfCheckGroup g;
    g.key = std::string(key);
    g.label = std::string(label);
    g.summary = std::move(summary);
    for (const auto& f : red) g.red += f.section == key;
    for (const auto& f : yellow) g.yellow += f.section == key;
    CheckLevel l = g.red ? CheckLevel::Red : g.yellow ? CheckLevel::Yellow : unknown ? CheckLevel::Unknown : CheckLevel::Green;
    g.level = std::string(level_text(l));
    return g;
}

Result<SelfCheckReport> run_self_check(Conn& c, std::int64_t project_id, std::string_view doc_type) {
    const auto started = std::chrono::steady_clock::now();
    const bool technical = doc_type == "technical";
    VORLA_TRY(auto verdict, anonbid::export_precheck(c, project_id, doc_type));
    VORLA_TRY(auto cov, coverage::compute_coverage(c, project_id));
    VORLA_TRY(auto facts, factcheck::check_project(c, project_id));
    VORLA_TRY(auto dups, dedup::check_project(c, project_id, dedup::kDefaultThreshold, true));
    VORLA_TRY(auto checklist, compliance_checklist(c, project_id));
    VORLA_TRY(auto rows, deviation::list(c, project_id, std::nullopt));

    Findings f;
    if (!verdict.star_pending.empty())
        f.add("dev.star_pending", {num(verdict.star_pending.size(), 0)}, cap_lines(verdict.star_pending));
    if (!verdict.star_negative.empty())
        f.add("dev.star_negative", {num(verdict.star_negative.size(), 0)}, cap_lines(verdict.star_negative));
    std::uint64_t placeholder_sum = 0;
    if (!verdict.placeholders.empty()) {
        std::vector<std::string> items;
        for (const auto& h : verdict.placeholders) {
            placeholder_sum += h.count;
            items.push_back(h.location + "「" + h.token + "」×" + num(h.count) + "：…" + h.snippet + "…");
        }
        f.add("dev.placeholder", {num(placeholder_sum)}, cap_lines(std::move(items)));
    }
    if (!verdict.star_unimported.empty())
        f.add("dev.star_unimported", {num(verdict.star_unimported.size(), 0)}, cap_lines(verdict.star_unimported));
    if (!verdict.tender_unread.empty()) f.add("tender.unread", {num(verdict.tender_unread.size(), 0)}, verdict.tender_unread);
    if (!verdict.warnings.empty())
        f.add("tender.unread_pages", {num(verdict.warnings.size(), 0)}, cap_lines(verdict.warnings));
    if (!verdict.anonymous_leaks.empty())
        f.add("body.anonymous_leak", {num(verdict.anonymous_leaks.size(), 0)}, cap_lines(verdict.anonymous_leaks));
    if (!verdict.commit_conflicts.empty())
        f.add("dev.commit_conflict", {num(verdict.commit_conflicts.size(), 0)}, cap_lines(verdict.commit_conflicts));
    {
        std::uint64_t pending = 0;
        for (const auto& r : rows)
            if (r.deviation_type == doc_type && r.is_star != 1 && !answered(r.result)) ++pending;
        if (pending > 0) f.add("dev.pending", {num(pending)}, {});
        std::vector<std::string> hollow;
        std::uint64_t star_hollow = 0;
        for (const auto& r : rows) {
            if (r.result != "none" || !util::is_blank(r.bid_response)) continue;
            if (r.is_star == 1) ++star_hollow;
            hollow.push_back((r.is_star == 1 ? "★ " : "") + clip_clause(r.tender_clause));
        }
        if (!hollow.empty())
            f.add("dev.hollow_none",
                  {num(hollow.size(), 0), star_hollow ? "（含 " + num(star_hollow) + " 条 ★）" : std::string()},
                  cap_lines(hollow));
    }

    VORLA_TRY(auto doc, bid::get_or_create(c, project_id, doc_type));
    const std::string& html = doc.content;
    const std::string plain = dedup::html_to_text(html);

    // The verdict estimated the pages (it read the same tender lines, so a failure there ended the check).
    if (const auto& o = verdict.page_overrun)
        f.add("body.page_limit", {num(std::uint64_t{o->estimated_pages}), num(std::uint64_t{o->limit_pages})}, {},
              {o->quote, num(std::uint64_t{o->chars_per_page})});
    if (technical) {
        auto lines = clauses::load_tender_lines(c, project_id);
        if (!lines.ok()) {
            f.failed("body.figures_missing", lines.error());
        } else {
            std::string tender;
            for (const auto& l : *lines) tender += l.text;
            auto missing = missing_tender_figures(tender, html);
            if (!missing.empty()) f.add("body.figures_missing", {num(missing.size(), 0)}, missing);
        }
    }
    if (auto skill = skills::effective_skill(c, project_id);
        skill && std::find(skill->doc_types.begin(), skill->doc_types.end(), doc_type) != skill->doc_types.end() &&
        !util::is_blank(plain)) {
        auto must = skills::missing_must_items(skill->must, plain);
        if (!must.empty()) f.add("skill.must_cover", {skill->name, num(must.size(), 0)}, must);
        auto figs = skills::missing_figures(skill->figures, html);
        if (!figs.empty()) f.add("skill.figures_missing", {skill->name, num(figs.size(), 0)}, figs);
    }
    if (technical) {
        auto drawing = materials::get_drawing_text(c, project_id);
        if (!drawing.ok()) {
            f.failed("body.drawing_mismatch", drawing.error());
        } else {
            std::vector<std::string> items;
            for (const auto& m : drawparams::extract(*drawing, plain))
                items.push_back(m.name + "：正文写「" + m.body_value + "」（…" + m.excerpt + "…），图纸为 " +
                                util::join(m.drawing_values, "、") + "（" + util::join(m.drawing_sources, "、") + "）");
            if (!items.empty()) f.add("body.drawing_mismatch", {num(items.size(), 0)}, cap_lines(items));
        }
    }
    probe(f, "body.staff_cert_expired", qualmatch::staff_cert_validity(c, project_id, plain));
    probe(f, "body.perf_mismatch", qualmatch::performance_window_check(c, project_id, plain));
    probe(f, "body.perf_unlike", qualmatch::similar_project_check(c, project_id, plain));
    probe(f, "body.old_project_residue", practice::residue_check(c, project_id, plain));
    probe(f, "dev.unsourced_limit", clauses::check_responses(c, project_id, html));
    probe(f, "dev.response_mismatch", clauses::commitment_conflicts(c, project_id));

    if (auto ids = find_internal_ids(html); !ids.empty()) f.add("cov.internal_id", {num(ids.size(), 0)}, cap_lines(ids));
    if (auto orphans = orphan_chapters(doc.outline_json, html); !orphans.empty())
        f.add("cov.orphan_chapters", {num(orphans.size(), 0)}, cap_lines(orphans));
    if (auto plan = reorder_plan(doc.outline_json, html); !plan.empty()) f.add("cov.chapter_order", {}, cap_lines(plan));
    std::uint64_t price_unanswered = 0;
    if (cov.total > 0) {
        std::vector<std::string> unanswered, planned;
        for (const auto& it : cov.items) {
            if (it.state == "unanswered") {
                bool price = is_price_title(it.title);
                if (price && doc_type != "price") ++price_unanswered;
                if (!price || doc_type == "price") unanswered.push_back(it.title);
            } else if (it.state == "planned") {
                planned.push_back(it.title + "（" + num(it.section_chars) + "/" + num(cov.answered_min_chars) + " 字）");
            }
        }
        if (!unanswered.empty()) f.add("cov.unanswered", {num(unanswered.size(), 0)}, cap_lines(unanswered));
        if (cov.planned > 0) f.add("cov.planned", {num(cov.planned)}, cap_lines(planned), {num(cov.answered_min_chars)});
    } else {
        f.add("cov.no_scoring", {}, {});
    }
    if (facts.total > 0 && !facts.has_company_assets) {
        f.add("fact.no_assets", {num(facts.total)}, {});
    } else if (facts.suspect > 0) {
        std::vector<std::string> claims;
        for (const auto& it : facts.items)
            if (!it.verified) claims.push_back(it.claim);
        f.add("fact.suspect", {num(facts.suspect)}, cap_lines(claims));
    }
    auto external_lines = [&](auto keep) {
        std::vector<std::string> out;
        for (const auto& e : dups.external)
            if (keep(e.source_kind))
                out.push_back("段 " + num(e.index) + " ↔ " + e.source_label + "（" + num(e.similarity) + "%）");
        return cap_lines(out);
    };
    if (dups.pairs_count > 0) {
        std::vector<std::string> pairs;
        for (const auto& p : dups.pairs)
            pairs.push_back("段 " + num(p.index_a) + " ↔ 段 " + num(p.index_b) + "（相似度 " + num(p.similarity) + "%）");
        f.add("dedup.internal", {num(dups.pairs_count)}, cap_lines(pairs));
    }
    if (dups.rival_count > 0)
        f.add("dedup.rival", {num(dups.rival_count)}, external_lines([](const std::string& k) { return k == "rival"; }));
    VORLA_TRY(auto rivals, dedup::rival_projects(c, project_id));
    if (!rivals.empty()) {
        std::vector<std::string> labels;
        for (const auto& r : rivals) labels.push_back(r.label);
        f.add("dedup.rival_project", {num(rivals.size(), 0)}, cap_lines(labels));
    }
    if (dups.practice_count > 0)
        f.add("dedup.practice", {num(dups.practice_count)},
              external_lines([](const std::string& k) { return k == "practice"; }));
    if (std::uint64_t other = dups.external_count - dups.practice_count - dups.rival_count; other != 0)
        f.add("dedup.external", {num(other)},
              external_lines([](const std::string& k) { return k != "rival" && k != "practice"; }));
    VORLA_TRY(auto qual, qualmatch::qualification_report(c, project_id));
    if (qual.gaps > 0) {
        std::vector<std::string> gaps;
        for (const auto& r : qual.rows)
            if (r.status == "expired" || r.status == "missing") gaps.push_back(r.requirement + "：" + r.note);
        f.add("qual.gap", {num(qual.gaps)}, cap_lines(gaps), {qual.bidder, qual.check_date});
    }
    {
        std::vector<std::string> risks, manual;
        for (const auto& it : checklist.items) {
            if (it.status == "fail" || it.status == "warn") {
                std::string t = it.item + "：" + it.detail;
                if (t.find("★") == std::string::npos) risks.push_back(std::move(t));
            } else if (it.status == "manual") {
                manual.push_back(it.item);
            }
        }
        if (!risks.empty()) f.add("comp.risk", {num(risks.size(), 0)}, cap_lines(risks));
        if (checklist.manual_pending > 0) f.add("comp.manual", {num(checklist.manual_pending)}, cap_lines(manual));
    }

    // Summaries, in group order.
    std::string summaries[6];
    summaries[0] = placeholder_sum ? num(placeholder_sum) + " 处残留占位符待补全" : "正文没有残留占位符";
    if (verdict.anonymous)
        summaries[0] += verdict.anonymous_leaks.empty() ? " · 暗标：未发现投标人名称" : " · 暗标：正文出现投标人名称";
    if (!verdict.star_pending.empty() || !verdict.star_negative.empty())
        summaries[1] = num(verdict.star_pending.size(), 0) + " 条 ★ 条款待应答 · " + num(verdict.star_negative.size(), 0) +
                       " 条 ★ 负偏离";
    else if (!rows.empty())
        summaries[1] = num(rows.size(), 0) + " 条条款均已应答，无 ★ 负偏离";
    else
        summaries[1] = "偏离表还是空的，可从解析结果一键导入招标条款";
    // Without the main tender's parse the table has nothing to be checked against, and nothing to import: the
    // group says so first instead of reading as answered.
    if (!verdict.tender_unread.empty())
        summaries[1] = num(verdict.tender_unread.size(), 0) + " 个主招标文件的 ★ 条款与废标项无从核对 · " +
                       (rows.empty() ? std::string("偏离表还是空的") : summaries[1]);
    if (cov.total > 0)
        summaries[2] = num(cov.answered) + " / " + num(cov.total - cov.not_applicable) + " 条已应答 · 已规划 " +
                       num(cov.planned) + " · 未应答 " + num(cov.unanswered) +
                       (price_unanswered ? "（其中价格类 " + num(price_unanswered) + " 条由报价文件应答）" : std::string());
    else
        summaries[2] = "尚未解析评分点，无法评估漏答";
    if (facts.has_bid) {
        if (facts.total > 0)
            summaries[3] = facts.has_company_assets ? num(facts.verified) + " / " + num(facts.total) +
                                                          " 条声明有据 · 疑似编造 " + num(facts.suspect)
                                                    : "企业资产库为空，" + num(facts.total) + " 条声明无从核对";
        else
            summaries[3] = "正文未检出可核查的事实声明";
    } else {
        summaries[3] = "还没有投标正文可核查";
    }
    summaries[4] = dups.has_bid ? num(dups.paragraphs) + " 段参与比对 · 本篇雷同 " + num(dups.pairs_count) +
                                      " 对 · 跨库雷同 " + num(dups.external_count) + " 处（比对了 " +
                                      num(dups.external_scanned) + " 条外部素材）"
                                : "还没有投标正文可查重";
    summaries[5] = num(checklist.passed) + " / " + num(checklist.items.size(), 0) + " 项通过 · 风险 " +
                   num(checklist.risk) + " · 待录入 " + num(checklist.todo) + " · 待人工核对 " +
                   num(checklist.manual_pending) +
                   (qual.rows.empty() ? std::string()
                                      : " · 资格要求 " + num(qual.rows.size(), 0) + " 条：缺项 / 到期 " + num(qual.gaps) +
                                            "，待人工 " + num(qual.manual));

    const bool unknown[6] = {false, rows.empty(), cov.total == 0,
                             !(facts.has_bid && facts.has_company_assets && facts.total > 0), !dups.has_bid, false};
    SelfCheckReport report;
    CheckLevel overall = CheckLevel::Green;
    for (std::size_t i = 0; i < 6; ++i) {
        auto g = build_group(f.red, f.yellow, kGroupKeys[i], kGroupLabels[i], summaries[i] + f.notes[i],
                             unknown[i] || f.unknown[i]);
        CheckLevel l = g.level == "red"       ? CheckLevel::Red
                       : g.level == "yellow"  ? CheckLevel::Yellow
                       : g.level == "unknown" ? CheckLevel::Unknown
                                              : CheckLevel::Green;
        overall = std::max(overall, l);
        report.sections.push_back(std::move(g));
    }
    VORLA_TRY(report.score, score_estimate(c, project_id, cov.items, facts, dups, !f.red.empty()));
    report.project_id = project_id;
    report.doc_type = std::string(doc_type);
    report.level = std::string(level_text(overall));
    report.blocking = !f.red.empty();
    report.red = std::move(f.red);
    report.yellow = std::move(f.yellow);
    report.export_verdict = std::move(verdict);
    report.has_bid = cov.has_bid || facts.has_bid;
    auto elapsed = std::chrono::steady_clock::now() - started;
    report.elapsed_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return report;
}

}  // namespace telka_desktop_lib::store::precheck

#include "store/precheck/score.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "json/json_write.hpp"
#include "store/coverage/coverage.hpp"
#include "store/database/sqlite.hpp"
#include "store/dedup/dedup.hpp"
#include "store/factcheck/factcheck.hpp"
#include "store/records/parse.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::precheck {

VORLA_JSON_DEFINE_WRITE(ScoreEstimateItem, "ScoreEstimateItem", json::req("scoringId", &ScoreEstimateItem::scoring_id),
                        json::req("title", &ScoreEstimateItem::title),
                        json::req("maxScore", &ScoreEstimateItem::max_score),
                        json::req("state", &ScoreEstimateItem::state),
                        json::req("autoScore", &ScoreEstimateItem::auto_score),
                        json::req("manualScore", &ScoreEstimateItem::manual_score),
                        json::req("score", &ScoreEstimateItem::score), json::req("reason", &ScoreEstimateItem::reason))

VORLA_JSON_DEFINE_WRITE(ScoreEstimate, "ScoreEstimate", json::req("hasScoring", &ScoreEstimate::has_scoring),
                        json::req("totalMax", &ScoreEstimate::total_max),
                        json::req("totalAuto", &ScoreEstimate::total_auto), json::req("total", &ScoreEstimate::total),
                        json::req("percent", &ScoreEstimate::percent), json::req("unscored", &ScoreEstimate::unscored),
                        json::req("suspectDiscount", &ScoreEstimate::suspect_discount),
                        json::req("dupDiscount", &ScoreEstimate::dup_discount),
                        json::req("invalidRisk", &ScoreEstimate::invalid_risk),
                        json::req("formula", &ScoreEstimate::formula),
                        json::req("unitWarning", &ScoreEstimate::unit_warning), json::req("items", &ScoreEstimate::items))

namespace {

double round_to(double v, int decimals) {
    const double f = decimals == 1 ? 10.0 : 100.0;
    return std::round(v * f) / f;  // halves away from zero
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, decimals == 2 ? "%.2f" : "%.0f", v);
    return buf;
}

struct StateRule {
    const char* state;
    double factor;
    const char* reason;
};

const StateRule& rule_for(std::string_view state) {
    static const StateRule answered{"answered", 0.8, "已应答，按满分八成估（写够 ≠ 拿满分）"};
    static const StateRule planned{"planned", 0.3, "只排了章节、正文没写够，按满分三成估"};
    static const StateRule unanswered{"unanswered", 0.0, "未应答，评委看不到内容，估 0 分"};
    static const StateRule na{"na", 0.0, "人工标为不适用，不计入分母"};
    if (state == "answered") return answered;
    if (state == "planned") return planned;
    if (state == "na") return na;
    return unanswered;
}

}  // namespace

std::optional<double> read_manual_score(std::string_view text) {
    std::string_view t = util::trim_ascii_ws(text);
    if (t.empty()) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

Result<ScoreEstimate> score_estimate(Conn& c, std::int64_t project_id, const std::vector<coverage::CoverageItem>& items,
                                     const factcheck::FactCheckReport& facts, const dedup::DupReport& dups,
                                     bool invalid_risk) {
    ScoreEstimate out;
    double suspect = 1;
    if (facts.total > 0 && facts.has_company_assets)
        suspect = 1 - std::min(0.6 * static_cast<double>(facts.suspect) / static_cast<double>(facts.total), 0.3);
    double dup = 1;
    if (dups.paragraphs > 0) {
        std::set<std::uint64_t> involved;
        for (const auto& p : dups.pairs) involved.insert(p.index_a), involved.insert(p.index_b);
        for (const auto& e : dups.external) involved.insert(e.index);
        dup = 1 - std::min(0.5 * static_cast<double>(involved.size()) / static_cast<double>(dups.paragraphs), 0.2);
    }

    std::map<std::int64_t, double> manual;
    {
        VORLA_TRY(Stmt st, c.prepare("SELECT scoring_id, value FROM precheck_mark WHERE project_id=? AND kind='score' "
                                     "AND scoring_id IS NOT NULL"));
        st.bind(1, project_id);
        for (;;) {
            VORLA_TRY(bool row, st.step());
            if (!row) break;
            auto id = st.i64_opt(0);
            auto value = st.text_opt(1);
            if (!id || !value) continue;
            if (auto v = read_manual_score(*value)) manual[*id] = *v;
        }
    }
    std::map<std::int64_t, const coverage::CoverageItem*> by_id;
    for (const auto& it : items) by_id[it.scoring_id] = &it;

    VORLA_TRY(auto results, parse::list_results(c, project_id));
    std::uint64_t points = 0, percents = 0;
    double total_max = 0, total_auto = 0, total = 0;
    const bool discounted = suspect < 1 || dup < 1;
    for (const auto& r : results) {
        if (r.category != "scoring") continue;
        out.has_scoring = true;
        ScoreEstimateItem item;
        item.scoring_id = r.id;
        item.title = r.title;
        auto range = parse::parse_score_text(parse::extra_score(r.extra_json));
        std::optional<double> hi = range.max ? range.max : range.min;
        item.max_score = hi.value_or(0);
        if (hi) {
            if (range.unit == "point") ++points;
            else if (range.unit == "percent") ++percents;
        }
        auto cov = by_id.find(r.id);
        const StateRule& rule = rule_for(cov == by_id.end() ? std::string_view("unanswered") : cov->second->state);
        item.state = rule.state;
        const bool na = item.state == "na";
        item.auto_score = na ? 0 : round_to(rule.factor * item.max_score * suspect * dup, 1);
        if (item.max_score <= 0) ++out.unscored;
        if (auto m = manual.find(r.id); m != manual.end()) item.manual_score = m->second;
        item.score = item.manual_score.value_or(item.auto_score);
        item.reason = rule.reason;
        if (discounted) item.reason += "；已乘疑似编造折扣 " + fixed(suspect, 2) + " × 雷同折扣 " + fixed(dup, 2);
        if (item.manual_score) item.reason += "；已被人工手调覆盖";
        if (!na) {
            total_max += item.max_score;
            total_auto += item.auto_score;
            total += item.score;
        }
        out.items.push_back(std::move(item));
    }
    out.percent = total_max > 0 ? static_cast<std::int64_t>(std::llround(total / total_max * 100)) : 0;
    out.formula = "单条得分 = 满分 × 应答系数（已应答 " + fixed(80, 0) + "% / 已规划 " + fixed(30, 0) +
                  "% / 未应答 0%）× 疑似编造折扣 " + fixed(suspect, 2) + " × 雷同折扣 " + fixed(dup, 2) +
                  "；人工手调优先。";
    if (points > 0 && percents > 0)
        out.unit_warning = "本项目有 " + std::to_string(points) + " 条评分点按「分」、" + std::to_string(percents) +
                           " 条按「权重百分比」给出，两者不能直接相加；下方总分仅供粗略参考，请以招标文件的评分办法为准，"
                           "或把权重项手工折算成分值后重新确认。";
    out.total_max = round_to(total_max, 1);
    out.total_auto = round_to(total_auto, 1);
    out.total = round_to(total, 1);
    out.suspect_discount = round_to(suspect, 2);
    out.dup_discount = round_to(dup, 2);
    out.invalid_risk = invalid_risk;
    return out;
}

Status set_manual_score(Conn& c, std::int64_t project_id, std::int64_t scoring_id, std::optional<double> score) {
    {
        VORLA_TRY(Stmt st, c.prepare("SELECT COUNT(*) FROM parse_result WHERE id=? AND project_id=? AND "
                                     "category='scoring'"));
        st.bind(1, scoring_id);
        st.bind(2, project_id);
        VORLA_TRY(bool row, st.step());
        if (!row || st.i64_opt(0).value_or(0) < 1) return err("该评分点不属于当前项目");
    }
    const std::string key = std::to_string(scoring_id);
    if (score) {
        if (!std::isfinite(*score) || *score < 0) return err("估分必须是不小于 0 的数");
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, *score == 0 ? 0.0 : *score);
        std::string value(buf, r.ptr);
        std::string now = util::now_rfc3339();
        auto st = c.prepare(
            "INSERT INTO precheck_mark(project_id,kind,ref_key,scoring_id,value,created_at,updated_at) "
            "VALUES(?,'score',?,?,?,?,?) ON CONFLICT(project_id,kind,ref_key) DO UPDATE SET value=excluded.value, "
            "scoring_id=excluded.scoring_id, updated_at=excluded.updated_at");
        if (!st.ok()) return err("保存手调分失败: " + st.error());
        st->bind_all(project_id, key, scoring_id, value, now, now);
        if (auto s = st->step(); !s.ok()) return err("保存手调分失败: " + s.error());
        return {};
    }
    auto st = c.prepare("DELETE FROM precheck_mark WHERE project_id=? AND kind='score' AND ref_key=?");
    if (!st.ok()) return err("清除手调分失败: " + st.error());
    st->bind_all(project_id, key);
    if (auto s = st->step(); !s.ok()) return err("清除手调分失败: " + s.error());
    return {};
}

}  // namespace telka_desktop_lib::store::precheck

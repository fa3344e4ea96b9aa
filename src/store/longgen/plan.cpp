#include "store/longgen/plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "json/json_write.hpp"
#include "misc/html_to_text.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/gen.hpp"
#include "store/pkg/sha256.hpp"
#include "store/records/setting.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::longgen {

namespace json = ipc::json;

VORLA_JSON_DEFINE_WRITE(LongGenPlan, "LongGenPlan", json::req("docId", &LongGenPlan::doc_id),
                        json::req("totalPages", &LongGenPlan::total_pages),
                        json::req("charsPerPage", &LongGenPlan::chars_per_page),
                        json::req("chapters", &LongGenPlan::chapters),
                        json::req("updatedAt", &LongGenPlan::updated_at))
VORLA_JSON_DEFINE_WRITE(LongGenUnit, "LongGenUnit", json::req("chapterIdx", &LongGenUnit::chapter_idx),
                        json::req("unitIdx", &LongGenUnit::unit_idx), json::req("label", &LongGenUnit::label),
                        json::req("targetChars", &LongGenUnit::target_chars),
                        json::req("status", &LongGenUnit::status), json::req("chars", &LongGenUnit::chars),
                        json::req("attempts", &LongGenUnit::attempts), json::req("error", &LongGenUnit::error))
VORLA_JSON_DEFINE_WRITE(LongGenChapterSummary, "LongGenChapterSummary",
                        json::req("chapterIdx", &LongGenChapterSummary::chapter_idx),
                        json::req("title", &LongGenChapterSummary::title),
                        json::req("pages", &LongGenChapterSummary::pages),
                        json::req("total", &LongGenChapterSummary::total),
                        json::req("done", &LongGenChapterSummary::done),
                        json::req("failed", &LongGenChapterSummary::failed),
                        json::req("chars", &LongGenChapterSummary::chars))
VORLA_JSON_DEFINE_WRITE(LongGenStatus, "LongGenStatus", json::req("plan", &LongGenStatus::plan),
                        json::req("units", &LongGenStatus::units), json::req("chapters", &LongGenStatus::chapters),
                        json::req("running", &LongGenStatus::running), json::req("total", &LongGenStatus::total),
                        json::req("done", &LongGenStatus::done), json::req("failed", &LongGenStatus::failed),
                        json::req("chars", &LongGenStatus::chars),
                        json::req("targetChars", &LongGenStatus::target_chars),
                        json::req("pagesDone", &LongGenStatus::pages_done),
                        json::req("lastError", &LongGenStatus::last_error),
                        json::req("pageBudgetNote", &LongGenStatus::page_budget_note))

VORLA_JSON_DEFINE_WRITE(AssembleAnswer, "AssembleAnswer", json::req("chapters", &AssembleAnswer::chapters),
                        json::req("chars", &AssembleAnswer::chars), json::req("pages", &AssembleAnswer::pages),
                        json::req("targetPages", &AssembleAnswer::target_pages),
                        json::req("pageCap", &AssembleAnswer::page_cap),
                        json::req("pageBudgetNote", &AssembleAnswer::page_budget_note))

std::string page_budget_note(std::uint64_t chars, std::uint32_t chars_per_page, std::uint32_t target_pages,
                             std::optional<std::uint32_t> page_cap) {
    if (chars_per_page == 0 || chars == 0) return {};
    const double pages = round1(static_cast<double>(chars) / chars_per_page);
    const bool over_target = target_pages > 0 && pages > 1.1 * target_pages;
    const bool over_cap = page_cap && *page_cap > 0 && pages > *page_cap;
    if (!over_target && !over_cap) return {};
    char est[32];
    std::snprintf(est, sizeof est, "%.1f", pages);
    std::string note = "已写约 " + std::to_string(chars) + " 字，按每页 " + std::to_string(chars_per_page) + " 字估约 " +
                       est + " 页";
    if (over_target) note += "，超出目标 " + std::to_string(target_pages) + " 页";
    if (over_cap) note += std::string(over_target ? "，也" : "，") + "超出招标文件限定的 " + std::to_string(*page_cap) + " 页";
    return note + "：请删减篇幅，或在细纲里调低各章页数后重写超长的章";
}

std::uint32_t held_chars_per_page(std::int64_t asked) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(asked, 200, 3000));
}

std::string chars_per_page_note(std::int64_t asked) {
    const std::uint32_t held = held_chars_per_page(asked);
    if (held == asked) return {};
    return "每页字数只能填 200–3000，填的 " + std::to_string(asked) + " 已按 " + std::to_string(held) + " 字保存";
}

namespace {

Status with_prefix(const char* prefix, const Status& s) {
    if (s.ok()) return s;
    return err(std::string(prefix) + s.error());
}

template <class T>
Status column_into(Result<T>&& r, T& out, const char* prefix) {
    if (!r.ok()) return err(prefix + r.error());
    out = std::move(r).value();
    return {};
}

double effective_weight(double w) { return std::isfinite(w) && w > 0 ? w : 1.0; }

}  // namespace

// ---- titles, units and pages ----------------------------------------------------

std::string clean_title(std::string_view title) {
    std::string t = util::trim_ws_copy(gen::strip_chapter_prefix(title));
    return util::trim_ws_copy(gen::strip_heading_number(t));
}

std::string unit_key(const LongGenUnitSpec& u) {
    return u.chapter_title + "|" + u.section_title + "|" + u.leaf_title + "|" + std::to_string(u.target_chars);
}

std::string unit_label(const LongGenUnitSpec& u) {
    const std::string& title =
        !u.leaf_title.empty() ? u.leaf_title : (!u.section_title.empty() ? u.section_title : u.chapter_title);
    if (u.number.empty()) return title;
    return u.number + " " + title;
}

std::vector<std::string> unit_title_path(const LongGenUnitSpec& u) {
    std::vector<std::string> out;
    for (std::string t : {util::trim_ws_copy(u.leaf_title), util::trim_ws_copy(u.section_title),
                          util::trim_ws_copy(gen::strip_chapter_prefix(u.chapter_title))})
        if (!t.empty()) out.push_back(std::move(t));
    return out;
}

std::uint32_t unit_target(double pages, std::uint32_t chars_per_page) {
    if (!std::isfinite(pages)) return 600;
    const double cpp = chars_per_page >= 101 ? chars_per_page : 100;
    double v = std::round(pages * cpp);
    if (v < 0) v = 0;
    return static_cast<std::uint32_t>(std::clamp(v, 600.0, 5000.0));
}

std::vector<LongGenUnitSpec> plan_units(const LongGenPlan& plan) {
    std::vector<LongGenUnitSpec> out;
    for (std::size_t c = 0; c < plan.chapters.size(); ++c) {
        const OutlineNode& ch = plan.chapters[c];
        const std::uint32_t n = gen::chapter_number(ch.title).value_or(static_cast<std::uint32_t>(c + 1));
        std::int64_t u = 0;
        auto base = [&] {
            LongGenUnitSpec s;
            s.chapter_title = ch.title;
            s.chapter_idx = static_cast<std::int64_t>(c);
            return s;
        };
        if (ch.children.empty()) {
            auto s = base();
            s.unit_idx = 0;
            s.target_chars = unit_target(ch.pages, plan.chars_per_page);
            out.push_back(std::move(s));
            continue;
        }
        for (std::size_t m = 0; m < ch.children.size(); ++m) {
            const OutlineNode& sec = ch.children[m];
            const std::string sec_no = std::to_string(n) + "." + std::to_string(m + 1);
            if (sec.children.empty()) {
                auto s = base();
                s.section_title = clean_title(sec.title);
                s.number = sec_no;
                s.unit_idx = u++;
                s.target_chars = unit_target(sec.pages, plan.chars_per_page);
                out.push_back(std::move(s));
                continue;
            }
            for (std::size_t k = 0; k < sec.children.size(); ++k) {
                auto s = base();
                s.section_title = clean_title(sec.title);
                s.leaf_title = clean_title(sec.children[k].title);
                s.number = sec_no + "." + std::to_string(k + 1);
                s.unit_idx = u++;
                s.target_chars = unit_target(sec.children[k].pages, plan.chars_per_page);
                out.push_back(std::move(s));
            }
        }
    }
    return out;
}

void number_chapters(std::vector<OutlineNode>& chapters) {
    for (std::size_t i = 0; i < chapters.size(); ++i)
        chapters[i].title = "第" + std::to_string(i + 1) + "章 " + clean_title(chapters[i].title);
}

double round1(double v) { return std::round(v * 10.0) / 10.0; }

void distribute_pages(std::vector<OutlineNode>& nodes, double total) {
    double locked = 0, weights = 0;
    for (const auto& n : nodes) {
        if (n.locked) locked += std::max(n.pages, 0.0);
        else weights += effective_weight(n.weight);
    }
    const double rest = std::max(std::max(total, 0.0) - locked, 0.0);
    for (auto& n : nodes)
        if (!n.locked) n.pages = round1(effective_weight(n.weight) * rest / weights);
    for (auto& n : nodes)
        if (!n.children.empty()) distribute_pages(n.children, n.pages);
}

std::uint32_t body_chars(std::string_view html) {
    return static_cast<std::uint32_t>(util::utf8_length(misc::html_to_text(html)));
}

// ---- statements -----------------------------------------------------------------

Result<std::optional<LongGenPlan>> load_plan(Conn& c, std::int64_t doc_id) {
    constexpr const char* kP = "读取长篇计划失败: ";
    auto st = c.prepare("SELECT total_pages, chars_per_page, outline_json, updated_at FROM long_gen_plan WHERE doc_id=?");
    if (!st) return err(kP + st.error());
    st->bind(1, doc_id);
    auto row = st->step();
    if (!row) return err(kP + row.error());
    if (!*row) return std::optional<LongGenPlan>{};
    LongGenPlan p;
    p.doc_id = doc_id;
    auto tp = st->i64(0);
    auto cp = st->i64(1);
    auto oj = st->text(2);
    auto up = st->text(3);
    if (!tp) return err(kP + tp.error());
    if (!cp) return err(kP + cp.error());
    if (!oj) return err(kP + oj.error());
    if (!up) return err(kP + up.error());
    p.total_pages = static_cast<std::uint32_t>(*tp);
    p.chars_per_page = static_cast<std::uint32_t>(*cp);
    p.updated_at = *up;
    auto nodes = read_outline_nodes(*oj);
    if (!nodes) return err("长篇细纲损坏: " + nodes.error());
    p.chapters = std::move(*nodes);
    return std::optional<LongGenPlan>(std::move(p));
}

Result<LongGenPlan> save_plan_row(Conn& c, LongGenPlan plan) {
    const std::string outline = write_outline_nodes(plan.chapters);
    const std::string now = util::now_rfc3339();
    auto st = c.prepare(
        "INSERT INTO long_gen_plan(doc_id, total_pages, chars_per_page, outline_json, updated_at) VALUES(?,?,?,?,?) "
        "ON CONFLICT(doc_id) DO UPDATE SET total_pages=excluded.total_pages, chars_per_page=excluded.chars_per_page, "
        "outline_json=excluded.outline_json, updated_at=excluded.updated_at");
    if (!st) return err("保存长篇计划失败: " + st.error());
    st->bind_all(plan.doc_id, static_cast<std::int64_t>(plan.total_pages),
                 static_cast<std::int64_t>(plan.chars_per_page), outline, now);
    VORLA_CHECK(with_prefix("保存长篇计划失败: ", st->run()));
    json::Writer w;
    w.begin_array();
    for (std::size_t i = 0; i < plan.chapters.size(); ++i) {
        w.begin_object();
        w.key("title");
        w.value("第" + std::to_string(i + 1) + "章 " + clean_title(plan.chapters[i].title));
        w.end_object();
    }
    w.end_array();
    VORLA_CHECK(bid::save_outline(c, plan.doc_id, w.text()));
    plan.updated_at = now;
    return plan;
}

Result<std::size_t> sync_units(Conn& c, std::int64_t doc_id, const std::vector<LongGenUnitSpec>& specs) {
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> stored;
    {
        constexpr const char* kP = "读取生成单元失败: ";
        auto st = c.prepare("SELECT chapter_idx, unit_idx, unit_key FROM long_gen_unit WHERE doc_id=?");
        if (!st) return err(kP + st.error());
        st->bind(1, doc_id);
        for (;;) {
            auto row = st->step();
            if (!row) return err(kP + row.error());
            if (!*row) break;
            auto a = st->i64(0);
            auto b = st->i64(1);
            auto k = st->text(2);
            if (!a || !b || !k) return err(std::string(kP) + (!a ? a.error() : !b ? b.error() : k.error()));
            stored[{*a, *b}] = *k;
        }
    }
    const std::string now = util::now_rfc3339();
    std::set<std::pair<std::int64_t, std::int64_t>> kept;
    for (const auto& s : specs) {
        const std::string key = unit_key(s);
        const std::string label = unit_label(s);
        const auto pos = std::make_pair(s.chapter_idx, s.unit_idx);
        kept.insert(pos);
        auto it = stored.find(pos);
        if (it != stored.end() && it->second == key) {
            auto st = c.prepare("UPDATE long_gen_unit SET label=? WHERE doc_id=? AND chapter_idx=? AND unit_idx=?");
            if (!st) return err("更新生成单元失败: " + st.error());
            st->bind_all(label, doc_id, s.chapter_idx, s.unit_idx);
            VORLA_CHECK(with_prefix("更新生成单元失败: ", st->run()));
            continue;
        }
        auto st = c.prepare(
            "INSERT INTO long_gen_unit(doc_id, chapter_idx, unit_idx, unit_key, label, target_chars, status, html, "
            "chars, attempts, error, updated_at) VALUES(?,?,?,?,?,?,'pending','',0,0,'',?) "
            "ON CONFLICT(doc_id, chapter_idx, unit_idx) DO UPDATE SET unit_key=excluded.unit_key, "
            "label=excluded.label, target_chars=excluded.target_chars, status='pending', html='', chars=0, "
            "attempts=0, error='', updated_at=excluded.updated_at");
        if (!st) return err("写入生成单元失败: " + st.error());
        st->bind_all(doc_id, s.chapter_idx, s.unit_idx, key, label, static_cast<std::int64_t>(s.target_chars), now);
        VORLA_CHECK(with_prefix("写入生成单元失败: ", st->run()));
    }
    for (const auto& [pos, key] : stored) {
        if (kept.count(pos)) continue;
        auto st = c.prepare("DELETE FROM long_gen_unit WHERE doc_id=? AND chapter_idx=? AND unit_idx=?");
        if (!st) return err("删除生成单元失败: " + st.error());
        st->bind_all(doc_id, pos.first, pos.second);
        VORLA_CHECK(with_prefix("删除生成单元失败: ", st->run()));
    }
    return specs.size();
}

Result<std::vector<LongGenUnit>> list_units(Conn& c, std::int64_t doc_id) {
    constexpr const char* kP = "读取生成单元失败: ";
    auto st = c.prepare(
        "SELECT chapter_idx, unit_idx, label, target_chars, status, chars, attempts, error FROM long_gen_unit "
        "WHERE doc_id=? ORDER BY chapter_idx, unit_idx");
    if (!st) return err(kP + st.error());
    st->bind(1, doc_id);
    std::vector<LongGenUnit> out;
    for (;;) {
        auto row = st->step();
        if (!row) return err(kP + row.error());
        if (!*row) break;
        LongGenUnit u;
        std::int64_t a = 0, b = 0, t = 0, ch = 0, at = 0;
        VORLA_CHECK(column_into(st->i64(0), a, kP));
        VORLA_CHECK(column_into(st->i64(1), b, kP));
        VORLA_CHECK(column_into(st->text(2), u.label, kP));
        VORLA_CHECK(column_into(st->i64(3), t, kP));
        VORLA_CHECK(column_into(st->text(4), u.status, kP));
        VORLA_CHECK(column_into(st->i64(5), ch, kP));
        VORLA_CHECK(column_into(st->i64(6), at, kP));
        VORLA_CHECK(column_into(st->text(7), u.error, kP));
        u.chapter_idx = a;
        u.unit_idx = b;
        u.target_chars = static_cast<std::uint32_t>(t);
        u.chars = static_cast<std::uint32_t>(ch);
        u.attempts = static_cast<std::uint32_t>(at);
        out.push_back(std::move(u));
    }
    return out;
}

Status set_unit_status(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx, std::int64_t unit_idx,
                       std::string_view status, std::string_view error) {
    constexpr const char* kP = "更新生成单元状态失败: ";
    auto st = c.prepare(
        "UPDATE long_gen_unit SET status=?, error=?, attempts=attempts + (CASE WHEN ?='running' THEN 1 ELSE 0 END), "
        "updated_at=? WHERE doc_id=? AND chapter_idx=? AND unit_idx=?");
    if (!st) return err(kP + st.error());
    st->bind_all(status, error, status, util::now_rfc3339(), doc_id, chapter_idx, unit_idx);
    return with_prefix(kP, st->run());
}

Status mark_unit_done(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx, std::int64_t unit_idx,
                      std::string_view html) {
    constexpr const char* kP = "保存小节正文失败: ";
    auto st = c.prepare(
        "UPDATE long_gen_unit SET status='done', html=?, chars=?, error='', updated_at=? WHERE doc_id=? AND "
        "chapter_idx=? AND unit_idx=?");
    if (!st) return err(kP + st.error());
    st->bind_all(html, static_cast<std::int64_t>(body_chars(html)), util::now_rfc3339(), doc_id, chapter_idx,
                 unit_idx);
    return with_prefix(kP, st->run());
}

Status reset_running(Conn& c, std::int64_t doc_id) {
    constexpr const char* kP = "重置生成单元失败: ";
    auto st = c.prepare("UPDATE long_gen_unit SET status='pending' WHERE doc_id=? AND status='running'");
    if (!st) return err(kP + st.error());
    st->bind(1, doc_id);
    return with_prefix(kP, st->run());
}

Result<std::uint64_t> retry_failed(Conn& c, std::int64_t doc_id) {
    constexpr const char* kP = "重置失败单元失败: ";
    auto st = c.prepare("UPDATE long_gen_unit SET status='pending', error='' WHERE doc_id=? AND status='failed'");
    if (!st) return err(kP + st.error());
    st->bind(1, doc_id);
    VORLA_CHECK(with_prefix(kP, st->run()));
    return static_cast<std::uint64_t>(c.changes());
}

Result<std::uint64_t> reset_chapter(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx) {
    constexpr const char* kP = "重置本章失败: ";
    auto st = c.prepare(
        "UPDATE long_gen_unit SET status='pending', html='', chars=0, error='' WHERE doc_id=? AND chapter_idx=?");
    if (!st) return err(kP + st.error());
    st->bind_all(doc_id, chapter_idx);
    VORLA_CHECK(with_prefix(kP, st->run()));
    return static_cast<std::uint64_t>(c.changes());
}

Result<std::vector<std::pair<std::int64_t, std::string>>> done_bodies(Conn& c, std::int64_t doc_id,
                                                                       std::int64_t chapter_idx) {
    constexpr const char* kP = "读取小节正文失败: ";
    auto st = c.prepare(
        "SELECT unit_idx, html FROM long_gen_unit WHERE doc_id=? AND chapter_idx=? AND status='done'");
    if (!st) return err(kP + st.error());
    st->bind_all(doc_id, chapter_idx);
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (;;) {
        auto row = st->step();
        if (!row) return err(kP + row.error());
        if (!*row) break;
        auto u = st->i64(0);
        auto h = st->text(1);
        if (!u) return err(kP + u.error());
        if (!h) return err(kP + h.error());
        out.emplace_back(*u, std::move(*h));
    }
    return out;
}

namespace {

std::string assembled_key(std::int64_t doc_id, std::int64_t chapter_idx) {
    return "longgen.assembled." + std::to_string(doc_id) + "." + std::to_string(chapter_idx);
}

}  // namespace

Status keep_assembled_text(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx, std::string_view text) {
    return setting::set(c, assembled_key(doc_id, chapter_idx), pkg::sha256_hex(text), false);
}

Result<bool> is_assembled_text(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx, std::string_view text) {
    VORLA_TRY(auto kept, setting::get(c, assembled_key(doc_id, chapter_idx)));
    return kept && *kept == pkg::sha256_hex(text);
}

// ---- in-memory state --------------------------------------------------------------

namespace {

struct LastErrors {
    std::mutex mu;
    std::map<std::int64_t, std::string> map;
};
LastErrors& last_errors() {
    static LastErrors t;
    return t;
}

struct DraftSet {
    std::mutex mu;
    std::set<std::int64_t> ids;
};
DraftSet& drafts() {
    static DraftSet d;
    return d;
}

}  // namespace

void set_last_error(std::int64_t doc_id, std::optional<std::string> text) {
    auto& t = last_errors();
    std::lock_guard lk(t.mu);
    if (text) t.map[doc_id] = std::move(*text);
    else t.map.erase(doc_id);
}

std::string last_error(std::int64_t doc_id) {
    auto& t = last_errors();
    std::lock_guard lk(t.mu);
    auto it = t.map.find(doc_id);
    return it == t.map.end() ? std::string() : it->second;
}

bool draft_begin(std::int64_t doc_id) {
    auto& d = drafts();
    std::lock_guard lk(d.mu);
    return d.ids.insert(doc_id).second;
}

void draft_end(std::int64_t doc_id) {
    auto& d = drafts();
    std::lock_guard lk(d.mu);
    d.ids.erase(doc_id);
}

bool drafting(std::int64_t doc_id) {
    auto& d = drafts();
    std::lock_guard lk(d.mu);
    return d.ids.count(doc_id) > 0;
}

Result<LongGenStatus> status(Conn& c, std::int64_t doc_id, bool running) {
    LongGenStatus s;
    VORLA_TRY(s.plan, load_plan(c, doc_id));
    VORLA_TRY(s.units, list_units(c, doc_id));
    s.running = running;
    // A unit still marked running while no job holds the document was left by
    // a job that was killed: it is waiting, and the next start of the job
    // takes it up again, so it reads as pending until then.
    if (!running)
        for (auto& u : s.units)
            if (u.status == kRunning) u.status = kPending;
    if (s.plan)
        for (std::size_t i = 0; i < s.plan->chapters.size(); ++i) {
            LongGenChapterSummary cs;
            cs.chapter_idx = static_cast<std::int64_t>(i);
            cs.title = s.plan->chapters[i].title;
            cs.pages = s.plan->chapters[i].pages;
            s.chapters.push_back(std::move(cs));
        }
    for (const auto& u : s.units) {
        ++s.total;
        const bool done = u.status == kDone, failed = u.status == kFailed;
        s.done += done;
        s.failed += failed;
        s.chars += u.chars;
        if (u.chapter_idx >= 0 && static_cast<std::size_t>(u.chapter_idx) < s.chapters.size()) {
            auto& cs = s.chapters[static_cast<std::size_t>(u.chapter_idx)];
            ++cs.total;
            cs.done += done;
            cs.failed += failed;
            cs.chars += u.chars;
        }
    }
    double per_page = 800;
    if (s.plan) {
        s.target_chars = static_cast<std::uint64_t>(s.plan->total_pages) * s.plan->chars_per_page;
        per_page = std::max<double>(s.plan->chars_per_page, 1);
    }
    s.pages_done = round1(static_cast<double>(s.chars) / per_page);
    s.last_error = last_error(doc_id);
    return s;
}

}  // namespace telka_desktop_lib::store::longgen

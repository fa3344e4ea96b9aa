// Scoring-point coverage. The items' n-grams are packed into integers (code
// points side by side) and the body's canonical text is scanned once, window
// by window, for the ones that occur: an n-gram occurs as a substring exactly
// when one of the body's windows of its length equals it.
#include "store/coverage/coverage.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "json/json_write.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/titles.hpp"
#include "store/database/rows.hpp"
#include "store/records/parse.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::coverage {

namespace {

std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out.push_back(util::utf8_next(s, i));
    return out;
}

bool is_title_mark(char32_t c) {
    switch (c) {
        case 0x3001: case 0x3002: case 0x300A: case 0x300B: case 0x3010: case 0x3011: case 0x2018: case 0x2019:
        case 0x201C: case 0x201D: case 0x00B7: case 0xFF08: case 0xFF09: case 0xFF0C: case 0xFF1A: case 0xFF1B:
            return true;
        default:
            return false;
    }
}

// 21 bits per code point; the length goes in the top bit so that a 2-window
// never equals a 3-window.
std::uint64_t pack(const char32_t* p, std::size_t n) {
    std::uint64_t v = n == 3 ? (1ULL << 63) : 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i] & 0x1FFFFF) << (21 * i);
    return v;
}

// The wanted windows that the text holds.
class WindowSet {
public:
    WindowSet(std::string_view text, const std::unordered_set<std::uint64_t>& wanted) {
        if (wanted.empty()) return;
        // Nearly every window of a body is not wanted: a bit per hash slot
        // answers most of them before the set is asked.
        std::vector<std::uint64_t> filter(kFilterBits / 64, 0);
        for (std::uint64_t k : wanted) filter[slot(k) / 64] |= 1ULL << (slot(k) % 64);
        auto maybe = [&](std::uint64_t k) { return (filter[slot(k) / 64] >> (slot(k) % 64)) & 1; };
        std::u32string u = decode(text);
        for (std::size_t i = 0; i + 2 <= u.size(); ++i) {
            if (auto k = pack(u.data() + i, 2); maybe(k) && wanted.count(k)) found_.insert(k);
            if (i + 3 <= u.size())
                if (auto k = pack(u.data() + i, 3); maybe(k) && wanted.count(k)) found_.insert(k);
        }
    }
    bool contains(const std::u32string& gram) const {
        if (gram.size() != 2 && gram.size() != 3) return false;
        return found_.count(pack(gram.data(), gram.size())) > 0;
    }

private:
    static constexpr std::size_t kFilterBits = std::size_t{1} << 22;
    static std::size_t slot(std::uint64_t k) { return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ULL) >> 42); }
    std::unordered_set<std::uint64_t> found_;
};

void want(std::unordered_set<std::uint64_t>& wanted, const std::vector<std::u32string>& grams) {
    for (const auto& g : grams)
        if (g.size() == 2 || g.size() == 3) wanted.insert(pack(g.data(), g.size()));
}

struct Grams {
    std::vector<std::string> text;
    std::vector<std::u32string> cps;
};

Grams grams_of(std::string_view s, std::size_t limit) {
    Grams g;
    g.text = title_ngrams(canonical_title(s));
    if (g.text.size() > limit) g.text.resize(limit);
    for (const auto& t : g.text) g.cps.push_back(decode(t));
    return g;
}

double share_in_text(const Grams& g, std::string_view text) {
    std::size_t hit = 0;
    for (const auto& t : g.text)
        if (text.find(t) != std::string_view::npos) ++hit;
    return static_cast<double>(hit) / static_cast<double>(g.text.size());
}

double share_in_set(const Grams& g, const WindowSet& set) {
    std::size_t hit = 0;
    for (const auto& t : g.cps)
        if (set.contains(t)) ++hit;
    return static_cast<double>(hit) / static_cast<double>(g.cps.size());
}

int rank(std::string_view state) {
    if (state == "unanswered") return 0;
    if (state == "planned") return 1;
    if (state == "answered") return 2;
    return 3;
}

}  // namespace

std::size_t visible_char_count(std::string_view text) {
    std::size_t n = 0, i = 0;
    while (i < text.size())
        if (!util::is_white_space(util::utf8_next(text, i))) ++n;
    return n;
}

std::vector<OutlineSection> locate_sections(const std::vector<std::string>& titles, std::string_view body_text) {
    std::u32string body = decode(body_text);
    std::u32string norm;
    std::vector<std::size_t> pos;
    norm.reserve(body.size());
    pos.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        char32_t c = body[i];
        if (util::is_white_space(c) || is_title_mark(c)) continue;
        norm.push_back(c);
        pos.push_back(i);
    }
    struct Hit {
        std::size_t index, start, end;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        std::u32string t = decode(normalize_title(titles[i]));
        if (t.empty() || t.size() > norm.size()) continue;
        std::size_t p = norm.find(t);
        if (p == std::u32string::npos) continue;
        hits.push_back({i, pos[p], pos[p + t.size() - 1] + 1});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.start < b.start; });
    std::vector<OutlineSection> out(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        out[i].title = titles[i];
        out[i].canonical = canonical_title(titles[i]);
    }
    for (std::size_t h = 0; h < hits.size(); ++h) {
        std::size_t from = hits[h].end;
        std::size_t to = h + 1 < hits.size() ? hits[h + 1].start : body.size();
        std::int64_t chars = 0;
        for (std::size_t i = from; i < to; ++i)
            if (!util::is_white_space(body[i])) ++chars;
        out[hits[h].index].found = true;
        out[hits[h].index].chars = to > from ? chars : 0;
    }
    return out;
}

CoverageReport coverage_of(const std::vector<ScoringInput>& items, const std::vector<std::string>& outline_titles,
                           std::string_view body_text, const std::vector<Mark>& marks) {
    CoverageReport rep;
    rep.body_chars = static_cast<std::int64_t>(visible_char_count(body_text));
    rep.has_bid = rep.body_chars > 0 || !outline_titles.empty();
    auto sections = locate_sections(outline_titles, body_text);
    std::vector<Grams> titles, contents;
    std::unordered_set<std::uint64_t> wanted;
    for (const auto& it : items) {
        titles.push_back(grams_of(it.title, static_cast<std::size_t>(-1)));
        contents.push_back(grams_of(it.content, kContentNgramLimit));
        want(wanted, titles.back().cps);
        want(wanted, contents.back().cps);
    }
    WindowSet body_set(canonical_title(body_text), wanted);
    std::map<std::int64_t, std::string> mark_of;
    for (const auto& m : marks) mark_of.emplace(m.scoring_id, m.mark);

    for (std::size_t n = 0; n < items.size(); ++n) {
        const auto& it = items[n];
        CoverageItem ci;
        ci.scoring_id = it.id;
        ci.title = it.title;
        ci.score = it.score;
        ci.source_page = it.source_page;
        if (auto m = mark_of.find(it.id); m != mark_of.end()) ci.manual_mark = m->second;
        const Grams& t = titles[n];
        if (ci.manual_mark == "answered" || ci.manual_mark == "na") {
            ci.state = ci.manual_mark;
            ci.hit_where = "manual";
        } else if (t.text.empty()) {
            ci.state = "unanswered";
            ci.hit_where = "none";
        } else {
            const Grams& c = contents[n];
            const OutlineSection* s = nullptr;
            for (const auto& sec : sections) {
                double rt = share_in_text(t, sec.canonical);
                if (rt >= kTitleMatchRatio ||
                    (rt >= kTitleNearRatio && !c.text.empty() && share_in_text(c, sec.canonical) >= kContentMatchRatio)) {
                    s = &sec;
                    break;
                }
            }
            double rb = share_in_set(t, body_set);
            bool supports = rb >= kTitleMatchRatio ||
                            (rb >= kTitleNearRatio && !c.cps.empty() && share_in_set(c, body_set) >= kContentMatchRatio);
            bool body_answers = supports && rep.body_chars >= kAnsweredMinChars;
            if (s && s->found) {
                ci.state = s->chars >= kAnsweredMinChars ? "answered" : "planned";
                ci.hit_where = s->chars >= kAnsweredMinChars ? "section" : "outline";
                ci.hit_section = s->title;
                ci.section_chars = s->chars;
            } else if (s) {
                ci.hit_section = s->title;
                ci.state = body_answers ? "answered" : "planned";
                ci.hit_where = body_answers ? "content" : "outline";
                ci.section_chars = body_answers ? rep.body_chars : s->chars;
            } else {
                ci.state = body_answers ? "answered" : "unanswered";
                ci.hit_where = body_answers ? "content" : "none";
                ci.section_chars = body_answers ? rep.body_chars : 0;
            }
        }
        rep.items.push_back(std::move(ci));
    }
    rep.total = static_cast<std::int64_t>(rep.items.size());
    for (const auto& ci : rep.items) {
        if (ci.state == "answered") ++rep.answered;
        else if (ci.state == "planned") ++rep.planned;
        else if (ci.state == "unanswered") ++rep.unanswered;
        else ++rep.not_applicable;
    }
    std::int64_t denominator = rep.total - rep.not_applicable;
    rep.rate = denominator > 0 ? rep.answered * 100 / denominator : 0;
    std::stable_sort(rep.items.begin(), rep.items.end(),
                     [](const CoverageItem& a, const CoverageItem& b) { return rank(a.state) < rank(b.state); });
    return rep;
}

Result<CoverageReport> compute_coverage(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto results, parse::list_results(c, project_id));
    std::vector<ScoringInput> items;
    for (const auto& r : results) {
        if (r.category != "scoring") continue;
        items.push_back({r.id, r.title, r.content, parse::extra_score(r.extra_json), r.source_page});
    }
    VORLA_TRY(auto docs, bid::list_by_project(c, project_id));
    std::vector<std::string> titles;
    std::string body;
    for (const auto& d : docs) {
        for (auto& t : outline_titles(d.outline_json)) titles.push_back(std::move(t));
        body += dedup::html_to_text(d.content);
        body += "\n";
    }
    VORLA_TRY(auto st, c.prepare("SELECT scoring_id, mark FROM coverage_mark WHERE project_id=? AND mark<>''"));
    st.bind(1, project_id);
    VORLA_TRY(auto marks, collect_rows<Mark>(st, [](const Stmt& s) -> Result<Mark> {
                  Mark m;
                  VORLA_TRY(m.scoring_id, s.i64(0));
                  VORLA_TRY(m.mark, s.text(1));
                  return m;
              }));
    return coverage_of(items, titles, body, marks);
}

Status set_mark(Conn& c, std::int64_t project_id, std::int64_t scoring_id, std::string_view mark) {
    if (mark != "" && mark != "answered" && mark != "na") return err("不支持的标记: " + std::string(mark));
    VORLA_TRY(auto q, c.prepare("SELECT COUNT(*) FROM parse_result WHERE id=? AND project_id=? AND category='scoring'"));
    q.bind_all(scoring_id, project_id);
    VORLA_TRY(bool row, q.step());
    VORLA_TRY(std::int64_t n, row ? q.i64(0) : Result<std::int64_t>(0));
    if (n == 0) return err("该评分点不存在或不属于当前项目");
    if (mark.empty()) {
        auto del = c.prepare("DELETE FROM coverage_mark WHERE project_id=? AND scoring_id=?");
        if (!del.ok()) return err("清除标记失败: " + del.error());
        del->bind_all(project_id, scoring_id);
        if (auto s = del->run(); !s.ok()) return err("清除标记失败: " + s.error());
        return {};
    }
    std::string now = util::now_rfc3339();
    auto up = c.prepare("INSERT INTO coverage_mark(project_id, scoring_id, mark, created_at, updated_at) "
                        "VALUES(?,?,?,?,?) ON CONFLICT(project_id, scoring_id) DO UPDATE SET mark=excluded.mark, "
                        "updated_at=excluded.updated_at");
    if (!up.ok()) return err("保存标记失败: " + up.error());
    up->bind_all(project_id, scoring_id, mark, now, now);
    if (auto s = up->run(); !s.ok()) return err("保存标记失败: " + s.error());
    return {};
}

VORLA_JSON_DEFINE_WRITE(CoverageItem, "CoverageItem",
                        json::req("scoringId", &CoverageItem::scoring_id),
                        json::req("title", &CoverageItem::title),
                        json::req("score", &CoverageItem::score),
                        json::req("sourcePage", &CoverageItem::source_page),
                        json::req("state", &CoverageItem::state),
                        json::req("hitSection", &CoverageItem::hit_section),
                        json::req("hitWhere", &CoverageItem::hit_where),
                        json::req("sectionChars", &CoverageItem::section_chars),
                        json::req("manualMark", &CoverageItem::manual_mark))

VORLA_JSON_DEFINE_WRITE(CoverageReport, "CoverageReport",
                        json::req("total", &CoverageReport::total),
                        json::req("answered", &CoverageReport::answered),
                        json::req("planned", &CoverageReport::planned),
                        json::req("unanswered", &CoverageReport::unanswered),
                        json::req("notApplicable", &CoverageReport::not_applicable),
                        json::req("rate", &CoverageReport::rate),
                        json::req("hasBid", &CoverageReport::has_bid),
                        json::req("bodyChars", &CoverageReport::body_chars),
                        json::req("answeredMinChars", &CoverageReport::answered_min_chars),
                        json::req("items", &CoverageReport::items))

}  // namespace telka_desktop_lib::store::coverage

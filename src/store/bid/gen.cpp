#include "store/bid/gen.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "json/json_write.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/titles.hpp"
#include "store/records/parse.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::gen {

VORLA_JSON_DEFINE_WRITE(GenSection, "GenSection", json::req("idx", &GenSection::idx),
                        json::req("title", &GenSection::title), json::req("anchor", &GenSection::anchor),
                        json::req("scoringIds", &GenSection::scoring_ids),
                        json::req("scoringTitles", &GenSection::scoring_titles),
                        json::req("ragQueries", &GenSection::rag_queries))
VORLA_JSON_DEFINE_WRITE(GenPlan, "GenPlan", json::req("sections", &GenPlan::sections),
                        json::req("outline", &GenPlan::outline), json::req("unplaced", &GenPlan::unplaced),
                        json::req("scoringTotal", &GenPlan::scoring_total))

namespace {

constexpr std::string_view kNote = "…（其余条款从略，详见「解析结果」）";

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out.push_back('\n');
        out += lines[i];
    }
    return out;
}

// Appends "- title：content" lines for the pairs until the joined text passes `stop_above`.
void add_clause_lines(std::vector<std::string>& lines, const std::vector<ClausePair>& pairs, size_t content_chars,
                      size_t stop_above) {
    for (const auto& [t, c] : pairs) {
        auto title = util::trim_ws(t);
        if (title.empty()) continue;
        std::string content = util::take_chars(util::trim_ws(c), content_chars);
        if (content.empty())
            lines.push_back("- " + std::string(title));
        else
            lines.push_back("- " + std::string(title) + "：" + content);
        if (util::utf8_length(join_lines(lines)) > stop_above) break;
    }
}

size_t char_count(std::string_view s) { return util::utf8_length(s); }

std::string_view trim_end(std::string_view s) {
    auto t = util::trim_ws(s);
    if (t.empty()) return s.substr(0, 0);
    return s.substr(0, static_cast<size_t>(t.data() - s.data()) + t.size());
}
std::string_view trim_start(std::string_view s) {
    auto t = util::trim_ws(s);
    return s.substr(static_cast<size_t>(t.data() - s.data()));
}


}  // namespace

std::string truncate_with_note(std::string_view text, std::size_t limit) {
    if (util::utf8_length(text) <= limit) return std::string(text);
    return util::take_chars(text, limit) + "\n" + std::string(kNote);
}

std::string project_brief_block(std::string_view name, std::string_view code, std::string_view category,
                                std::optional<double> budget, std::optional<std::string> deadline,
                                const std::vector<ClausePair>& clauses) {
    std::vector<std::string> lines;
    std::pair<const char*, std::string_view> fields[] = {{"项目名称", name}, {"项目编号", code}, {"采购类别", category}};
    for (auto& [label, v] : fields) {
        auto t = util::trim_ws(v);
        if (!t.empty()) lines.push_back("- " + std::string(label) + "：" + std::string(t));
    }
    if (budget) lines.push_back("- 预算金额：" + parse::number_display(*budget) + " 万元");
    if (deadline && !util::is_blank(*deadline)) lines.push_back("- 投标截止：" + util::trim_ws_copy(*deadline));
    add_clause_lines(lines, clauses, 80, 899);
    return truncate_with_note(join_lines(lines), 900);
}

std::string bullet_list_block(const std::vector<ClausePair>& clauses) {
    std::vector<std::string> lines;
    add_clause_lines(lines, clauses, 100, 1499);
    return truncate_with_note(join_lines(lines), 1500);
}

std::string format_item_lines(const std::vector<const PlanItem*>& items) {
    std::vector<std::string> lines;
    for (const auto* it : items) {
        auto score = util::trim_ws(it->score);
        std::string note = score.empty() ? "" : "（" + std::string(score) + "）";
        auto content = util::trim_ws(it->content);
        std::string line = "- " + util::trim_ws_copy(it->title) + note;
        if (!content.empty()) line += "：" + std::string(content);
        lines.push_back(std::move(line));
    }
    return join_lines(lines);
}

std::string strip_code_fences(std::string_view reply) {
    std::vector<std::string> kept;
    size_t start = 0;
    while (start <= reply.size()) {
        size_t nl = reply.find('\n', start);
        std::string_view line = reply.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto t = util::trim_ws(line);
        bool fence = t.size() >= 3 && (t.substr(0, 3) == "```" || t.substr(0, 3) == "~~~");
        if (!fence) kept.emplace_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return util::trim_ws_copy(join_lines(kept));
}

std::string strip_chapter_prefix(std::string_view title) {
    auto t = util::trim_ws(title);
    constexpr std::string_view kDi = "第";
    if (t.size() > 2 && t.substr(0, kDi.size()) == kDi) {
        for (std::string_view m : {"章", "节", "篇", "部分"}) {
            size_t p = t.find(m);
            if (p == std::string_view::npos) continue;
            if (char_count(t.substr(0, p)) > 5) continue;
            return util::trim_ws_copy(t.substr(p + m.size()));
        }
    }
    return std::string(t);
}

std::string strip_heading_number(std::string_view heading) {
    const auto& re = patterns::gen::section_number();
    auto m = re.find(heading);
    if (!m || m->start() != 0) return std::string(heading);
    auto rest = heading.substr(m->end());
    if (util::is_blank(rest)) return std::string(heading);
    return std::string(rest);
}

bool has_own_number(std::string_view heading) {
    auto t = util::trim_ws(heading);
    return strip_chapter_prefix(t) != t || strip_heading_number(t) != t;
}

std::optional<std::uint32_t> chapter_number(std::string_view title) {
    auto t = util::trim_ws(title);
    constexpr std::string_view kDi = "第";
    if (t.size() <= 2 || t.substr(0, kDi.size()) != kDi) return std::nullopt;
    size_t zhang = t.find("章", kDi.size());
    if (zhang == std::string_view::npos) return std::nullopt;
    auto s = util::trim_ws(t.substr(kDi.size(), zhang - kDi.size()));
    if (s.empty()) return std::nullopt;
    auto digits = s.substr(0, 1) == "+" ? s.substr(1) : s;
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (digits.size() <= 10) {
            std::uint64_t v = std::stoull(std::string(digits));
            if (v <= std::numeric_limits<std::uint32_t>::max()) {
                if (v == 0) return std::nullopt;
                return static_cast<std::uint32_t>(v);
            }
        }
    }
    auto [ok, value] = rules::parse_chinese_number(s);
    if (!ok) return std::nullopt;
    double v = std::clamp(value, 0.0, 4294967295.0);
    auto n = static_cast<std::uint32_t>(v);
    if (n == 0) return std::nullopt;
    return n;
}

// ---- HTML ---------------------------------------------------------------------

namespace {

std::optional<size_t> scan_tag_end(std::string_view html, size_t from) {
    char quote = 0;
    for (size_t i = from; i < html.size(); ++i) {
        char c = html[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::nullopt;
}

// The first unquoted '>' at or after every position, worked out once from the
// end so that a text full of '<' stays linear.
class TagEnds {
public:
    explicit TagEnds(std::string_view s) : s_(s) {
        if (s.size() >= kNone) return;  // beyond 4 GiB: scan per tag instead
        gt_.assign(s.size() + 1, kNone);
        std::uint32_t next_dq = kNone, next_sq = kNone;
        for (size_t p = s.size(); p-- > 0;) {
            char c = s[p];
            if (c == '>') {
                gt_[p] = static_cast<std::uint32_t>(p);
            } else if (c == '"' || c == '\'') {
                std::uint32_t q = c == '"' ? next_dq : next_sq;
                gt_[p] = q == kNone ? kNone : gt_[q + 1];
            } else {
                gt_[p] = gt_[p + 1];
            }
            if (c == '"') next_dq = static_cast<std::uint32_t>(p);
            if (c == '\'') next_sq = static_cast<std::uint32_t>(p);
        }
    }
    std::optional<size_t> after(size_t lt) const {
        if (gt_.empty()) return scan_tag_end(s_, lt + 1);
        std::uint32_t v = gt_[lt + 1];
        if (v == kNone) return std::nullopt;
        return v;
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::string_view s_;
    std::vector<std::uint32_t> gt_;
};

// Trims White_Space at both ends without walking the middle of a long text.
std::string trim_copy(std::string_view s) {
    size_t b = 0;
    while (b < s.size()) {
        size_t j = b;
        if (!util::is_white_space(util::utf8_next(s, j))) break;
        b = j;
    }
    size_t e = s.size();
    while (e > b) {
        size_t k = e - 1;
        while (k > b && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
        size_t j = k;
        if (!util::is_white_space(util::utf8_next(s, j)) || j != e) break;
        e = k;
    }
    return std::string(s.substr(b, e - b));
}

std::optional<ParsedTag> tag_from(std::string_view html, size_t lt, size_t end) {
    std::string_view inner = util::trim_ws(html.substr(lt + 1, end - lt - 1));
    ParsedTag t;
    t.end = end;
    t.closing = !inner.empty() && inner.front() == '/';
    t.self_closing = !inner.empty() && inner.back() == '/';
    while (!inner.empty() && inner.front() == '/') inner.remove_prefix(1);
    while (!inner.empty() && inner.back() == '/') inner.remove_suffix(1);
    inner = util::trim_ws(inner);
    if (inner.empty()) return std::nullopt;
    size_t i = 0;
    while (i < inner.size() && !ascii_space(inner[i])) ++i;
    t.name = util::lower_ascii(inner.substr(0, i));
    char f = t.name[0];
    if (!((f >= 'a' && f <= 'z'))) return std::nullopt;
    while (true) {
        while (i < inner.size() && ascii_space(inner[i])) ++i;
        size_t ns = i;
        while (i < inner.size() && !ascii_space(inner[i]) && inner[i] != '=') ++i;
        if (i == ns) break;
        std::string name = util::lower_ascii(inner.substr(ns, i - ns));
        size_t save = i;
        while (i < inner.size() && ascii_space(inner[i])) ++i;
        std::string value;
        if (i < inner.size() && inner[i] == '=') {
            ++i;
            while (i < inner.size() && ascii_space(inner[i])) ++i;
            if (i < inner.size() && (inner[i] == '"' || inner[i] == '\'')) {
                char q = inner[i++];
                size_t vs = i;
                while (i < inner.size() && inner[i] != q) ++i;
                value = std::string(inner.substr(vs, i - vs));
                if (i < inner.size()) ++i;
            } else {
                size_t vs = i;
                while (i < inner.size() && !ascii_space(inner[i])) ++i;
                value = std::string(inner.substr(vs, i - vs));
            }
        } else {
            i = save;
        }
        t.attributes.emplace_back(std::move(name), std::move(value));
    }
    return t;
}

bool allowed_element(std::string_view n) {
    static const char* const kAllowed[] = {"p",  "br", "b",  "i",  "u",  "s",     "em",    "strong",
                                           "h1", "h2", "h3", "h4", "h5", "ul",    "ol",    "li",
                                           "table", "thead", "tbody", "tr", "td", "th"};
    for (const char* a : kAllowed)
        if (n == a) return true;
    return false;
}

bool allowed_attribute(std::string_view element, std::string_view a) {
    if (a == "colspan" || a == "rowspan" || a == "data-gen-source" || a == "data-section") return true;
    // A tender form's own numbering: the h3 numbering leaves it alone.
    return a == "data-keep-no" && element == "h3";
}

bool removed_element(std::string_view n) { return n == "script" || n == "style" || n == "head" || n == "title"; }

bool block_element(std::string_view n) {
    return n == "p" || n == "h1" || n == "h2" || n == "h3" || n == "h4" || n == "h5" || n == "ul" || n == "ol" ||
           n == "table";
}

}  // namespace

std::optional<ParsedTag> parse_tag(std::string_view html, std::size_t lt) {
    if (lt >= html.size() || html[lt] != '<') return std::nullopt;
    auto end = scan_tag_end(html, lt + 1);
    if (!end) return std::nullopt;
    return tag_from(html, lt, *end);
}

std::string sanitize_html(std::string_view html) {
    TagEnds ends(html);
    std::string out;
    out.reserve(html.size());
    int skip = 0;
    size_t i = 0;
    while (i < html.size()) {
        size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) {
            if (skip == 0) out.append(html.substr(i));
            break;
        }
        if (skip == 0) out.append(html.substr(i, lt - i));
        if (html.compare(lt, 4, "<!--") == 0) {
            size_t e = html.find("-->", lt);
            if (e == std::string_view::npos) break;
            i = e + 3;
            continue;
        }
        if (html.compare(lt, 2, "<!") == 0) {
            size_t e = html.find('>', lt);
            if (e == std::string_view::npos) break;
            i = e + 1;
            continue;
        }
        auto end = ends.after(lt);
        std::optional<ParsedTag> tag;
        if (end) tag = tag_from(html, lt, *end);
        if (!tag) {
            if (skip == 0) out += "&lt;";
            i = lt + 1;
            continue;
        }
        i = tag->end + 1;
        if (removed_element(tag->name)) {
            if (tag->closing) skip = std::max(0, skip - 1);
            else if (!tag->self_closing) ++skip;
            continue;
        }
        if (skip > 0 || !allowed_element(tag->name)) continue;
        if (tag->closing) {
            out += "</" + tag->name + ">";
            continue;
        }
        out += "<" + tag->name;
        for (const auto& [n, v] : tag->attributes)
            if (allowed_attribute(tag->name, n)) out += " " + n + "=\"" + util::escape_attr(v) + "\"";
        out += tag->name == "br" ? "/>" : ">";
    }
    return trim_copy(out);
}

std::string gen_source_value(const GenSources& s) {
    std::pair<const char*, const std::vector<std::int64_t>*> kinds[] = {
        {"scoring", &s.scoring}, {"kb", &s.kb}, {"perf", &s.perf},
        {"cert", &s.cert},       {"staff", &s.staff}, {"finance", &s.finance}};
    std::string out;
    for (auto& [k, ids] : kinds) {
        if (ids->empty()) continue;
        if (!out.empty()) out.push_back(';');
        out += k;
        out.push_back(':');
        for (size_t i = 0; i < ids->size(); ++i) {
            if (i) out.push_back(',');
            out += std::to_string((*ids)[i]);
        }
    }
    return out;
}

std::string finalize_section_html(const GenSection& section, std::string_view body_in, const GenSources& sources) {
    std::string value = gen_source_value(sources);
    std::string attr = value.empty() ? "" : " data-gen-source=\"" + util::escape_attr(value) + "\"";
    auto ch = chapter_number(section.title);
    int n = 0;
    const std::string fitted = section_body(section, body_in);
    std::string_view body = fitted;
    std::string numbered = patterns::gen::h3_element().replace_all_with(body, [&](const util::RegexMatch& m) {
        auto g1 = m.str(body, 1);
        if (g1.find("data-keep-no") != std::string_view::npos) return std::string(m.str(body, 0));
        ++n;
        std::string num = ch ? std::to_string(*ch) + "." + std::to_string(n) : std::to_string(n) + ".";
        std::string text = strip_heading_number(m.str(body, 3));
        auto rest = trim_start(text);
        return std::string(g1) + std::string(m.str(body, 2)) + num + " " + std::string(rest) +
               std::string(m.str(body, 4));
    });
    std::string marked;
    if (value.empty()) {
        marked = std::move(numbered);
    } else {
        std::string_view b = numbered;
        TagEnds ends(b);
        int depth = 0;
        size_t i = 0;
        while (i < b.size()) {
            size_t lt = b.find('<', i);
            if (lt == std::string_view::npos) {
                marked.append(b.substr(i));
                break;
            }
            marked.append(b.substr(i, lt - i));
            auto end = ends.after(lt);
            std::optional<ParsedTag> tag;
            if (end) tag = tag_from(b, lt, *end);
            if (!tag) {
                marked += "&lt;";
                i = lt + 1;
                continue;
            }
            i = tag->end + 1;
            if (!block_element(tag->name)) {
                marked.append(b.substr(lt, i - lt));
                continue;
            }
            if (tag->closing) {
                depth = std::max(0, depth - 1);
                marked.append(b.substr(lt, i - lt));
                continue;
            }
            bool has = std::any_of(tag->attributes.begin(), tag->attributes.end(),
                                   [](const auto& a) { return a.first == "data-gen-source"; });
            if (depth == 0 && !has) {
                marked.append(b.substr(lt, tag->end - lt));
                marked += attr + ">";
            } else {
                marked.append(b.substr(lt, i - lt));
            }
            ++depth;
        }
    }
    return "<h2 data-section=\"" + util::escape_attr(section.anchor) + "\"" + attr + ">" + util::escape_text(section.title) +
           "</h2>\n" + marked;
}

std::optional<std::size_t> find_section_anchor(std::string_view html, std::string_view anchor) {
    std::string needle = "data-section=\"" + util::escape_attr(anchor) + "\"";
    size_t p = html.find(needle);
    if (p == std::string_view::npos) return std::nullopt;
    return p;
}

std::optional<std::size_t> h2_start_before(std::string_view html, std::size_t pos) {
    if (pos == 0) return std::nullopt;
    size_t p = html.rfind("<h2", pos - 1);
    if (p == std::string_view::npos || p >= pos) return std::nullopt;
    return p;
}

namespace {

std::string strip_suffix_number(std::string_view anchor) {
    // "sec-xxxxxxxx-k" -> "sec-xxxxxxxx"
    if (anchor.size() > 12 && anchor[12] == '-') return std::string(anchor.substr(0, 12));
    return std::string(anchor);
}

// Where the element holding the anchor attribute begins.
std::optional<size_t> element_start(std::string_view body, size_t attr_pos) {
    if (attr_pos == 0) return std::nullopt;
    size_t p = body.rfind('<', attr_pos - 1);
    if (p == std::string_view::npos) return std::nullopt;
    return p;
}

// The level digit of an h1..h`top` tag opening (or, with `closing`, ending) at `lt`, or 0.
char heading_tag_at(std::string_view b, size_t lt, char top, bool closing) {
    const std::string_view lead = closing ? "</h" : "<h";
    if (b.compare(lt, lead.size(), lead) != 0 || lt + lead.size() + 1 >= b.size()) return 0;
    const char d = b[lt + lead.size()];
    const char after = b[lt + lead.size() + 1];
    if (d < '1' || d > top) return 0;
    if (!(ascii_space(after) || after == '>' || after == '/')) return 0;
    return d;
}

bool same_chapter_title(std::string_view text, std::string_view title) {
    if (squeeze_ws(text) == squeeze_ws(title)) return true;
    const std::string key = chapter_title_key(title);
    return !key.empty() && chapter_title_key(text) == key;
}

// A chapter heading of a body (an h1 or h2 element).
struct BodyHeading {
    size_t start = 0;  // its '<'
    size_t end = 0;    // behind its closing tag
    int level = 0;
    std::optional<std::string> anchor;  // data-section as written
    std::string text, squeezed, key;
    std::optional<size_t> owner;  // the plan section (position) whose anchor and title it carries
};

struct BodyIndex {
    std::string_view body;
    std::vector<BodyHeading> headings;  // in body order
    std::vector<bool> shared;           // per plan section: its base anchor is another section's too
};

BodyIndex index_body(std::string_view b, const GenPlan& plan) {
    BodyIndex bi;
    bi.body = b;
    const size_t n = plan.sections.size();
    bi.shared.assign(n, false);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if (i != j && strip_suffix_number(plan.sections[i].anchor) == strip_suffix_number(plan.sections[j].anchor))
                bi.shared[i] = true;
    size_t pos = 0;
    while ((pos = b.find("<h", pos)) != std::string_view::npos) {
        const char d = heading_tag_at(b, pos, '2', false);
        auto tag = d ? parse_tag(b, pos) : std::nullopt;
        if (!tag) {
            pos += 2;
            continue;
        }
        BodyHeading h;
        h.start = pos;
        h.level = d - '0';
        for (const auto& [name, value] : tag->attributes)
            if (name == "data-section" && !h.anchor) h.anchor = value;
        const std::string close = std::string("</h") + d + ">";
        const size_t ct = b.find(close, tag->end + 1);
        if (ct == std::string_view::npos) {
            h.end = tag->end + 1;
        } else {
            h.text = util::trim_ws_copy(dedup::html_to_text(b.substr(tag->end + 1, ct - tag->end - 1)));
            h.end = ct + close.size();
        }
        h.squeezed = squeeze_ws(h.text);
        h.key = chapter_title_key(h.text);
        if (h.anchor)
            for (size_t i = 0; i < n; ++i) {
                const auto& s = plan.sections[i];
                if (*h.anchor != s.anchor) continue;
                // Titles that share a base anchor may have swapped suffixes since the block was
                // written: such an anchor belongs to the section only under its own title.
                if (!bi.shared[i] || (h.level == 2 && h.squeezed == squeeze_ws(s.title))) h.owner = i;
                break;
            }
        bi.headings.push_back(std::move(h));
        pos = bi.headings.back().end;
    }
    return bi;
}

const BodyHeading* heading_starting_at(const BodyIndex& bi, size_t start) {
    for (const auto& h : bi.headings)
        if (h.start == start) return &h;
    return nullptr;
}

// Where the next chapter heading after `pos` starts, or the body's end.
size_t next_chapter_start(const BodyIndex& bi, size_t pos) {
    for (const auto& h : bi.headings)
        if (h.start > pos) return h.start;
    return bi.body.size();
}

std::optional<SectionSpan> locate_in(const BodyIndex& bi, const GenPlan& plan, size_t pos) {
    const GenSection& section = plan.sections[pos];
    std::optional<SectionSpan> span;
    if (auto at = find_section_anchor(bi.body, section.anchor)) {
        if (auto start = element_start(bi.body, *at)) {
            bool take = true;
            if (bi.shared[pos]) {
                const BodyHeading* h = heading_starting_at(bi, *start);
                take = h && h->owner == pos;
            }
            const size_t attr_end =
                *at + std::string("data-section=\"\"").size() + util::escape_attr(section.anchor).size();
            if (take) {
                const BodyHeading* h = heading_starting_at(bi, *start);
                span = SectionSpan{*start, next_chapter_start(bi, attr_end - 1), h ? h->text : std::string()};
            }
        }
    }
    const std::string title = squeeze_ws(section.title);
    const std::string key = chapter_title_key(section.title);
    if (!span) {
        // By its heading: one no other section owns, read as the title; by the title's key only when
        // no other section of the plan has the same key.
        bool unique_key = !key.empty();
        for (size_t i = 0; i < plan.sections.size(); ++i)
            if (i != pos && chapter_title_key(plan.sections[i].title) == key) unique_key = false;
        auto free = [&](const BodyHeading& h) { return !h.owner || *h.owner == pos; };
        const BodyHeading* pick = nullptr;
        for (const auto& h : bi.headings)
            if (free(h) && h.squeezed == title) {
                pick = &h;
                break;
            }
        if (!pick && unique_key)
            for (const auto& h : bi.headings)
                if (free(h) && h.key == key) {
                    pick = &h;
                    break;
                }
        if (pick) span = SectionSpan{pick->start, next_chapter_start(bi, pick->start), pick->text};
    }
    if (!span) return span;
    // Copies of the heading directly below (an earlier reply that repeated it) are part of the chapter.
    for (const auto& h : bi.headings) {
        if (h.start < span->end) continue;
        if (h.start != span->end || h.level != 2 || h.anchor) break;
        if (h.squeezed != title && (key.empty() || h.key != key)) break;
        span->end = next_chapter_start(bi, h.start);
    }
    return span;
}

// `piece` put in place of [start, end) of `body`, one line feed on each side.
std::string splice(std::string_view body, size_t start, size_t end, std::string_view piece) {
    std::string out(trim_end(body.substr(0, start)));
    if (!out.empty()) out.push_back('\n');
    out.append(util::trim_ws(piece));
    auto after = trim_start(body.substr(end));
    if (!after.empty()) {
        out.push_back('\n');
        out.append(after);
    }
    return out;
}

}  // namespace

std::string chapter_title_key(std::string_view title) {
    std::string t = strip_chapter_prefix(title);
    t = strip_heading_number(util::trim_ws(t));
    return coverage::normalize_title(t);
}

namespace {

// The words of a heading after the chapter's title that it repeats before them ("第2章 技术方案 总体思路"
// in chapter 第2章 技术方案: "总体思路"); none when it does not begin with the title, or when the title
// runs on into a word of the heading ("技术方案比选").
// Where `prefix` ends in `text` when white space is left out of the comparison; npos when `text`
// does not begin with it.
size_t prefix_end_ignoring_ws(std::string_view text, std::string_view prefix) {
    size_t i = 0, j = 0;
    while (j < prefix.size()) {
        const char32_t want = util::utf8_next(prefix, j);
        if (util::is_white_space(want)) continue;
        char32_t got = 0;
        do {
            if (i >= text.size()) return std::string_view::npos;
            got = util::utf8_next(text, i);
        } while (util::is_white_space(got));
        if (got != want) return std::string_view::npos;
    }
    return i;
}

std::optional<std::string> words_after_title(std::string_view text, std::string_view title) {
    const std::string bare = strip_heading_number(util::trim_ws(text));
    const std::string words = util::trim_ws_copy(strip_chapter_prefix(title));
    std::string rest;
    if (size_t end = util::is_blank(title) ? std::string_view::npos : prefix_end_ignoring_ws(bare, title);
        end != std::string_view::npos) {
        rest = bare.substr(end);
    } else {
        const std::string undesignated = strip_chapter_prefix(bare);
        if (undesignated == bare || words.empty()) return std::nullopt;
        end = prefix_end_ignoring_ws(undesignated, words);
        if (end == std::string_view::npos) return std::nullopt;
        rest = undesignated.substr(end);
    }
    std::string_view r = rest;
    const std::string_view trimmed = util::trim_ws(r);
    bool separated = trimmed.data() != r.data();
    r = trimmed;
    for (std::string_view sep : {"：", ":", "——", "—", "-", "·"})
        if (r.starts_with(sep)) {
            r = util::trim_ws(r.substr(sep.size()));
            separated = true;
            break;
        }
    if (!separated || r.empty()) return std::nullopt;
    return std::string(r);
}

// The body's headings (h1 to h3) that repeat the chapter's title: a copy of it goes, one that puts it
// before words of its own keeps those words. A reply written under the chapter's own heading (each unit
// of a long chapter, a chapter regenerated alone) often starts its parts so, and each copy became a
// numbered sub-heading ("2.1 第2章 技术方案").
std::string drop_title_copies(std::string_view b, std::string_view title) {
    std::string out;
    out.reserve(b.size());
    size_t i = 0;
    while (i < b.size()) {
        const size_t lt = b.find("<h", i);
        if (lt == std::string_view::npos) break;
        const char d = heading_tag_at(b, lt, '3', false);
        auto tag = d ? parse_tag(b, lt) : std::nullopt;
        const std::string close = std::string("</h") + d + ">";
        const size_t ct = tag ? b.find(close, tag->end + 1) : std::string_view::npos;
        if (ct == std::string_view::npos) {
            out.append(b.substr(i, lt + 2 - i));
            i = lt + 2;
            continue;
        }
        out.append(b.substr(i, lt - i));
        const size_t next = ct + close.size();
        const std::string text = util::trim_ws_copy(dedup::html_to_text(b.substr(tag->end + 1, ct - tag->end - 1)));
        if (same_chapter_title(text, title)) {
            i = next;
            while (i < b.size() && ascii_space(b[i])) ++i;
            continue;
        }
        if (auto rest = words_after_title(text, title)) {
            out.append(b.substr(lt, tag->end + 1 - lt));
            out += util::escape_text(*rest);
            out += close;
        } else {
            out.append(b.substr(lt, next - lt));
        }
        i = next;
    }
    if (i < b.size()) out.append(b.substr(i));
    return out;
}

}  // namespace

std::string section_body(const GenSection& section, std::string_view body) {
    const std::string kept = drop_title_copies(body, section.title);
    std::string_view b = trim_start(kept);
    if (char d = heading_tag_at(b, 0, '3', false)) {
        auto tag = parse_tag(b, 0);
        const std::string close = std::string("</h") + d + ">";
        const size_t ct = tag ? b.find(close, tag->end + 1) : std::string_view::npos;
        if (ct != std::string_view::npos &&
            same_chapter_title(util::trim_ws(dedup::html_to_text(b.substr(tag->end + 1, ct - tag->end - 1))),
                               section.title))
            b = trim_start(b.substr(ct + close.size()));
    }
    std::string out;
    out.reserve(b.size());
    size_t i = 0;
    while (i < b.size()) {
        size_t lt = b.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(b.substr(i));
            break;
        }
        out.append(b.substr(i, lt - i));
        const bool closing = b.compare(lt, 2, "</") == 0;
        if (heading_tag_at(b, lt, '2', closing)) {
            const size_t digit = lt + (closing ? 3 : 2);
            out.append(b.substr(lt, digit - lt));
            out.push_back('3');
            i = digit + 1;
        } else {
            out.push_back('<');
            i = lt + 1;
        }
    }
    return out;
}

std::optional<SectionSpan> locate_section(std::string_view body, const GenPlan& plan, const GenSection& section) {
    for (size_t i = 0; i < plan.sections.size(); ++i)
        if (plan.sections[i].idx == section.idx) return locate_in(index_body(body, plan), plan, i);
    return std::nullopt;
}

std::string merged_body(std::string_view body, const GenPlan& plan, const GenSection& section,
                        std::string_view section_html) {
    std::optional<size_t> pos;
    for (size_t i = 0; i < plan.sections.size(); ++i)
        if (plan.sections[i].idx == section.idx) pos = i;
    if (!pos) {
        if (util::is_blank(body)) return std::string(section_html);
        return std::string(trim_end(body)) + "\n" + std::string(section_html);
    }
    const BodyIndex bi = index_body(body, plan);
    if (auto span = locate_in(bi, plan, *pos)) return splice(body, span->start, span->end, section_html);
    // Not in the body yet: behind the nearest earlier section present, else before the first later one
    // present, else at the end; so chapters written in any order stand in the plan's order.
    std::optional<size_t> behind, before;
    for (size_t i = 0; i < plan.sections.size(); ++i) {
        if (i == *pos) continue;
        auto span = locate_in(bi, plan, i);
        if (!span) continue;
        if (i < *pos) behind = span->end;
        else if (!before || span->start < *before) before = span->start;
    }
    if (behind) return splice(body, *behind, *behind, section_html);
    if (before) return splice(body, *before, *before, section_html);
    if (util::is_blank(body)) return std::string(section_html);
    std::string out(trim_end(body));
    out.push_back('\n');
    out.append(section_html);
    return out;
}

Result<MergeResult> merge_section_into_doc(Conn& c, std::int64_t project_id, std::string_view doc_type,
                                           const GenPlan& plan, const GenSection& section,
                                           std::string_view section_html) {
    VORLA_TRY(auto doc, bid::get_or_create(c, project_id, doc_type));
    std::string body = merged_body(doc.content, plan, section, section_html);
    VORLA_TRY(std::int64_t v, bid::save_content(c, doc.id, body, doc.version, bid::kReasonGen));
    return MergeResult{std::move(body), v};
}

// ---- plan ---------------------------------------------------------------------

std::string base_anchor(std::string_view title) {
    std::uint32_t h = 2166136261u;
    size_t i = 0;
    while (i < title.size()) {
        size_t st = i;
        char32_t cp = util::utf8_next(title, i);
        if (cp < 0x80 || util::is_white_space(cp)) continue;
        auto norm = coverage::normalize_title(title.substr(st, i - st));
        for (unsigned char b : norm) {
            h ^= b;
            h *= 16777619u;
        }
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", h);
    return std::string("sec-") + buf;
}

double match_score(std::string_view item_canon, const std::vector<std::string>& item_grams,
                   std::string_view section_canon, const std::vector<std::string>& section_grams) {
    double fwd = 0, back = 0;
    if (!item_grams.empty()) {
        size_t hit = 0;
        for (const auto& g : item_grams) hit += section_canon.find(g) != std::string_view::npos;
        fwd = static_cast<double>(hit) / static_cast<double>(item_grams.size());
    }
    if (!section_grams.empty() && util::utf8_length(section_canon) >= 3) {
        size_t hit = 0;
        for (const auto& g : section_grams) hit += item_canon.find(g) != std::string_view::npos;
        back = static_cast<double>(hit) / static_cast<double>(section_grams.size());
    }
    return std::max(fwd, back);
}

GenPlan build_gen_plan(const std::vector<std::string>& outline_titles, const std::vector<PlanItem>& items) {
    GenPlan plan;
    plan.scoring_total = items.size();
    for (const auto& t : outline_titles) {
        auto tt = util::trim_ws(t);
        if (!tt.empty()) plan.outline.emplace_back(tt);
    }
    std::vector<std::string> sec_canon;
    std::vector<std::vector<std::string>> sec_grams;
    std::map<std::string, int> seen;
    for (size_t i = 0; i < plan.outline.size(); ++i) {
        GenSection s;
        s.idx = static_cast<std::uint32_t>(i);
        s.title = plan.outline[i];
        std::string base = base_anchor(s.title);
        int k = ++seen[base];
        s.anchor = k == 1 ? base : base + "-" + std::to_string(k);
        sec_canon.push_back(coverage::canonical_title(strip_chapter_prefix(s.title)));
        sec_grams.push_back(coverage::title_ngrams(sec_canon.back()));
        plan.sections.push_back(std::move(s));
    }
    std::vector<std::vector<const PlanItem*>> assigned(plan.sections.size());
    for (const auto& it : items) {
        std::string canon = coverage::canonical_title(it.title);
        auto grams = coverage::title_ngrams(canon);
        std::optional<size_t> best;
        double best_score = 0;
        for (size_t i = 0; i < plan.sections.size(); ++i) {
            double sc = match_score(canon, grams, sec_canon[i], sec_grams[i]);
            if (sc < 0.25) continue;
            if (!best || sc > best_score) {
                best = i;
                best_score = sc;
            }
        }
        if (best)
            assigned[*best].push_back(&it);
        else
            plan.unplaced.push_back(it.id);
    }
    for (size_t i = 0; i < plan.sections.size(); ++i) {
        auto& s = plan.sections[i];
        s.rag_queries.push_back(s.title);
        for (const auto* it : assigned[i]) {
            s.scoring_ids.push_back(it->id);
            s.scoring_titles.push_back(it->title);
            auto t = util::trim_ws(it->title);
            auto c = util::trim_ws(it->content);
            std::string q = c.empty() ? std::string(t) : std::string(t) + " " + std::string(c);
            if (!q.empty()) s.rag_queries.push_back(util::take_chars(q, 200));
        }
        if (s.rag_queries.front().empty()) s.rag_queries.erase(s.rag_queries.begin());
    }
    return plan;
}

}  // namespace telka_desktop_lib::store::gen

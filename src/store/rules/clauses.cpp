/*
 * Finds time limits and warranty periods in tender and bid text, compares the two sides, and picks
 * the tender lines that bear on given queries. find_time_limits is the core: it turns pattern
 * matches into TimeLimit values that the table reader, the bid reader, the conflict check and the
 * line selection build on. Values are minutes, except warranty periods, which are months, so two
 * limits are compared only when kind and task agree. Bid HTML goes through bid_plain_text first,
 * because sentence cutting relies on its line breaks. The checks read tender lines, deviation rows
 * and bid bodies from the database and return messages ready to show, without writing anything
 * back.
 */
#include "store/rules/clauses.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "store/bid/titles.hpp"
#include "store/records/ask.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "store/records/tender.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::clauses {

namespace pat = patterns::clauses;

namespace {

// The ASCII full stop and the commas are left out on purpose of the search: a cut at "." would
// split a figure such as "1.5小时", and a cut at a comma would part a limit from the words that say
// what it is for.
constexpr std::array<std::string_view, 4> kSentenceEnds = {"\n", ";", "。", "；"};
constexpr std::array<std::string_view, 9> kTaskWords = {"安装", "调试", "上线", "部署", "验收",
                                                        "培训", "迁移", "交付", "实施"};
// check_responses looks at a duration only if its excerpt holds one of these words; a duration
// about something else is passed over.
constexpr std::array<std::string_view, 12> kResponseWords = {"响应", "到达", "到场", "解决", "处理", "修复",
                                                             "恢复", "答复", "回复", "反馈", "通报", "报告"};
// Marks a deviation row as a service commitment when it stands at the very start of the clause;
// commitment_rows selects on it, and bid_time_commitments skips body sentences that carry it.
constexpr std::string_view kCommitMarker = "【服务承诺】";

bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// A number of ASCII digits with an optional fraction; full-width digits do not read.
std::optional<double> read_decimal(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // The character check comes before from_chars because that would also accept a sign, an
    // exponent or "inf". A text such as "1.2.3" passes here but is refused below, since parsing
    // stops at the second point and does not reach the end.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.')) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Brings units to one scale so that "24小时" and a day both give 1440. A month counts as 30 days (30
// × 1440 = 43200), and a unit not named here counts as a day.
double unit_minutes(std::string_view unit) {
    if (unit == "分钟") return 1;
    if (unit == "小时") return 60;
    if (unit == "个月") return 43200;
    return 1440;
}

// Folds synonyms into one kind so that a bid saying "答复" can be matched with a tender saying "响应".
// An action not listed falls to "解决". The results are string literals, so callers may keep the
// pointers.
const char* action_kind(std::string_view action) {
    if (action == "到达" || action == "到场" || action == "到达现场") return "到场";
    if (action == "响应" || action == "答复" || action == "回复") return "响应";
    if (action == "完成" || action == "交付") return "完成";
    return "解决";
}

// The first `n` characters after byte offset `from`.
std::string_view chars_after(std::string_view text, std::size_t from, std::size_t n) {
    std::size_t i = from;
    for (std::size_t k = 0; k < n && i < text.size(); ++k) util::utf8_next(text, i);
    return text.substr(from, i - from);
}

std::string strip_ws(std::string_view s) { return ask::strip_whitespace(s); }

// Loops because the marker may be repeated. The result is a view into the argument and must not
// outlive it.
std::string_view strip_leading_markers(std::string_view s) {
    while (s.substr(0, kCommitMarker.size()) == kCommitMarker) s.remove_prefix(kCommitMarker.size());
    return s;
}

// Strips trailing characters while they are one of `set` (each a whole UTF-8 sequence).
template <std::size_t N>
std::string_view strip_trailing(std::string_view s, const std::array<std::string_view, N>& set) {
    // Starts over with the whole set after a removal, so mixed endings such as "；。" go in whatever
    // order they stand.
    for (bool again = true; again && !s.empty();) {
        again = false;
        for (auto t : set)
            if (s.size() >= t.size() && s.substr(s.size() - t.size()) == t) {
                s.remove_suffix(t.size());
                again = true;
                break;
            }
    }
    return s;
}

// Drops tags, then decodes entities. In that order an escaped "&lt;b&gt;" survives as visible text
// instead of being removed as a tag. A "<" without a closing ">" ends the output there.
std::string dedup_html_text(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            std::size_t close = html.find('>', i + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
            continue;
        }
        out += html[i++];
    }
    out = util::replace_all(out, "&nbsp;", " ");
    out = util::replace_all(out, "&amp;", "&");
    out = util::replace_all(out, "&lt;", "<");
    out = util::replace_all(out, "&gt;", ">");
    out = util::replace_all(out, "&quot;", "\"");
    return out;
}

}  // namespace

// ---- sentences ------------------------------------------------------------------------

std::string_view sentence_around(std::string_view text, std::size_t start, std::size_t end) {
    // Offsets past the text are pulled back and an end before the start is raised to it, so the
    // substr calls below cannot go out of range.
    start = std::min(start, text.size());
    end = std::min(std::max(end, start), text.size());
    std::size_t begin = 0;
    std::string_view before = text.substr(0, start);
    // Of the last separators before the match, the one furthest right wins. Its own size is added
    // because separators are one or three bytes long, and the cut must fall on a character
    // boundary.
    for (auto sep : kSentenceEnds) {
        std::size_t at = before.rfind(sep);
        if (at != std::string_view::npos) begin = std::max(begin, at + sep.size());
    }
    std::size_t stop = text.size();
    // Searching from the end of the match, not its start, keeps a match whole even if it contains
    // a separator itself.
    for (auto sep : kSentenceEnds) {
        std::size_t at = text.find(sep, end);
        if (at != std::string_view::npos) stop = std::min(stop, at);
    }
    return util::trim_ws(text.substr(begin, stop - begin));
}

// The limit is in characters, so a UTF-8 sequence is not split. The added "…" is not part of the
// source text; commitment_conflicts takes it off before searching for the excerpt.
std::string clause_excerpt(std::string_view text, std::size_t start, std::size_t end) {
    std::string_view s = sentence_around(text, start, end);
    if (util::utf8_length(s) <= 80) return std::string(s);
    return util::take_chars(s, 80) + "…";
}

// Tells a limit that earns points, as in "2小时内响应得3分", from one that is required. The 15 characters
// after the match may run past the sentence end, while the score pattern looks at the sentence
// alone. Text read with strict off, such as a bid's own words, is not filtered.
bool is_scoring_rule(bool strict, std::string_view text, std::size_t start, std::size_t end) {
    if (!strict) return false;
    std::string_view after = chars_after(text, std::min(end, text.size()), 15);
    if (has(after, "得") && has(after, "分")) return true;
    return pat::score_mention().test(sentence_around(text, start, end));
}

// Returns the action limits first and the warranty periods after them, each group in text order. A
// figure that read_decimal refuses is skipped. For example, number 2, unit "小时" and action "到场"
// give kind "到场" with value 2 × 60 = 120.
std::vector<TimeLimit> find_time_limits(std::string_view text, bool strict) {
    std::vector<TimeLimit> out;
    for (const auto& m : pat::time_limit().find_all(text)) {
        if (is_scoring_rule(strict, text, m.start(), m.end())) continue;
        auto number = read_decimal(m.str(text, 1));
        if (!number) continue;
        double minutes = *number * unit_minutes(m.str(text, 2));
        std::string context = clause_excerpt(text, m.start(), m.end());
        std::vector<const char*> kinds = {action_kind(m.str(text, 3))};
        // One figure can cover two actions; the second limit then shares value, text and context
        // with the first.
        if (m.has(4)) kinds.push_back("解决");
        std::string clause(util::trim_ws(m.str(text, 0)));
        for (const char* kind : kinds) {
            TimeLimit t;
            t.kind = kind;
            // A completion limit says little without the thing to be completed, so one with no
            // task word in its excerpt is dropped. With several task words, the order of
            // kTaskWords decides, not the order in the sentence: "安装" wins over "验收".
            if (t.kind == "完成") {
                for (auto w : kTaskWords)
                    if (has(context, w)) {
                        t.task = std::string(w);
                        break;
                    }
                if (t.task.empty()) continue;
            }
            t.text = clause;
            t.context = context;
            t.value = minutes;
            out.push_back(std::move(t));
        }
    }
    for (const auto& m : pat::warranty_period().find_all(text)) {
        if (is_scoring_rule(strict, text, m.start(), m.end())) continue;
        std::string_view num, unit;
        // The pattern has two alternative forms, each with its own pair of number and unit groups;
        // a match with neither pair complete is passed over.
        if (m.has(1) && m.has(2)) num = m.str(text, 1), unit = m.str(text, 2);
        else if (m.has(3) && m.has(4)) num = m.str(text, 3), unit = m.str(text, 4);
        else continue;
        auto n = read_decimal(num);
        if (!n) continue;
        TimeLimit t;
        t.kind = "维保期";
        // Stored in months, unlike the limits above: "3年" gives 36, and a unit other than "年" is
        // taken as months already. in_months tells readers of the value which scale holds.
        t.value = unit == "年" ? *n * 12 : *n;
        t.in_months = true;
        t.text = std::string(util::trim_ws(m.str(text, 0)));
        t.context = clause_excerpt(text, m.start(), m.end());
        out.push_back(std::move(t));
    }
    return out;
}

namespace {

// A cell that only labels the next one: a short name with no figure and no sentence in it ("质保期", "服务项目").
bool label_cell(std::string_view cell) {
    std::size_t n = util::utf8_length(cell);
    if (n < 2 || n > 12 || cell.find_first_of("0123456789") != std::string_view::npos) return false;
    for (std::string_view p : {"。", "，", "；", ",", ";", "：", ":"})
        if (has(cell, p)) return false;
    return true;
}

}  // namespace

// Reads a line that starts with "|" cell by cell and any other line as it stands, always in strict
// mode. Cells are joined with "；", a sentence end, so that a figure in one cell is not read
// together with words from its neighbour.
std::vector<TimeLimit> table_time_limits(const std::vector<TenderLine>& lines) {
    std::vector<TimeLimit> out;
    for (const auto& line : lines) {
        std::string text;
        // A row read with each label cell before the cell it labels ("质保期：不少于3年"): a term stated in a
        // requirement row ("| 1 | 质保期 | 不少于3年 |") reads as the same words in prose.
        std::string labelled;
        std::string_view lead = util::trim_ws(line.text);
        if (!lead.empty() && lead.front() == '|') {
            std::string_view row = lead;
            while (!row.empty() && row.front() == '|') row.remove_prefix(1);
            while (!row.empty() && row.back() == '|') row.remove_suffix(1);
            std::size_t start = 0;
            bool first = true;
            std::string_view previous;
            while (start <= row.size()) {
                std::size_t bar = row.find('|', start);
                std::string_view cell =
                    util::trim_ws(row.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
                // Scoring cells are dropped one by one, so a requirement in the same row still
                // counts. Blank and rule cells do not become `previous`, which lets a label reach
                // the next filled cell across them.
                if (!cell.empty() && !has(cell, "---") && !pat::score_mention().test(cell)) {
                    if (!first) text += "；";
                    // For "| 1 | 质保期 | 不少于3年 |" the plain text becomes "1；质保期；不少于3年" and the
                    // labelled one "1；质保期：不少于3年"; "1" is too short to be a label, so it keeps the
                    // "；".
                    if (!first) labelled += label_cell(previous) ? "：" : "；";
                    text += cell;
                    labelled += cell;
                    previous = cell;
                    first = false;
                }
                if (bar == std::string_view::npos) break;
                start = bar + 1;
            }
        } else {
            text = line.text;
        }
        auto found = find_time_limits(text, true);
        // The labelled reading is a fallback: it is tried when the plain one found no warranty
        // period, and nothing but warranty periods is taken from it, so other limits are not
        // entered twice.
        if (!labelled.empty() && std::none_of(found.begin(), found.end(), [](const TimeLimit& t) { return t.kind == "维保期"; }))
            for (auto& t : find_time_limits(labelled, true))
                if (t.kind == "维保期") found.push_back(std::move(t));
        // Judged on the joined text, so a mark in a dropped cell has no effect; the answer holds
        // for each limit of the line.
        const bool star = rules::mark_use(text) == rules::MarkUse::Marks;
        for (auto& t : found) {
            // A limit repeated in the same words elsewhere in the tender is kept once, at its
            // first place.
            bool seen = std::any_of(out.begin(), out.end(), [&](const TimeLimit& o) {
                return o.kind == t.kind && o.task == t.task && o.context == t.context;
            });
            t.star = star;
            if (!seen) out.push_back(std::move(t));
        }
    }
    return out;
}

// Closing block tags become line breaks before the remaining tags go; otherwise neighbouring
// paragraphs or cells would run into one sentence and a figure could pick up foreign words. The
// tags are matched literally, in lower case.
std::string bid_plain_text(std::string_view html) {
    std::string s(html);
    for (const char* tag : {"</p>", "</li>", "</h1>", "</h2>", "</h3>", "</td>", "<br>", "<br/>", "<br />"})
        s = util::replace_all(s, tag, "\n");
    return dedup_html_text(s);
}

// Collects the limits the bid states in its own words. A sentence found word for word in the
// tender is a quotation, not a promise, and is left out.
std::vector<TimeLimit> bid_time_commitments(std::string_view html, const std::vector<TenderLine>& lines) {
    std::string corpus;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break is added after the whitespace is stripped, so it stays in the corpus and keeps
        // a key from matching across two tender lines.
        if (i) corpus += '\n';
        corpus += strip_ws(lines[i].text);
    }
    std::string text = bid_plain_text(html);
    static constexpr std::array<std::string_view, 5> kTrail = {"。", "，", "；", ",", ";"};
    std::vector<TimeLimit> out;
    for (auto& t : find_time_limits(text, false)) {
        if (util::trim_ws(t.context).substr(0, kCommitMarker.size()) == kCommitMarker) continue;
        std::string key_full = strip_ws(t.context);
        std::string_view key = strip_trailing(std::string_view(key_full), kTrail);
        // Below 16 characters a sentence is kept even if the tender has it, since a short phrase
        // can occur in both by chance.
        if (util::utf8_length(key) >= 16 && has(corpus, key)) continue;
        out.push_back(std::move(t));
    }
    return out;
}

// Gives the form in which commitments are compared: "【服务承诺】2小时内响应；" becomes "2小时内响应".
std::string normalize_commitment(std::string_view text) {
    static constexpr std::array<std::string_view, 3> kTrail = {";", "。", "；"};
    std::string_view s = util::trim_ws(strip_leading_markers(text));
    return std::string(strip_trailing(s, kTrail));
}

// Two commitments are the same if equal after normalizing, or if the longer one ends with the
// shorter. Words put in front, such as a number or heading, therefore make no difference, while
// words added at the end do.
bool same_commitment(std::string_view a, std::string_view b) {
    std::string na = normalize_commitment(a), nb = normalize_commitment(b);
    if (na == nb) return true;
    std::size_t la = util::utf8_length(na), lb = util::utf8_length(nb);
    const std::string& shorter = lb < la ? nb : na;
    const std::string& longer = lb < la ? na : nb;
    // A short ending fits many different clauses, so fewer than 12 characters must match in full.
    if (util::utf8_length(shorter) < 12) return false;
    return longer.size() >= shorter.size() && longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0;
}

std::string commitment_label(std::string_view text) {
    std::string_view s = strip_leading_markers(text);
    if (util::utf8_length(s) <= 30) return std::string(s);
    return util::take_chars(s, 30) + "…";
}

// ---- checks of a bid ------------------------------------------------------------------

Result<std::vector<std::string>> check_responses(Conn& c, std::int64_t project_id, std::string_view bid_html) {
    // Lists response-related durations in the bid whose figure does not occur in the tender. The
    // tender lines are run together without spaces or line breaks, so a figure split over two
    // lines is still found. With no tender text there is nothing to compare, and the list is
    // empty.
    VORLA_TRY(auto lines, load_tender_lines(c, project_id));
    std::string tender;
    for (const auto& l : lines) {
        std::string_view t = l.text;
        for (std::size_t i = 0; i < t.size();) {
            std::size_t at = i;
            char32_t cp = util::utf8_next(t, i);
            if (cp != U' ' && cp != U'\u3000') tender.append(t.substr(at, i - at));
        }
    }
    std::vector<std::string> out;
    if (tender.empty()) return out;
    std::string text = bid_plain_text(bid_html);
    for (const auto& m : pat::duration().find_all(text)) {
        if (!m.has(1) && !m.has(4)) continue;
        // A number after a multiplication sign is a factor, like the 24 in "7x24小时", which
        // describes service hours and not a deadline. "×" takes two bytes in UTF-8, hence the
        // separate test.
        if (m.start() > 0) {
            std::string_view before = std::string_view(text).substr(0, m.start());
            if (before.back() == 'x' || before.back() == 'X' || before.back() == '*') continue;
            if (before.size() >= 2 && before.substr(before.size() - 2) == "×") continue;
        }
        std::string context = clause_excerpt(text, m.start(), m.end());
        if (std::none_of(kResponseWords.begin(), kResponseWords.end(), [&](auto w) { return has(context, w); }))
            continue;
        std::string_view number = m.str(text, 2), unit = m.str(text, 3);
        std::string figure = std::string(number) + std::string(unit);
        // Lets "3个月" in the bid match "3月" in the tender: "个" is three bytes and is taken off the
        // unit for a second lookup.
        std::string_view bare = unit;
        while (bare.substr(0, 3) == "个") bare.remove_prefix(3);
        if (has(tender, figure) || has(tender, std::string(number) + std::string(bare))) continue;
        std::string item = "「" + std::string(util::trim_ws(m.str(text, 0))) + "」：…" + context + "…";
        // The same figure in the same sentence is reported once.
        if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(std::move(item));
    }
    return out;
}

namespace {

struct CommitRow {
    std::string clause, response;
};

// Keeps rows that begin with the marker and whose result is "none" or "positive"; rows with
// another result are not checked for conflicts. The order by id fixes the order of the messages.
Result<std::vector<CommitRow>> commitment_rows(Conn& c, std::int64_t project_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT tender_clause, bid_response, result FROM deviation WHERE project_id=? ORDER BY id"));
    st.bind(1, project_id);
    std::vector<CommitRow> out;
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_TRY(std::string clause, st.text(0));
        VORLA_TRY(std::string response, st.text(1));
        VORLA_TRY(std::string result, st.text(2));
        if (clause.rfind(kCommitMarker, 0) != 0) continue;
        if (result != "none" && result != "positive") continue;
        out.push_back({std::move(clause), std::move(response)});
    }
    return out;
}

// Joins the documents with a line break, a sentence end, so the last sentence of one does not
// merge with the first of the next.
Result<std::string> bid_bodies(Conn& c, std::int64_t project_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT content FROM bid_document WHERE project_id=? ORDER BY doc_type, id"));
    st.bind(1, project_id);
    std::string out;
    bool first = true;
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_TRY(std::string content, st.text(0));
        if (!first) out += '\n';
        out += content;
        first = false;
    }
    return out;
}

// The task is set for "完成" limits alone and is empty on both sides for other kinds, so there the
// kind decides.
bool same_pair(const TimeLimit& a, const TimeLimit& b) { return a.kind == b.kind && a.task == b.task; }

}  // namespace

// Compares what a commitment row answers with what its clause asks and with what the bid body
// says. A row gets at most one message from the first three tests; once past them it can get one
// for each differing limit.
Result<std::vector<std::string>> commitment_conflicts(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto rows, commitment_rows(c, project_id));
    std::vector<std::string> out;
    // Returns before the bid and tender are loaded, as without rows neither is needed.
    if (rows.empty()) return out;
    VORLA_TRY(std::string html, bid_bodies(c, project_id));
    VORLA_TRY(auto lines, load_tender_lines(c, project_id));
    std::vector<std::string> responses;
    for (const auto& r : rows) responses.push_back(strip_ws(r.response));
    std::vector<TimeLimit> body;
    for (auto& t : bid_time_commitments(html, lines)) {
        // The "…" that clause_excerpt puts on a cut sentence does not occur in the response, so a
        // long quotation would not be recognized with it. The character is three bytes.
        std::string_view ctx = t.context;
        while (ctx.size() >= 3 && ctx.substr(ctx.size() - 3) == "…") ctx.remove_suffix(3);
        std::string key = strip_ws(ctx);
        // A body sentence that repeats a response would agree with it by construction and hide a
        // conflicting sentence elsewhere, so it is not used as evidence. Responses of all the rows
        // are searched.
        bool quoted = std::any_of(responses.begin(), responses.end(), [&](const std::string& r) { return has(r, key); });
        if (!quoted) body.push_back(std::move(t));
    }
    for (const auto& row : rows) {
        std::string label = commitment_label(row.clause);
        if (auto vague = pat::vague_improvement().find(row.response)) {
            out.push_back("「" + label + "」的应答写「" + std::string(vague->str(row.response)) + "」，没写具体增加多少");
            continue;
        }
        // The digit test spares answers that give no figure at all, such as a plain statement of
        // compliance; a missing percentage is reported when the answer does give some number.
        bool ascii_digit = std::any_of(row.response.begin(), row.response.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (ascii_digit && pat::percentage().test(row.clause) && !pat::percentage().test(row.response)) {
            out.push_back("「" + label + "」要求的是比例 / 费率，应答里没写");
            continue;
        }
        auto answered = find_time_limits(row.response, false);
        if (answered.empty()) continue;
        // The clause is read in strict mode, so scoring limits do not count as asked; the response
        // is read without that filter.
        auto asked = find_time_limits(strip_leading_markers(row.clause), true);
        auto matches_asked = [&](const TimeLimit& t) {
            return std::any_of(asked.begin(), asked.end(), [&](const TimeLimit& a) { return same_pair(a, t); });
        };
        // Reported when none of the answered limits is of a kind and task the clause asks for. If
        // at least one fits, the row goes on to the comparison with the body.
        if (!asked.empty() && std::none_of(answered.begin(), answered.end(), matches_asked)) {
            out.push_back("「" + label + "」的应答写的是「" + commitment_label(answered.front().text) +
                          "」，不是这一条要求的内容");
            continue;
        }
        for (const auto& a : answered) {
            // Extra limits in the answer are ignored when the clause names its own; when it names
            // none, each answered limit is compared.
            if (!asked.empty() && !matches_asked(a)) continue;
            std::vector<const TimeLimit*> same;
            for (const auto& b : body)
                if (same_pair(a, b)) same.push_back(&b);
            if (same.empty()) continue;
            // One agreeing place in the body is enough. The values are computed doubles, hence the
            // tolerance: "24小时" against one day compares 1440 with 1440 and passes.
            bool agrees = std::any_of(same.begin(), same.end(), [&](const TimeLimit* b) { return std::fabs(b->value - a.value) <= 1e-9; });
            if (agrees) continue;
            std::string item = "「" + label + "」的应答写「" + a.text + "」，正文写的是「" + same.front()->text + "」";
            if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(std::move(item));
        }
    }
    return out;
}

// ---- relevant lines -------------------------------------------------------------------

std::string comparison_form(std::string_view text) {
    // The title form keeps ASCII; the selection also drops it, so that numbering,
    // units and Latin words never count as shared terms. ASCII bytes never occur
    // inside a multi-byte UTF-8 sequence, so dropping them byte-wise is safe.
    std::string form = coverage::normalize_title(text);
    std::erase_if(form, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    return form;
}

// Leading numbering is cut so that it does not add terms: "第3章 服务方案" leaves "服务方案". Queries left
// without terms are dropped, which scored_candidates relies on when it divides by the set size.
std::vector<std::vector<std::string>> query_term_sets(const std::vector<std::string>& queries) {
    std::vector<std::vector<std::string>> out;
    for (const auto& q : queries) {
        std::string_view s = q;
        std::size_t cut = 0;
        for (std::size_t i = 0; i < s.size();) {
            char32_t cp = util::utf8_next(s, i);
            if (!(util::is_white_space(cp) || (cp >= U'0' && cp <= U'9') || cp == U'第' || cp == U'章')) break;
            // Moves past numbering characters one at a time, so at the break it still points at
            // the start of the first other character.
            cut = i;
        }
        s.remove_prefix(cut);
        auto set = coverage::title_ngrams(comparison_form(s));
        if (!set.empty()) out.push_back(std::move(set));
    }
    return out;
}

// A line's score is the largest share of one query's terms found in it; terms of different queries
// are not added up. With a set of six terms, three found give 0.5 and the line stays; two give
// 0.33 and it goes. Sets must not be empty. Lines beyond the end of `chosen` count as not chosen.
std::vector<std::pair<double, std::size_t>> scored_candidates(const std::vector<TenderLine>& lines,
                                                              const std::vector<std::vector<std::string>>& sets,
                                                              const std::vector<bool>& chosen) {
    std::vector<std::pair<double, std::size_t>> out;
    if (sets.empty()) return out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i < chosen.size() && chosen[i]) continue;
        std::string form = comparison_form(lines[i].text);
        double best = 0;
        for (const auto& set : sets) {
            std::size_t found = 0;
            for (const auto& term : set)
                if (has(form, term)) ++found;
            best = std::max(best, static_cast<double>(found) / static_cast<double>(set.size()));
        }
        if (best >= 0.5) out.emplace_back(best, i);
    }
    return out;
}

// Takes lines with time limits first, then the best matches for the queries, and prints both in
// tender order.
std::string select_relevant_lines(const std::vector<TenderLine>& lines, const std::vector<std::string>& queries,
                                  std::size_t budget) {
    std::vector<bool> chosen(lines.size(), false);
    std::vector<std::size_t> lengths(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) lengths[i] = util::utf8_length(lines[i].text);
    // A line costs no more than the 300 characters printed of it. The list dash, line break and
    // "…" are not counted, so the output can be slightly longer than the sum.
    auto charge = [&](std::size_t i) { return std::min<std::size_t>(lengths[i], 300); };
    std::size_t used = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines with time limits have an allowance of 1000 characters of their own, apart from
        // `budget`. A line that does not fit is skipped and later, shorter ones are still tried;
        // the cheap length test runs before the pattern search.
        if (used + charge(i) > 1000) continue;
        if (find_time_limits(lines[i].text, true).empty()) continue;
        chosen[i] = true;
        used += charge(i);
    }
    auto candidates = scored_candidates(lines, query_term_sets(queries), chosen);
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        // Equal scores go to the earlier line, so the same input gives the same selection.
        if (a.first != b.first) return a.first > b.first;
        return a.second < b.second;
    });
    for (const auto& [score, i] : candidates) {
        // Filling is greedy: with 900 used of 1100, a line of 300 is passed over, but a
        // lower-scored one of 150 still gets in.
        if (used + charge(i) > budget) continue;
        chosen[i] = true;
        used += charge(i);
    }
    std::string out;
    bool first = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!chosen[i]) continue;
        if (!first) out += '\n';
        first = false;
        out += "- ";
        if (lengths[i] > 300) out += util::take_chars(lines[i].text, 300) + "…";
        else out += lines[i].text;
    }
    return out;
}

// Finds the first page holding the quote, by lowest file id and then lowest page. The needle must
// already be in strip_ws form, because just the page text is stripped here. Pages are searched one
// by one, so a quote running over a page break is not found.
std::optional<std::pair<std::int64_t, std::uint32_t>> locate_quote(Conn& c, std::int64_t project_id,
                                                                   std::string_view needle) {
    if (needle.empty()) return std::nullopt;
    auto files = tender::list_files(c, project_id);
    // A failed listing or an unreadable cache is treated like a missing quote: the caller gets no
    // position and no error.
    if (!files.ok()) return std::nullopt;
    std::vector<tender::TenderFile> kept;
    for (auto& f : *files)
        if (f.file_kind == "tender") kept.push_back(std::move(f));
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    for (const auto& f : kept) {
        auto doc = tender::load_text_cache(c, f.id, f.sha256);
        if (!doc.ok() || !*doc) continue;
        auto pages = (*doc)->pages;
        std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.page < b.page; });
        for (const auto& p : pages)
            if (has(strip_ws(p.text), needle)) return std::make_pair(f.id, static_cast<std::uint32_t>(p.page));
    }
    return std::nullopt;
}

}  // namespace telka_desktop_lib::store::clauses

// The scan for clauses that void or disqualify a bid: lines are cleaned of
// running headers and page numbers, joined into clause segments and kept when
// they carry a clause keyword or stand under a list heading.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/text_steps.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::rules {

namespace ts = textsteps;

namespace {

struct Keyword {
    std::string_view word;
    const char* kind;
};

constexpr std::array<Keyword, 34> kKeywords = {{
    {"★", "star"},           {"▲", "star"},
    {"否决投标", "veto"},     {"否决其投标", "veto"},   {"投标无效", "veto"},     {"无效投标", "veto"},
    {"无效标", "veto"},       {"无效响应", "veto"},     {"响应无效", "veto"},     {"响应文件无效", "veto"},
    {"竞标无效", "veto"},     {"按无效处理", "veto"},   {"取消成交资格", "veto"}, {"取消其成交资格", "veto"},
    {"废标", "veto"},         {"作废标处理", "veto"},   {"按废标处理", "veto"},   {"拒绝其投标", "veto"},
    {"不予受理", "veto"},     {"不予接受", "veto"},     {"取消投标资格", "veto"}, {"取消其投标资格", "veto"},
    {"取消中标资格", "veto"}, {"一票否决", "veto"},     {"投标将被否决", "veto"},
    {"实质性响应", "substantive"}, {"实质性要求", "substantive"}, {"实质上响应", "substantive"},
    {"不得偏离", "substantive"},   {"不允许偏离", "substantive"}, {"必须满足", "substantive"},
    {"视为放弃", "waiver"},   {"视同放弃", "waiver"},   {"视为自动放弃", "waiver"},
}};

constexpr std::array<std::string_view, 6> kListWords = {"下列", "以下", "情形之一", "之一的", "任一情形", "任何一种"};

struct Line {
    std::uint32_t page;
    std::string_view text;
    bool first_of_page;
    bool full = false;  // a PDF line that reaches the right margin: the sentence wraps on
};

struct Segment {
    std::size_t line;
    std::string text;
    std::string quote;  // the segment as it stands on its first page (line breaks kept)
};

// Display width: two for a wide character, one for the rest.
std::size_t display_width(std::string_view s) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = util::utf8_next(s, i);
        w += c >= 0x1100 ? 2 : 1;
    }
    return w;
}

bool is_table_row(std::string_view line) { return ltrim_ws(line).starts_with("|"); }

// True when the text has fewer than n characters; stops counting at n.
bool fewer_chars_than(std::string_view s, std::size_t n) {
    std::size_t count = 0;
    for (unsigned char b : s)
        if ((b & 0xC0) != 0x80 && ++count >= n) return false;
    return true;
}

// The byte length of a clause end ("。", "！", "？", "；", ";") at i, or 0.
std::size_t clause_end_at(std::string_view s, std::size_t i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == ';') return 1;
    if (i + 2 >= s.size()) return 0;
    unsigned char b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
    if (b == 0xE3 && b1 == 0x80 && b2 == 0x82) return 3;                                 // 。
    if (b == 0xEF && b1 == 0xBC && (b2 == 0x81 || b2 == 0x9F || b2 == 0x9B)) return 3;  // ！？；
    return 0;
}

std::vector<Line> build_lines(const extract::ExtractedDoc& doc) {
    std::string kind = util::lower_ascii(doc.kind);
    bool paged = kind == "pdf" || kind == "ofd";
    std::unordered_set<std::string> headers;
    if (paged) {
        std::unordered_map<std::string, int> count;
        for (const auto& p : doc.pages) {
            auto lines = collect_split(p.text);
            std::set<std::string> here;
            for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
                std::string t = util::trim_ws_copy(lines[i]);
                if (!t.empty() && !std::string_view(t).starts_with("|")) here.insert(t);
            }
            for (const auto& t : here) ++count[t];
        }
        for (const auto& [t, n] : count)
            if (n > 2) headers.insert(t);
    }
    const auto& page_number = patterns::rules::page_number_line();
    std::vector<Line> out;
    out.reserve(doc.char_count / 16 + doc.pages.size());
    static const std::string_view kBlank;
    for (const auto& p : doc.pages) {
        auto lines = collect_split(p.text);
        std::size_t page_start = out.size(), widest = 0;
        bool first = true;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (paged) {
                std::string_view t = util::trim_ws(lines[i]);
                if (i < 2 && headers.count(std::string(t))) continue;
                if (i + 2 >= lines.size() && page_number.test(t)) continue;
            }
            out.push_back({p.page, lines[i], first});
            first = false;
            if (paged && !ltrim_ws(lines[i]).starts_with("|")) widest = std::max(widest, display_width(util::trim_ws(lines[i])));
        }
        // A line within a tenth of the page's widest (and of 20 wide characters at
        // least) was broken by the layout, not by the writer.
        if (paged)
            for (std::size_t k = page_start; k < out.size(); ++k) {
                std::size_t w = display_width(util::trim_ws(out[k].text));
                out[k].full = w >= 40 && w * 10 >= widest * 9 && !ltrim_ws(out[k].text).starts_with("|");
            }
        if (!paged) out.push_back({p.page, kBlank, false});
    }
    return out;
}

// Does the next line open a new item, so that a long buffer must end here?
bool opens_item(std::string_view next) {
    std::string_view t = util::trim_ws(next);
    if (patterns::rules::sub_item().test(t)) return true;
    for (std::string_view m : {"◆", "●", "★", "▲", "注"})
        if (std::string_view(t).starts_with(m)) return true;
    if (std::string_view(t).starts_with("第")) {
        std::u32string u = ts::to_u32(t.substr(3));
        for (std::size_t i = 0; i < u.size() && i < 5; ++i)
            if (u[i] == U'条' || u[i] == U'章' || u[i] == U'节') return true;
    }
    return false;
}

struct Segments {
    std::vector<Segment> list;
    std::map<std::size_t, std::string> labels;  // table-row segment -> row label
    std::map<std::size_t, std::vector<std::string>> cells;  // table-row segment -> its cells as written
};

Segments build_segments(const std::vector<Line>& lines) {
    Segments s;
    std::string buf, raw;
    std::size_t buf_line = 0, raw_line = 0;
    bool buf_has_text = false, raw_open = true;
    auto clear = [&]() {
        buf.clear();
        raw.clear();
        buf_has_text = false;
        raw_open = true;
    };
    auto flush = [&]() {
        std::string t = util::trim_ws_copy(buf);
        if (!t.empty()) s.list.push_back({buf_line, std::move(t), util::trim_ws_copy(raw)});
        clear();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i].text;
        if (is_table_row(line)) {
            flush();
            std::string_view row = util::trim_ws(line);
            if (std::string_view(row).starts_with("|")) row.remove_prefix(1);
            if (std::string_view(row).ends_with("|")) row.remove_suffix(1);
            std::vector<std::string> raw;
            std::size_t start = 0;
            while (true) {
                std::size_t bar = row.find('|', start);
                raw.push_back(util::trim_ws_copy(row.substr(start, bar == std::string_view::npos ? row.size() - start : bar - start)));
                if (bar == std::string_view::npos) break;
                start = bar + 1;
            }
            std::vector<std::string> kept;
            for (const auto& c : raw) {
                if (c.empty() || c.find_first_not_of(" -:") == std::string::npos) continue;
                kept.push_back(c);
            }
            if (kept.empty()) continue;
            std::string text;
            for (std::size_t k = 0; k < kept.size(); ++k) text += (k ? " " : "") + kept[k];
            bool leading_empty = raw.size() > 1;
            for (std::size_t k = 0; k + 1 < raw.size(); ++k)
                if (!raw[k].empty()) leading_empty = false;
            if (lines[i].first_of_page && i > 0 && is_table_row(lines[i - 1].text) && leading_empty && !s.list.empty() &&
                s.list.back().line == i - 1) {
                s.list.back().text += text;
                continue;
            }
            std::string label;
            for (std::size_t k = 0; k + 1 < kept.size(); ++k) label += (k ? " " : "") + kept[k];
            s.labels[s.list.size()] = std::move(label);
            s.cells[s.list.size()] = kept;
            s.list.push_back({i, std::move(text), {}});
            continue;
        }
        std::size_t from = 0;
        auto take = [&](std::size_t end) {
            std::string_view piece = line.substr(from, end - from);
            if (!buf_has_text && !util::trim_ws(piece).empty()) {
                buf_has_text = true;
                buf_line = i;
            }
            buf.append(piece);
            // The quote keeps the line breaks and stops at the page's end.
            if (raw_open && !raw.empty() && raw_line != i) {
                if (lines[raw_line].page != lines[i].page) raw_open = false;
                else raw += '\n';
            }
            if (raw_open) {
                raw.append(piece);
                raw_line = i;
            }
            from = end;
        };
        for (std::size_t k = 0; k < line.size();) {
            std::size_t n = clause_end_at(line, k);
            if (n == 0) {
                ++k;
                continue;
            }
            take(k + n);
            flush();
            k += n;
        }
        if (from < line.size()) take(line.size());
        std::string_view t = util::trim_ws(buf);
        if (t.empty()) {
            clear();
            continue;
        }
        bool last = i + 1 >= lines.size();
        bool next_blank = last || util::is_blank(lines[i + 1].text);
        bool colon = std::string_view(t).ends_with(":") || std::string_view(t).ends_with("：");
        // A short tail after a sentence end ("…。出现下列情形之一的，评审委员") runs on
        // when the layout broke its line; a short line of its own is a heading.
        if (colon || next_blank || opens_item(lines[i + 1].text)) flush();
        else if (!lines[i].full && fewer_chars_than(t, 20)) flush();
    }
    flush();
    return s;
}

// The longest run of table-of-contents leader units.
bool has_leader_run(std::string_view t) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < t.size();) {
        unsigned char b = static_cast<unsigned char>(t[i]);
        if (b < 0x80 && b != '.') {  // ASCII other than a dot ends a run
            run = 0;
            ++i;
            continue;
        }
        if (b >= 0xE3 && b <= 0xEE) {  // CJK and the like: never a leader
            run = 0;
            i += 3;
            continue;
        }
        char32_t c = util::utf8_next(t, i);
        if (c == U'.' || c == U'·' || c == U'•' || c == U'‧' || c == U'．') run += 1;
        else if (c == U'…') run += 2;
        else run = 0;
        if (run > 3) return true;
    }
    return false;
}

bool star_without_text(std::string_view t) {
    if (!ts::contains(t, "★") && !ts::contains(t, "▲")) return false;
    std::size_t other = 0;
    for (std::size_t i = 0; i < t.size();) {
        char32_t c = util::utf8_next(t, i);
        if (c == U' ' || util::is_white_space(c) || c == U'★' || c == U'▲') continue;
        ++other;
    }
    return other < 6;
}

// Words right before a keyword that deny it ("但不做废标处理", "不视为放弃").
bool negated_at(std::string_view t, std::size_t i) {
    std::string_view before = t.substr(0, i);
    for (std::string_view n : {"不做", "不作", "不作为", "不视为", "不视作", "不按", "不构成", "不属于", "不以", "不会", "不得作为",
                               "不能作为", "不应", "不"})
        if (before.ends_with(n)) return true;
    return false;
}

// Invalidity of a score sheet or of one score item is no veto of the bid.
bool sheet_invalidity(std::string_view compact) {
    for (std::string_view w : {"打分表无效", "评分表无效", "评分无效", "得分无效", "该项无效", "评审表无效"})
        if (ts::contains(compact, w)) return true;
    return false;
}

// The text without white space: keywords are matched across the blanks a PDF
// puts between letter-spaced characters ("投 标 无 效").
std::string without_white_space(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        std::size_t at = i;
        if (!util::is_white_space(util::utf8_next(t, i))) out.append(t.substr(at, i - at));
    }
    return out;
}

// The first keyword of the table the text contains, found in one pass: at
// each character only the keywords starting with that character are tried.
// An occurrence that is denied right before it does not count.
const Keyword* find_keyword(std::string_view t) {
    static const std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_first = [] {
        std::unordered_map<std::uint32_t, std::vector<std::size_t>> m;
        for (std::size_t k = 0; k < kKeywords.size(); ++k) {
            std::string_view w = kKeywords[k].word;
            std::uint32_t key = (std::uint32_t(std::uint8_t(w[0])) << 16) | (std::uint32_t(std::uint8_t(w[1])) << 8) |
                                std::uint8_t(w[2]);
            m[key].push_back(k);
        }
        return m;
    }();
    std::size_t best = kKeywords.size();
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(t[i]);
        if (b < 0xE2) continue;
        std::uint32_t key = (std::uint32_t(b) << 16) | (std::uint32_t(std::uint8_t(t[i + 1])) << 8) | std::uint8_t(t[i + 2]);
        auto it = by_first.find(key);
        if (it == by_first.end()) continue;
        for (std::size_t k : it->second)
            if (k < best && t.compare(i, kKeywords[k].word.size(), kKeywords[k].word) == 0 && !negated_at(t, i)) best = k;
        if (best == 0) break;
    }
    return best < kKeywords.size() ? &kKeywords[best] : nullptr;
}

// A window of at most 240 characters of the text around the keyword's first
// occurrence, cut from the text as it is (no marks added), so the quote can be
// found word for word on its page.
std::string quote_window(std::string_view text, std::string_view keyword) {
    std::u32string u = ts::to_u32(text);
    if (u.size() <= 240) return std::string(text);
    std::size_t at = keyword.empty() ? std::string_view::npos : text.find(keyword);
    if (at == std::string_view::npos) return ts::from_u32(std::u32string_view(u).substr(0, 240));
    std::size_t k = ts::chars(text.substr(0, at)) + ts::chars(keyword) + 40;
    std::size_t end = std::min(k, u.size());
    std::size_t start = end > 240 ? end - 240 : 0;
    return ts::from_u32(std::u32string_view(u).substr(start, std::min<std::size_t>(240, u.size() - start)));
}

// The quote of a clause: the source holding the keyword (a row's cell or the
// text on the page), else the last one.
std::string quote_from(const std::vector<std::string>& sources, std::string_view keyword) {
    if (sources.empty()) return {};
    for (const auto& src : sources)
        if (ts::contains(without_white_space(src), keyword)) return quote_window(src, keyword);
    return quote_window(sources.back(), keyword);
}

struct Context {
    std::string head;
    const Keyword* keyword;
    std::size_t count = 0;
};

}  // namespace

std::vector<InvalidClause> scan_invalid_clauses(const extract::ExtractedDoc& doc) {
    std::vector<Line> lines = build_lines(doc);
    Segments segs = build_segments(lines);

    // Long table rows become their sentences; the line index stands in for the page.
    // Each item keeps the places its quote may come from: the text as it stands on
    // the page, or the row's cells (never the row label put before a piece).
    struct Item {
        std::uint32_t line;
        std::string text;
        std::vector<std::string> sources;
    };
    std::vector<Item> items;
    items.reserve(segs.list.size());
    for (std::size_t k = 0; k < segs.list.size(); ++k) {
        auto& seg = segs.list[k];
        auto label = segs.labels.find(k);
        auto cells = segs.cells.find(k);
        if (label != segs.labels.end() && !fewer_chars_than(seg.text, 241)) {
            std::string prefix = label->second + "：";
            auto pieces = split_long_clauses({{static_cast<std::uint32_t>(seg.line), std::move(seg.text)}},
                                             {{0, label->second}});
            for (auto& p : pieces) {
                std::string_view piece = p.second;
                if (!label->second.empty() && piece.starts_with(prefix)) piece.remove_prefix(prefix.size());
                items.push_back({p.first, std::move(p.second), {std::string(piece)}});
            }
            continue;
        }
        std::vector<std::string> sources;
        if (cells != segs.cells.end()) sources = cells->second;
        else sources.push_back(std::move(seg.quote));
        items.push_back({static_cast<std::uint32_t>(seg.line), std::move(seg.text), std::move(sources)});
    }

    const auto& toc = patterns::rules::toc_page_number();
    const auto& sub_item = patterns::rules::sub_item();
    std::optional<Context> ctx;
    std::vector<InvalidClause> out;
    std::unordered_set<std::string> seen;
    for (const auto& item : items) {
        const std::uint32_t line_idx = item.line;
        std::string_view t = util::trim_ws(item.text);
        if (fewer_chars_than(t, 8) || toc.test(t) || has_leader_run(t) || star_without_text(t)) continue;
        std::string compact = without_white_space(t);
        const Keyword* kw = find_keyword(compact);
        if ((!kw || std::string_view(kw->kind) == "veto") && sheet_invalidity(compact)) {
            // No clause; an item of a list still counts as one, and the list goes on.
            if (ctx && sub_item.test(t) && ++ctx->count < 20) continue;
            ctx.reset();
            continue;
        }
        bool numbered = sub_item.test(t);
        bool under = ctx && numbered && ctx->count < 20;
        std::string clause_text;
        const Keyword* used = kw;
        if (kw) {
            clause_text = under ? ctx->head + "：" + std::string(t) : std::string(t);
        } else if (under) {
            used = ctx->keyword;
            clause_text = ctx->head + "：" + std::string(t);
        } else {
            ctx.reset();
            continue;
        }
        InvalidClause c;
        c.mark_kind = used->kind;
        c.mark = std::string(used->word);
        c.text = clause_excerpt(clause_text, used->word);
        c.quote = quote_from(item.sources, used->word);
        c.page = line_idx < lines.size() ? lines[line_idx].page : 0;
        if (out.size() < 200 && seen.insert(compact_key(c.text)).second) out.push_back(std::move(c));

        bool list_word = false;
        for (auto w : kListWords)
            if (ts::contains(t, w)) list_word = true;
        bool new_head = false;
        if (list_word) {
            std::size_t colon = t.find("：");
            if (colon == std::string_view::npos) colon = t.find(':');
            if (colon != std::string_view::npos) {
                std::string before = util::trim_ws_copy(t.substr(0, colon));
                bool row_ok = !(line_idx < lines.size() && is_table_row(lines[line_idx].text)) || std::string_view(t).ends_with(":") ||
                              std::string_view(t).ends_with("：");
                if (!before.empty() && row_ok) {
                    ctx = Context{truncate_chars(before, 80), used, 0};
                    new_head = true;
                }
            }
        }
        if (!new_head) {
            if (numbered && ctx) {
                if (++ctx->count >= 20) ctx.reset();
            } else {
                ctx.reset();
            }
        }
        if (out.size() >= 200) break;
    }
    return out;
}

}  // namespace telka_desktop_lib::store::rules

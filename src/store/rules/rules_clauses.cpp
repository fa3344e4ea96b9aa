// The scan for clauses that void or disqualify a bid: lines are cleaned of
// running headers and page numbers, joined into clause segments and kept when
// they carry a clause keyword or stand under a list heading.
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

constexpr std::array<Keyword, 33> kKeywords = {{
    {"★", "star"},           {"▲", "star"},
    {"否决投标", "veto"},     {"否决其投标", "veto"},   {"投标无效", "veto"},     {"无效投标", "veto"},
    {"无效标", "veto"},       {"无效响应", "veto"},     {"响应无效", "veto"},     {"响应文件无效", "veto"},
    {"竞标无效", "veto"},     {"按无效处理", "veto"},   {"取消成交资格", "veto"}, {"取消其成交资格", "veto"},
    {"废标", "veto"},         {"作废标处理", "veto"},   {"按废标处理", "veto"},   {"拒绝其投标", "veto"},
    {"不予受理", "veto"},     {"不予接受", "veto"},     {"取消投标资格", "veto"}, {"取消其投标资格", "veto"},
    {"取消中标资格", "veto"}, {"一票否决", "veto"},
    {"实质性响应", "substantive"}, {"实质性要求", "substantive"}, {"实质上响应", "substantive"},
    {"不得偏离", "substantive"},   {"不允许偏离", "substantive"}, {"必须满足", "substantive"},
    {"视为放弃", "waiver"},   {"视同放弃", "waiver"},   {"视为自动放弃", "waiver"},
}};

constexpr std::array<std::string_view, 6> kListWords = {"下列", "以下", "情形之一", "之一的", "任一情形", "任何一种"};

struct Line {
    std::uint32_t page;
    std::string_view text;
    bool first_of_page;
};

struct Segment {
    std::size_t line;
    std::string text;
};

std::string_view ltrim(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        if (!util::is_white_space(util::utf8_next(s, j))) break;
        i = j;
    }
    return s.substr(i);
}

bool is_table_row(std::string_view line) { return ltrim(line).starts_with("|"); }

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
        bool first = true;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (paged) {
                std::string_view t = util::trim_ws(lines[i]);
                if (i < 2 && headers.count(std::string(t))) continue;
                if (i + 2 >= lines.size() && page_number.test(t)) continue;
            }
            out.push_back({p.page, lines[i], first});
            first = false;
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
};

Segments build_segments(const std::vector<Line>& lines) {
    Segments s;
    std::string buf;
    std::size_t buf_line = 0;
    bool buf_has_text = false;
    auto flush = [&]() {
        std::string t = util::trim_ws_copy(buf);
        if (!t.empty()) s.list.push_back({buf_line, std::move(t)});
        buf.clear();
        buf_has_text = false;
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
            s.list.push_back({i, std::move(text)});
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
            buf.clear();
            buf_has_text = false;
            continue;
        }
        bool last = i + 1 >= lines.size();
        bool next_blank = last || util::is_blank(lines[i + 1].text);
        if (std::string_view(t).ends_with(":") || std::string_view(t).ends_with("：") || fewer_chars_than(t, 20) || next_blank) {
            flush();
        } else if (opens_item(lines[i + 1].text)) {
            flush();
        }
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

// The first keyword of the table the text contains, found in one pass: at
// each character only the keywords starting with that character are tried.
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
            if (k < best && t.compare(i, kKeywords[k].word.size(), kKeywords[k].word) == 0) best = k;
        if (best == 0) break;
    }
    return best < kKeywords.size() ? &kKeywords[best] : nullptr;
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
    std::vector<std::pair<std::uint32_t, std::string>> items;
    items.reserve(segs.list.size());
    for (std::size_t k = 0; k < segs.list.size(); ++k) {
        auto& seg = segs.list[k];
        auto label = segs.labels.find(k);
        if (label != segs.labels.end() && !fewer_chars_than(seg.text, 241)) {
            auto pieces = split_long_clauses({{static_cast<std::uint32_t>(seg.line), std::move(seg.text)}},
                                             {{0, label->second}});
            for (auto& p : pieces) items.push_back(std::move(p));
            continue;
        }
        items.emplace_back(static_cast<std::uint32_t>(seg.line), std::move(seg.text));
    }

    const auto& toc = patterns::rules::toc_page_number();
    const auto& sub_item = patterns::rules::sub_item();
    std::optional<Context> ctx;
    std::vector<InvalidClause> out;
    std::unordered_set<std::string> seen;
    for (const auto& [line_idx, text] : items) {
        std::string_view t = util::trim_ws(text);
        if (fewer_chars_than(t, 8) || toc.test(t) || has_leader_run(t) || star_without_text(t)) continue;
        const Keyword* kw = find_keyword(t);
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
        c.quote = clause_excerpt(t, used->word);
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

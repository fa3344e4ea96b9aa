// Heading levels from paragraph styles and list numbers from numbering
// definitions: Word stores neither "第一章" nor "1.1" in the text, so they are
// rebuilt here from word/styles.xml and word/numbering.xml.
#include <cstdint>

#include "store/reading/docx.hpp"
#include "store/reading/xml_events.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::extract {

namespace {

// Unsigned decimal with an optional leading '+', at most `max`.
std::optional<uint64_t> parse_unsigned(std::string_view s, uint64_t max) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Tested after each digit, so v is at most max when the next one is added; with the limits
        // used here, up to 0xFFFFFFFF, the product cannot overflow however long the input is.
        if (v > max) return std::nullopt;
    }
    return v;
}

std::optional<int32_t> parse_i32(std::string_view s) {
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    // The sign is split off and the magnitude parsed alone, which lets -2147483648 through
    // although +2147483648 is refused. The negation is done in 64 bits because that magnitude does
    // not fit int32_t.
    auto v = parse_unsigned(s, neg ? 2147483648ULL : 2147483647ULL);
    if (!v) return std::nullopt;
    return neg ? static_cast<int32_t>(-static_cast<int64_t>(*v)) : static_cast<int32_t>(*v);
}

// The whole string must be the number, so "1char", left of a style named "Heading 1 Char", gives
// no level.
std::optional<int> level_1_to_9(std::string_view s) {
    auto v = parse_unsigned(s, 255);
    if (!v || *v < 1 || *v > 9) return std::nullopt;
    return static_cast<int>(*v);
}

// From 11 to 19 the leading 一 is left out, as in 十一 for 11. The empty digits[0] makes 20 come out
// as 二十 with nothing after it. Outside 1 to 99 the number stays in decimal digits.
std::string chinese_counting(int n) {
    static const char* digits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n >= 1 && n <= 9) return digits[n];
    if (n == 10) return "十";
    if (n >= 11 && n <= 19) return std::string("十") + digits[n - 10];
    if (n >= 20 && n <= 99) return std::string(digits[n / 10]) + "十" + digits[n % 10];
    return std::to_string(n);
}

}  // namespace

// Compares with white space removed and ASCII case ignored: "Heading 1" becomes "heading1" and
// gives 1. Full-width digits are folded to ASCII only after 标题. A bare number also counts, because
// a style id may be just "3".
std::optional<int> heading_level(std::string_view text) {
    std::string compact;
    size_t i = 0;
    while (i < text.size()) {
        size_t from = i;
        char32_t cp = util::utf8_next(text, i);
        if (!util::is_white_space(cp)) compact.append(text.substr(from, i - from));
    }
    std::string lower = util::lower_ascii(compact);
    if (lower.rfind("heading", 0) == 0) return level_1_to_9(std::string_view(lower).substr(7));
    static const std::string kBiaoti = "标题";
    if (compact.rfind(kBiaoti, 0) == 0) {
        std::string rest;
        std::string_view r = std::string_view(compact).substr(kBiaoti.size());
        size_t k = 0;
        while (k < r.size()) {
            size_t from = k;
            char32_t cp = util::utf8_next(r, k);
            if (cp >= U'０' && cp <= U'９') rest.push_back(static_cast<char>('0' + (cp - U'０')));
            else rest.append(r.substr(from, k - from));
        }
        return level_1_to_9(rest);
    }
    return level_1_to_9(compact);
}

// The subtractive pairs stand in the table as values of their own, so taking the largest that fits
// is enough: 1994 gives M, CM, XC, IV. Outside 1 to 3999 decimal digits are returned.
std::string roman_numeral(int n) {
    if (n < 1 || n > 3999) return std::to_string(n);
    static const std::pair<int, const char*> table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
                                                        {100, "C"},  {90, "XC"},  {50, "L"},  {40, "XL"},
                                                        {10, "X"},   {9, "IX"},   {5, "V"},   {4, "IV"},
                                                        {1, "I"}};
    std::string out;
    for (const auto& [v, s] : table) {
        while (n >= v) {
            out += s;
            n -= v;
        }
    }
    return out;
}

std::string letter_number(int n, bool upper) {
    if (n < 1) return std::to_string(n);
    std::string out;
    while (n > 0) {
        // The letters have no zero, so n is lowered before each division: 26 becomes 25 and gives
        // Z, while 27 becomes 26, giving A with 1 left over, which gives the second A.
        --n;
        out.insert(out.begin(), static_cast<char>((upper ? 'A' : 'a') + n % 26));
        n /= 26;
    }
    return out;
}

// Formats not listed, an empty one included, and circled numbers outside 1 to 20 end in plain
// decimal digits.
std::string format_number(int n, std::string_view f) {
    if (f == "decimalZero") {
        std::string s = std::to_string(n);
        if (s.size() < 2) s.insert(s.begin(), '0');
        return s;
    }
    if (f == "upperRoman") return roman_numeral(n);
    if (f == "lowerRoman") return util::lower_ascii(roman_numeral(n));
    if (f == "upperLetter") return letter_number(n, true);
    if (f == "lowerLetter") return letter_number(n, false);
    if (f == "chineseCounting" || f == "chineseCountingThousand" || f == "ideographDigital" ||
        f == "japaneseCounting") {
        return chinese_counting(n);
    }
    if (f == "decimalEnclosedCircle" || f == "decimalEnclosedCircleChinese") {
        if (n >= 1 && n <= 20) {
            std::string s;
            util::utf8_append(s, static_cast<char32_t>(0x2460 + n - 1));
            return s;
        }
    }
    return std::to_string(n);
}

// Gathers a style's values until its end tag and only then picks the level, from the outline level
// first, then the name, then the id. Malformed XML keeps what was found so far.
std::unordered_map<std::string, int> parse_styles(std::string_view styles_xml) {
    std::unordered_map<std::string, int> table;
    struct Current {
        std::string id;
        bool paragraph = true;
        std::string name;
        std::optional<uint64_t> outline;
    };
    std::optional<Current> cur;
    xml::EventReader r(styles_xml);
    for (;;) {
        auto ev = r.next();
        if (ev == xml::EventKind::Done || ev == xml::EventKind::Malformed) break;
        if (ev == xml::EventKind::Text) continue;
        std::string_view n = r.local_name();
        if (ev == xml::EventKind::Start) {
            if (n == "style") {
                Current c;
                c.id = r.attr("styleId");
                std::string type = r.attr("type");
                c.paragraph = type.empty() || type == "paragraph";
                cur = std::move(c);
            } else if (cur && n == "name") {
                cur->name = r.attr("val");
            } else if (cur && n == "outlineLvl") {
                cur->outline = parse_unsigned(r.attr("val"), 255);
            }
        } else if (n == "style") {
            if (cur && !cur->id.empty() && cur->paragraph) {
                std::optional<int> level;
                // Outline levels count from 0, so 0 is heading level 1. The value 9 means body
                // text and leaves the choice to the name and id.
                if (cur->outline && *cur->outline < 9) level = static_cast<int>(*cur->outline) + 1;
                if (!level && !cur->name.empty()) level = heading_level(cur->name);
                if (!level) level = heading_level(cur->id);
                if (level) table[cur->id] = *level;
            }
            cur.reset();
        }
    }
    return table;
}

// Reads two tables: abstract definitions with their levels, and the num entries that point at
// them. abstract_id and num_id hold the enclosing element and are cleared at its end tag, which
// ties nested elements to the right parent.
Numbering parse_numbering(std::string_view numbering_xml) {
    Numbering defs;
    std::string abstract_id, num_id;
    std::optional<std::pair<uint32_t, NumLevel>> pending;
    xml::EventReader r(numbering_xml);
    for (;;) {
        auto ev = r.next();
        if (ev == xml::EventKind::Done || ev == xml::EventKind::Malformed) break;
        if (ev == xml::EventKind::Text) continue;
        std::string_view n = r.local_name();
        if (ev == xml::EventKind::Start) {
            if (n == "abstractNum") {
                abstract_id = r.attr("abstractNumId");
            } else if (n == "lvl") {
                auto il = parse_unsigned(r.attr("ilvl"), 0xFFFFFFFFULL);
                pending = std::make_pair(static_cast<uint32_t>(il.value_or(0)), NumLevel{});
            } else if (n == "start") {
                if (pending) {
                    if (auto v = parse_i32(r.attr("val"))) pending->second.start = *v;
                }
            } else if (n == "numFmt") {
                if (pending) pending->second.num_fmt = r.attr("val");
            } else if (n == "lvlText") {
                if (pending) pending->second.lvl_text = r.attr("val");
            } else if (n == "num") {
                num_id = r.attr("numId");
            } else if (n == "abstractNumId") {
                std::string v = r.attr("val");
                if (!num_id.empty() && !v.empty()) defs.num_to_abstract[num_id] = v;
            }
        } else {
            if (n == "abstractNum") {
                abstract_id.clear();
            } else if (n == "lvl") {
                // A lvl found inside num instead of abstractNum meets an empty abstract_id and is
                // not stored.
                if (pending && !abstract_id.empty()) defs.abstracts[abstract_id][pending->first] = pending->second;
                pending.reset();
            } else if (n == "num") {
                num_id.clear();
            }
        }
    }
    return defs;
}

// Looks up num, abstract definition and level in turn, and a missing link means no prefix. Bullets
// and the none format return before the counters are touched, so they neither advance nor restart
// any numbering.
std::optional<std::string> ListCounters::prefix(const std::string& num_id, uint32_t ilvl) {
    if (num_id.empty()) return std::nullopt;
    auto a = defs_->num_to_abstract.find(num_id);
    if (a == defs_->num_to_abstract.end()) return std::nullopt;
    auto def = defs_->abstracts.find(a->second);
    if (def == defs_->abstracts.end() || def->second.empty()) return std::nullopt;
    const auto& levels = def->second;
    auto lv = levels.find(ilvl);
    if (lv == levels.end()) return std::nullopt;
    const NumLevel& level = lv->second;
    if (level.num_fmt == "none") return std::nullopt;
    if (level.num_fmt == "bullet") return std::string("-");

    const std::string& abs = a->second;
    // Keyed by the abstract definition and not by num_id, so different nums over one definition
    // continue a single count.
    auto key = std::make_pair(abs, ilvl);
    auto c = counters_.find(key);
    if (c != counters_.end()) {
        c->second = c->second == INT32_MAX ? INT32_MAX : c->second + 1;
    } else {
        counters_[key] = level.start;
    }
    if (ilvl < UINT32_MAX) {
        // Deeper levels restart after this one: 1, 1.1, 1.2, 2 is followed by 2.1. The map is
        // ordered by definition and level, so the keys to erase lie side by side. The guard above
        // keeps ilvl + 1 from wrapping to 0, which would erase the counters of every level.
        for (auto it = counters_.lower_bound(std::make_pair(abs, ilvl + 1));
             it != counters_.end() && it->first.first == abs;) {
            it = counters_.erase(it);
        }
    }

    std::string out;
    const std::string& t = level.lvl_text;
    for (size_t i = 0; i < t.size(); ++i) {
        // A percent sign and digit stand for the number of level digit - 1, in that level's own
        // format: with counters 2 and 3, "%1.%2" gives "2.3". A level not counted yet shows its
        // start value.
        if (t[i] == '%' && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9') {
            int d = t[i + 1] - '0';
            ++i;
            int32_t number = 1;
            std::string fmt = "decimal";
            if (d >= 1) {
                auto k = static_cast<uint32_t>(d - 1);
                auto kc = counters_.find(std::make_pair(abs, k));
                auto kl = levels.find(k);
                if (kc != counters_.end()) number = kc->second;
                else if (kl != levels.end()) number = kl->second.start;
                if (kl != levels.end()) fmt = kl->second.num_fmt;
            }
            out += format_number(number, fmt);
        } else {
            out.push_back(t[i]);
        }
    }
    std::string trimmed(util::trim_ws(out));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace telka_desktop_lib::store::extract

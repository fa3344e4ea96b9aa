/*
 * Turns recognised text boxes into the fields of a certificate or a business licence. Boxes are
 * first grouped into rows of positioned characters, then label_values finds known labels in those
 * rows and reads the text beside, above or below them. cert_fields and license_fields pick from
 * that map and refine the values with date parsing, suffix cutting and the credit code check. Some
 * fields bypass the map and search the raw box texts instead. A field that cannot be read stays
 * empty.
 */
#include "store/localocr/fields.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include <spdlog/spdlog.h>

#include "util/han.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::localocr::fields {

namespace {

std::u32string to_u32(std::string_view s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) out.push_back(util::utf8_next(s, i));
    return out;
}

std::string to_utf8(const std::u32string& s, size_t from = 0, size_t to = std::u32string::npos) {
    std::string out;
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i) util::utf8_append(out, s[i]);
    return out;
}

// The position gives the value: 〇 and 零 sit at 0 and 1 and both mean 0, and from there on the
// value is the position minus 1, so 九 at position 10 is 9.
const std::u32string kNumerals = U"〇零一二三四五六七八九";

std::optional<int> numeral_value(char32_t c) {
    auto p = kNumerals.find(c);
    if (p == std::u32string::npos) return std::nullopt;
    return p <= 1 ? 0 : static_cast<int>(p) - 1;
}

// Single numerals become digits one by one, while 十 combines with its neighbours. For
// "二〇二三年十二月三十一日" the year is written as 2023, 十二 becomes 12, and 三十一 first writes 3, takes it back
// at 十 and writes 31, giving "2023年12月31日".
std::string convert_numerals(std::string_view text) {
    auto cs = to_u32(text);
    std::string out;
    for (size_t i = 0; i < cs.size(); ++i) {
        char32_t c = cs[i];
        if (c == U'十') {
            int tens = 10;
            if (i > 0) {
                if (auto v = numeral_value(cs[i - 1])) {
                    tens = *v * 10;
                    if (!out.empty()) out.pop_back();  // the digit written for it
                }
            }
            int units = 0;
            if (i + 1 < cs.size()) {
                // The units digit is consumed here; without the extra step forward it would be
                // written a second time by the next round.
                if (auto v = numeral_value(cs[i + 1])) {
                    units = *v;
                    ++i;
                }
            }
            out += std::to_string(tens + units);
        } else if (auto v = numeral_value(c)) {
            out += static_cast<char>('0' + *v);
        } else {
            util::utf8_append(out, c);
        }
    }
    return out;
}

// The year must begin with 19 or 20 and the day needs no 日 after it. The pattern knows ASCII
// digits only, so find_dates converts Chinese numerals first. It is compiled once, on first use.
const util::Regex& date_pattern() {
    static const util::Regex re =
        util::Regex::compile(R"((19\d{2}|20\d{2})\s*[年./-]\s*(\d{1,2})\s*[月./-]\s*(\d{1,2}))").value();
    return re;
}

// Accepts the whole of A to Z, including letters that a credit code cannot contain, so that
// license_fields can still find a code with misread letters and correct it.
const util::Regex& code_pattern() {
    static const util::Regex re = util::Regex::compile("[0-9A-Z]{18}").value();
    return re;
}

// Rejects empty text and anything but ASCII digits. There is no overflow check: the callers pass
// date groups of at most four digits, and longer input would need one.
std::optional<unsigned> ascii_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
}

bool is_strip_char(char32_t c) {
    return util::is_white_space(c) || c == U',' || c == U':' || c == U';' || c == U'|' || c == U'丨' || c == U'，' ||
           c == U'：' || c == U'；';
}

// `x` is an estimate, not a measured position. `start` marks the first character of a box, the
// place where label_values looks for labels in its first pass.
struct RowChar {
    char32_t ch;
    float x;
    bool start;
};
// The characters of all boxes on one line, left to right and without white space. `top` and
// `bottom` span every box that joined the row.
struct TextRow {
    std::vector<RowChar> chars;
    uint32_t top = 0, bottom = 0;
};
// Positions are indexes into the characters of rows[row], not byte offsets. The value begins at
// value_start, after any colons or bars that follow the label.
struct LabelHit {
    std::string key;
    size_t row = 0;
    size_t label_start = 0, value_start = 0;
    float label_x = 0;
    bool multiline = false;
};

uint32_t item_height(const OcrItem& it) { return it.y2 > it.y1 ? it.y2 - it.y1 : 0; }

// Boxes are taken by vertical centre and compared with the latest row only, which is enough
// because the order runs down the page. The sum y1 + y2 is twice the centre and avoids a division;
// 64 bits keep it from overflowing.
std::vector<TextRow> build_rows(const std::vector<OcrItem>& items) {
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        uint64_t ca = uint64_t(items[a].y1) + items[a].y2, cb = uint64_t(items[b].y1) + items[b].y2;
        if (ca != cb) return ca < cb;
        return items[a].x1 < items[b].x1;
    });
    std::vector<std::vector<size_t>> groups;
    std::vector<TextRow> rows;
    for (size_t idx : order) {
        const auto& it = items[idx];
        if (!groups.empty()) {
            auto& r = rows.back();
            int64_t overlap = std::max<int64_t>(
                0, std::min<int64_t>(r.bottom, it.y2) - std::max<int64_t>(r.top, it.y1));
            int64_t m = std::min<int64_t>(r.bottom > r.top ? r.bottom - r.top : 0, item_height(it));
            // A box or row without height would otherwise pass the test below with no overlap at
            // all, since 0 >= 0.
            if (m == 0) m = 1;
            // A box joins when it overlaps the row by at least half of the smaller height. With a
            // row at 100 to 140 and a box at 125 to 155, the overlap is 15 and the smaller height
            // 30, so 30 >= 30 joins them and the row now reaches 155.
            if (2 * overlap >= m) {
                groups.back().push_back(idx);
                r.top = std::min(r.top, it.y1);
                r.bottom = std::max(r.bottom, it.y2);
                continue;
            }
        }
        groups.push_back({idx});
        rows.push_back({{}, it.y1, it.y2});
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        auto& members = groups[g];
        // The vertical order decided which row a box belongs to; within the row the text has to
        // run from left to right.
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) { return items[a].x1 < items[b].x1; });
        for (size_t idx : members) {
            const auto& it = items[idx];
            std::u32string cs;
            for (char32_t c : to_u32(it.text))
                if (!util::is_white_space(c)) cs.push_back(c);
            // The box width is shared equally among its characters: five characters in a box from
            // 100 to 200 are placed at 100, 120, 140, 160 and 180. A box with no visible text adds
            // no characters, so the division by n is never reached with 0.
            float span = it.x2 > it.x1 ? static_cast<float>(it.x2 - it.x1) : 0.0f;
            float n = static_cast<float>(cs.size());
            for (size_t j = 0; j < cs.size(); ++j)
                rows[g].chars.push_back({cs[j], static_cast<float>(it.x1) + static_cast<float>(j) * span / n, j == 0});
        }
    }
    return rows;
}

std::string row_text(const TextRow& r, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < r.chars.size(); ++i) util::utf8_append(out, r.chars[i].ch);
    return out;
}


}  // namespace

// Where several labels match at one position, label_values takes the longest, so 企业名称 is not read
// as 名称. Entries that cert_fields does not read, such as address and legal, still matter: finding
// their labels ends the value of a neighbouring field.
const LabelTable& cert_keys() {
    static const LabelTable t = {
        {"no", {"证书编号", "证书号", "许可证编号", "编号", "证号"}, false},
        {"company", {"企业名称", "单位名称", "公司名称", "持证单位", "名称"}, false},
        {"issuer", {"发证机关", "发证机构", "颁发机关", "发证单位", "发证部门", "核发机关"}, false},
        {"issue", {"发证日期", "发证时间", "颁发日期", "批准日期"}, false},
        {"expire", {"有效期至", "有效期限", "有效期"}, false},
        {"nature", {"经济性质", "企业类型"}, false},
        {"level", {"资质等级", "资质类别及等级", "资质范围", "许可范围"}, true},
        {"legal", {"法定代表人"}, false},
        {"address", {"详细地址", "注册地址", "地址"}, false},
    };
    return t;
}

// The key strings must agree with those license_fields asks for, since an unknown key just yields
// an empty value. The first characters of these labels also feed its address check, so a new label
// here makes that check reject more addresses.
const LabelTable& license_keys() {
    static const LabelTable t = {
        {"name", {"名称", "企业名称"}, false},
        {"type", {"类型", "主体类型"}, false},
        {"legal", {"法定代表人", "负责人", "经营者", "执行事务合伙人"}, false},
        {"scope", {"经营范围"}, true},
        {"capital", {"注册资本", "出资额", "注册资金"}, false},
        {"established", {"成立日期", "注册日期"}, false},
        {"term", {"营业期限", "经营期限"}, false},
        {"address", {"住所", "经营场所", "主要经营场所"}, true},
        {"authority", {"登记机关"}, false},
        {"code", {"统一社会信用代码"}, false},
    };
    return t;
}

// The order of the entries does not affect the result of cut_after_suffix, which compares all
// suffixes that occur.
const std::vector<std::string>& org_suffixes() {
    static const std::vector<std::string> v = {"有限责任公司", "股份有限公司", "有限公司", "分公司", "公司",
                                               "集团",         "研究院",       "设计院",   "事务所", "合作社",
                                               "中心",         "医院",         "大学",     "学院",   "学校"};
    return v;
}

const std::vector<std::string>& issuer_suffixes() {
    static const std::vector<std::string> v = {"委员会", "管理局", "厅", "局",   "委",   "部",
                                               "署",     "办公室", "中心", "协会", "公司", "院"};
    return v;
}

// Returns the dates in text order as YYYY-MM-DD. The fixed width and zero padding let callers
// compare them as plain strings: "2023年1月5日" becomes "2023-01-05". Matches with a month outside 1
// to 12 or a day outside 1 to 31 are skipped.
std::vector<std::string> find_dates(std::string_view text) {
    std::string conv = convert_numerals(text);
    std::vector<std::string> out;
    for (const auto& m : date_pattern().find_all(conv)) {
        auto y = ascii_number(m.str(conv, 1)), mo = ascii_number(m.str(conv, 2)), d = ascii_number(m.str(conv, 3));
        if (!y || !mo || !d) continue;
        if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31) continue;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", *y, *mo, *d);
        out.emplace_back(buf);
    }
    return out;
}

// White space goes everywhere, also between words, but separators only at the two ends, so a comma
// inside the value stays. Text made only of separators becomes empty.
std::string clean_value(std::string_view text) {
    std::u32string cs;
    for (char32_t c : to_u32(text))
        if (!util::is_white_space(c)) cs.push_back(c);
    size_t a = 0, b = cs.size();
    while (a < b && is_strip_char(cs[a])) ++a;
    while (b > a && is_strip_char(cs[b - 1])) --b;
    return to_utf8(cs, a, b);
}

// Works in three steps: labels that begin a box, then labels inside a box that line up with those,
// then the value of each label. The map holds only non-empty values. `labels` keeps pointers into
// `table`, which must stay alive during the call.
std::map<std::string, std::string> label_values(const std::vector<OcrItem>& items, const LabelTable& table) {
    auto rows = build_rows(items);
    std::vector<std::pair<const LabelKey*, std::u32string>> labels;
    for (const auto& k : table)
        for (const auto& l : k.labels) labels.emplace_back(&k, to_u32(l));

    // The longest label of the table at position p of row r, with its length.
    auto label_at = [&](const std::vector<RowChar>& cs, size_t p) -> std::pair<const LabelKey*, size_t> {
        const LabelKey* best = nullptr;
        size_t best_len = 0;
        for (const auto& [key, l] : labels) {
            // Only a strictly longer label replaces the best one, so of two equally long matches
            // the one earlier in the table wins. The comparison runs over the row, so a label
            // split between two adjacent boxes is still found.
            if (l.size() <= best_len || p + l.size() > cs.size()) continue;
            bool eq = true;
            for (size_t j = 0; j < l.size() && eq; ++j) eq = cs[p + j].ch == l[j];
            if (eq) {
                best = key;
                best_len = l.size();
            }
        }
        return {best, best_len};
    };
    auto hit_at = [&](size_t r, size_t p, const LabelKey* key, size_t len) {
        const auto& cs = rows[r].chars;
        size_t v = p + len;
        while (v < cs.size() && (cs[v].ch == U':' || cs[v].ch == U'|' || cs[v].ch == U'丨' || cs[v].ch == U'：')) ++v;
        return LabelHit{key->key, r, p, v, cs[p].x, key->multiline};
    };

    std::vector<LabelHit> hits;
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& cs = rows[r].chars;
        size_t p = 0;
        while (p < cs.size()) {
            if (!cs[p].start) {
                ++p;
                continue;
            }
            auto [best, best_len] = label_at(cs, p);
            if (!best) {
                ++p;
                continue;
            }
            hits.push_back(hit_at(r, p, best, best_len));
            // Continues behind the label, so a shorter label inside a matched one is not reported
            // again.
            p += best_len;
        }
    }
    // Columns set tight: the engine reads a row of two columns as one box ("经营范围软件开发；…住所深圳市…"), so the
    // right column's label begins inside it. Such a label counts where it stands in a column of labels, that is
    // within 1.5 row heights of a label that begins a box in one of the three rows above or below.
    const size_t column_hits = hits.size();
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& cs = rows[r].chars;
        const float H = std::max(1.0f, static_cast<float>(rows[r].bottom > rows[r].top ? rows[r].bottom - rows[r].top : 0));
        auto in_label = [&](size_t p) {
            for (const auto& h : hits)
                if (h.row == r && p >= h.label_start && p < h.value_start) return true;
            return false;
        };
        auto in_column = [&](float x) {
            for (size_t o = 0; o < column_hits; ++o) {
                const auto& h = hits[o];
                size_t diff = h.row > r ? h.row - r : r - h.row;
                if (diff != 0 && diff <= 3 && std::fabs(h.label_x - x) <= 1.5f * H) return true;
            }
            return false;
        };
        for (size_t p = 0; p < cs.size(); ++p) {
            // Box starts were settled by the first pass, and characters of a label already found,
            // with the separators behind it, must not yield a second label.
            if (cs[p].start || in_label(p)) continue;
            auto [best, best_len] = label_at(cs, p);
            if (!best || !in_column(cs[p].x)) continue;
            hits.push_back(hit_at(r, p, best, best_len));
            p += best_len - 1;
        }
    }
    // The second pass appended its labels at the end. Page order matters below because the first
    // non-empty value for a key is kept and because rows marked in `taken` affect later labels.
    std::stable_sort(hits.begin(), hits.end(), [](const LabelHit& a, const LabelHit& b) {
        return a.row != b.row ? a.row < b.row : a.label_start < b.label_start;
    });

    std::map<std::string, std::string> out;
    std::vector<bool> taken(rows.size(), false);  // rows already read as a value's further line
    for (size_t h = 0; h < hits.size(); ++h) {
        const auto& hit = hits[h];
        const auto& row = rows[hit.row];
        std::optional<size_t> next_label;
        for (size_t o = 0; o < hits.size(); ++o) {
            if (o == h || hits[o].row != hit.row || hits[o].label_start <= hit.label_start) continue;
            if (!next_label || hits[o].label_start < *next_label) next_label = hits[o].label_start;
        }
        // A value ends where the next label on the same row begins, or at the end of the row.
        size_t end = next_label.value_or(row.chars.size());
        std::string value = hit.value_start < end ? row_text(row, hit.value_start, end) : std::string();
        if (hit.multiline) {
            float H = static_cast<float>(row.bottom > row.top ? row.bottom - row.top : 0);
            if (H == 0) H = 1;
            // The column's left edge is the first character after the label. If nothing follows on
            // the row, the label's own position stands in for it.
            float left = hit.value_start < row.chars.size() ? row.chars[hit.value_start].x : hit.label_x;
            std::optional<float> right;
            if (next_label) {
                right = row.chars[*next_label].x;
            } else {
                // Without a label to the right on this row, the nearest one within three rows
                // marks the right edge. It must lie more than one row height beyond the left edge,
                // so labels of the same column do not count.
                for (const auto& o : hits) {
                    size_t diff = o.row > hit.row ? o.row - hit.row : hit.row - o.row;
                    if (diff <= 3 && o.label_x > left + H && (!right || o.label_x < *right)) right = o.label_x;
                }
            }
            // The slack is applied only after the search for the right edge, which needs the
            // unshifted position. At a row height of 20, characters up to 30 to the left still
            // belong to the column.
            left -= 1.5f * H;
            auto inside = [&](float x) { return left <= x && (!right || x < *right); };
            uint32_t ref_bottom = row.bottom;
            // The largest gap to the next line of the value: 32 at a row height of 20. It is
            // measured from the line added last, so a value of many lines can run on as long as
            // its lines stay close.
            auto limit = static_cast<uint32_t>(std::floor(1.6f * H));
            // A label centred against a cell of several lines stands beside a
            // middle line: the lines above it in the value's column, up to a row
            // with a label or with anything left of the column, and not read
            // already as another value's line, come first.
            std::string above;
            uint32_t ref_top = row.top;
            for (size_t r = hit.row; r-- > 0;) {
                if (taken[r] || static_cast<uint64_t>(rows[r].bottom) + limit < ref_top) break;
                bool blocked = false;
                for (const auto& o : hits)
                    if (o.row == r) blocked = true;
                std::string part;
                for (const auto& c : rows[r].chars) {
                    if (inside(c.x)) util::utf8_append(part, c.ch);
                    else if (c.x < left) blocked = true;
                }
                if (blocked || part.empty()) break;
                // The loop walks upwards, so each line is put in front of those already collected
                // to keep the reading order.
                above = part + above;
                taken[r] = true;
                ref_top = rows[r].top;
            }
            value = above + value;
            for (size_t r = hit.row + 1; r < rows.size(); ++r) {
                if (static_cast<uint64_t>(rows[r].top) > static_cast<uint64_t>(ref_bottom) + limit) break;
                std::string part;
                for (const auto& c : rows[r].chars)
                    if (inside(c.x)) util::utf8_append(part, c.ch);
                // A row with text only in other columns is passed over and leaves ref_bottom
                // unchanged, so it does not extend the permitted gap.
                if (part.empty()) continue;
                // A row that starts another label ends the value, also when that label begins left of the
                // value's column (label and value in one box: "经营范围市政公用…" under "住所：…88号").
                bool blocked = false;
                for (const auto& o : hits)
                    if (o.row == r && (!right || o.label_x < *right)) blocked = true;
                if (blocked) break;
                value += part;
                taken[r] = true;
                ref_bottom = rows[r].bottom;
            }
        }
        std::string cleaned = clean_value(value);
        // An empty value does not claim the key, so a later label with the same key can still
        // supply one.
        if (!cleaned.empty() && !out.count(hit.key)) out.emplace(hit.key, std::move(cleaned));
    }
    return out;
}

// Looks for a label directly followed by a colon, in either width, with optional white space
// around it, and returns the text up to the next separator. "专业：建筑工程，2020" with the label 专业 gives
// "建筑工程". Boxes are tried before labels: an earlier box wins even if its label comes later in the
// list.
std::string inline_value(const std::vector<OcrItem>& items, const std::vector<std::string>& labels, size_t max_chars) {
    for (const auto& it : items) {
        for (const auto& label : labels) {
            size_t pos = 0;
            while ((pos = it.text.find(label, pos)) != std::string::npos) {
                size_t i = pos + label.size();
                pos += label.size();
                // Returns 0 at the end of the text, which stops each of the loops below; `next`
                // receives the offset behind the character read.
                auto peek = [&](size_t at, size_t& next) -> char32_t {
                    next = at;
                    if (at >= it.text.size()) return 0;
                    return util::utf8_next(it.text, next);
                };
                size_t nx = 0;
                char32_t c = peek(i, nx);
                while (c && util::is_white_space(c)) {
                    i = nx;
                    c = peek(i, nx);
                }
                // The label was only part of other text here. `pos` has already moved past it, so
                // the search goes on with its next occurrence in the same box.
                if (c != U':' && c != U'：') continue;
                i = nx;
                c = peek(i, nx);
                while (c && util::is_white_space(c)) {
                    i = nx;
                    c = peek(i, nx);
                }
                std::string token;
                size_t count = 0;
                while (c && !util::is_white_space(c) && c != U',' && c != U';' && c != U':' && c != U'，' &&
                       c != U'；' && c != U'。' && c != U'：') {
                    // The limit counts characters, not bytes. A longer token is cut to its first
                    // max_chars characters, not rejected.
                    if (count < max_chars) {
                        util::utf8_append(token, c);
                        ++count;
                    }
                    i = nx;
                    c = peek(i, nx);
                }
                if (!token.empty()) return token;
            }
        }
    }
    return {};
}

// Keeps the text up to the earliest end of a known suffix and drops what was read after it:
// "某市管理委员会办公室" is cut to "某市管理委员会" with the issuer list. Text without a known suffix is returned
// whole.
std::string cut_after_suffix(std::string_view text, const std::vector<std::string>& suffixes) {
    size_t first = suffixes.size();
    for (size_t i = 0; i < suffixes.size(); ++i)
        if (text.find(suffixes[i]) != std::string_view::npos) {
            first = i;
            break;
        }
    if (first == suffixes.size()) return std::string(text);
    // A shorter suffix found inside a longer one ("委" in "管理委员会") ends where the longer one does: cutting
    // at its own end would take the tail off the issuer's name.
    auto end_of = [&](size_t p, size_t len) {
        size_t end = p + len;
        for (const auto& other : suffixes) {
            if (other.size() <= len) continue;
            for (size_t q = text.find(other); q != std::string_view::npos && q <= p; q = text.find(other, q + 1))
                if (q + other.size() > end) end = q + other.size();
        }
        return end;
    };
    size_t cut = std::string_view::npos;
    for (size_t i = first; i < suffixes.size(); ++i) {
        size_t p = text.find(suffixes[i]);
        if (p != std::string_view::npos) cut = std::min(cut, end_of(p, suffixes[i].size()));
    }
    // A branch name follows the parent company's suffix, so "某某有限公司北京分公司" would lose its branch at
    // the first cut. Searching from `cut` moves the end behind 分公司.
    size_t branch = text.find("分公司", cut);
    if (branch != std::string_view::npos) cut = branch + std::string_view("分公司").size();
    return std::string(text.substr(0, cut));
}

CertFields cert_fields(const std::vector<OcrItem>& items) {
    CertFields f;
    auto values = label_values(items, cert_keys());
    auto value = [&](const char* k) -> std::string {
        auto it = values.find(k);
        return it == values.end() ? std::string() : it->second;
    };
    // A validity period often names both its start and its end, so the last date is the expiry;
    // for the issue date the first one is taken.
    if (auto d = find_dates(value("expire")); !d.empty()) f.expireDate = d.back();
    if (auto d = find_dates(value("issue")); !d.empty()) f.issueDate = d.front();
    uint32_t max_y2 = 0;
    for (const auto& it : items) max_y2 = std::max(max_y2, it.y2);
    uint32_t half = max_y2 / 2;
    if (f.issueDate.empty()) {
        // Without a labelled issue date, the lower half of the page is searched from the last box
        // backwards, skipping the expiry date already found. This relies on the items being in
        // reading order.
        for (auto it = items.rbegin(); it != items.rend() && f.issueDate.empty(); ++it) {
            if (it->y1 < half) continue;
            auto ds = find_dates(it->text);
            for (auto d = ds.rbegin(); d != ds.rend(); ++d) {
                if (*d == f.expireDate) continue;
                f.issueDate = *d;
                break;
            }
        }
    }
    // The two dates are exchanged if they are in the wrong order. Comparing the strings is enough
    // because find_dates pads them to a fixed width.
    if (!f.issueDate.empty() && !f.expireDate.empty() && f.issueDate > f.expireDate) std::swap(f.issueDate, f.expireDate);

    const OcrItem* title = nullptr;
    static const char* kTitleWords[] = {"证书", "许可证", "执照", "证明", "认证"};
    for (const auto& it : items) {
        if (it.y1 >= half) continue;
        if (util::contains(it.text, ":") || util::contains(it.text, "：")) continue;
        bool word = false;
        for (const char* w : kTitleWords) word = word || util::contains(it.text, w);
        if (!word) continue;
        // The tallest matching box in the upper half becomes the name; at equal height the later
        // one wins. Boxes with a colon were passed over above as label and value pairs.
        if (!title || item_height(it) >= item_height(*title)) title = &it;
    }
    if (title) f.name = clean_value(title->text);

    {
        auto cs = to_u32(value("no"));
        std::u32string no;
        size_t run = 0;
        bool seen = false;
        // Once four ASCII letters or digits have stood in a row, the next Chinese character ends
        // the number; Chinese characters before that are kept as its prefix. "JZ0012345(发证" stops
        // at 发 and then loses the open bracket, leaving "JZ0012345".
        for (char32_t c : cs) {
            // The range test comes first because isalnum is defined only for values that fit an
            // unsigned char.
            bool alnum = c < 0x80 && std::isalnum(static_cast<unsigned char>(c));
            if (seen && util::is_han(c)) break;
            run = alnum ? run + 1 : 0;
            if (run >= 4) seen = true;
            no.push_back(c);
        }
        static const std::u32string kTrail = U"-/([【（";
        while (!no.empty() && kTrail.find(no.back()) != std::u32string::npos) no.pop_back();
        f.certNo = to_utf8(no);
    }
    f.company = cut_after_suffix(value("company"), org_suffixes());
    f.issuer = cut_after_suffix(value("issuer"), issuer_suffixes());

    f.grade = inline_value(items, {"资格级别", "职称级别", "资格等级", "级别"}, 8);
    if (f.grade.empty()) f.grade = inline_value(items, {"资格名称", "职称名称", "评审职称", "专业技术职务"}, 10);
    if (f.grade.empty()) {
        // The texts are joined without a separator so that a title split over two neighbouring
        // boxes is still found.
        std::string all;
        for (const auto& it : items) all += it.text;
        if (util::contains(all, "一级建造师") || util::contains(all, "一级注册建造师"))
            f.grade = "一级";
        else if (util::contains(all, "二级建造师") || util::contains(all, "二级注册建造师"))
            f.grade = "二级";
    }
    f.major = inline_value(items, {"注册专业", "专业类别", "资格专业", "专业名称", "专业"}, 12);
    return f;
}

// Checks the last character against a weighted sum of the first 17, modulo 31. The alphabet has 31
// characters and leaves out I, O, S, V and Z, so a code with one of these fails.
bool valid_credit_code(std::string_view code) {
    static constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKLMNPQRTUWXY";
    static constexpr int kWeights[17] = {1, 3, 9, 27, 19, 26, 16, 17, 20, 29, 25, 13, 8, 24, 10, 30, 28};
    if (code.size() != 18) return false;
    int sum = 0;
    for (size_t i = 0; i < 17; ++i) {
        auto v = kAlphabet.find(code[i]);
        if (v == std::string_view::npos) return false;
        sum += static_cast<int>(v) * kWeights[i];
    }
    // If the sum leaves remainder 4, the index is 27 and the check character must be U. The outer
    // modulo turns 31 into 0 when the remainder is 0.
    return kAlphabet[(31 - sum % 31) % 31] == code[17];
}

namespace {

void notes_of(LicenseFields& f, const char* field, const std::string& read) {
    spdlog::warn("营业执照「{}」识别结果不可信（{}），已留空", field, read);
    f.notes.push_back(std::string("营业执照的「") + field + "」没有可靠读出（识别到「" + read +
                      "」），已留空，请对照原件填写");
}

}  // namespace

LicenseFields license_fields(const std::vector<OcrItem>& items) {
    LicenseFields f;
    auto values = label_values(items, license_keys());
    auto value = [&](const char* k) -> std::string {
        auto it = values.find(k);
        return it == values.end() ? std::string() : it->second;
    };
    f.name = value("name");
    f.legalPerson = value("legal");
    f.regCapital = value("capital");
    f.address = value("address");
    f.businessScope = value("scope");
    // A value of two characters or fewer, or one whose ends are the first
    // characters of labels around it ("经100号8幢801室经", "经经": pieces of
    // 经营范围 read into the address), is not stored: the field stays empty and
    // the user is told to fill it in from the licence.
    std::set<char32_t> label_heads;
    for (const auto& k : license_keys())
        for (const auto& l : k.labels)
            if (auto u = to_u32(l); !u.empty()) label_heads.insert(u.front());
    // The ends rule for the address only: a business scope may well open with
    // 经 and end with 营 ("经济信息咨询；…凭许可证经营").
    auto check = [&](std::string& v, const char* field, bool ends_rule) {
        if (v.empty()) return;
        const std::u32string u = to_u32(v);
        const bool heads_at_both_ends =
            ends_rule && u.size() >= 2 && label_heads.count(u.front()) && label_heads.count(u.back());
        if (u.size() > 2 && !heads_at_both_ends) return;
        notes_of(f, field, v);
        v.clear();
    };
    check(f.address, "住所", true);
    check(f.businessScope, "经营范围", false);
    if (auto d = find_dates(value("established")); !d.empty()) f.establishedAt = d.front();

    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) joined += ' ';
        // The space between boxes keeps the pattern from forming an 18-character code out of the
        // end of one box and the start of the next.
        joined += items[i].text;
    }
    for (auto& c : joined)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto matches = code_pattern().find_all(joined);
    // All candidates are tried as read before any is altered, so a code that passes unchanged wins
    // over one that passes only after correction.
    for (const auto& m : matches) {
        std::string cand(m.str(joined));
        if (valid_credit_code(cand)) {
            f.creditCode = cand;
            return f;
        }
    }
    for (const auto& m : matches) {
        std::string cand(m.str(joined));
        // Replaces just the five letters that the code alphabet lacks, so no character that could
        // be valid is changed. The corrected text must still pass the check character; if none
        // does, creditCode stays empty.
        for (auto& c : cand) {
            switch (c) {
                case 'I': c = '1'; break;
                case 'O': c = '0'; break;
                case 'S': c = '5'; break;
                case 'V': c = 'U'; break;
                case 'Z': c = '2'; break;
                default: break;
            }
        }
        if (valid_credit_code(cand)) {
            f.creditCode = cand;
            break;
        }
    }
    return f;
}

}  // namespace telka_desktop_lib::store::localocr::fields

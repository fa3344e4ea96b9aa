// Paragraphs, shingles, snippets and anchors of the duplicate-text check.
#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "store/dedup/dedup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::dedup {

namespace {

// These marks are cut out before length and similarity are judged; otherwise paragraphs would look
// alike just for carrying the same mark.
constexpr std::string_view kPlaceholders[] = {"★需人工填写", "（此处需补充企业实际资料）", "（请在企业信息库维护）",
                                              "（请确认承诺档位）"};
constexpr std::string_view kIdeoSpace = "\xE3\x80\x80";  // U+3000

// Replaces every occurrence in place-order, keeping `s` when there is none.
void replace_in(std::string& s, std::string_view from, std::string_view to) {
    if (s.find(from) == std::string::npos) return;
    s = util::replace_all(s, from, to);
}

// Puts a table row on one line. Cells end in U+3000, where anchor_of later cuts, so a row's anchor
// comes from its first cell. Line breaks and block ends inside cells become spaces here, before
// paragraphs() turns the remaining block ends into newlines and would split the row.
std::string flatten_row(std::string row) {
    replace_in(row, "</td>", kIdeoSpace);
    replace_in(row, "</th>", kIdeoSpace);
    std::replace(row.begin(), row.end(), '\n', ' ');
    std::replace(row.begin(), row.end(), '\r', ' ');
    for (std::string_view end : {"</p>", "<br>", "<br/>", "<br />", "</div>", "</li>"}) replace_in(row, end, " ");
    return row;
}

bool is_comparison_char(char32_t c) {
    // ASCII letters, digits and punctuation take no part, so lines differing just in such numbers
    // or Latin words compare as equal. The cases below drop common Chinese punctuation, quotes and
    // the middle dot.
    if (c < 0x80) return false;
    if (util::is_white_space(c)) return false;
    switch (c) {
        case 0x3001: case 0x3002: case 0x300A: case 0x300B: case 0x3010: case 0x3011:
        case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x00B7:
        case 0xFF08: case 0xFF09: case 0xFF0C: case 0xFF1A: case 0xFF1B:
            return false;
        default:
            return true;
    }
}

std::size_t non_space_chars(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (!util::is_white_space(util::utf8_next(s, i))) ++n;
    }
    return n;
}

}  // namespace

std::vector<std::string> paragraphs(std::string_view html) {
    // Table rows first: each becomes one line, its cells kept apart.
    std::string work;
    work.reserve(html.size() + 16);
    std::size_t pos = 0;
    while (true) {
        std::size_t tr = html.find("<tr", pos);
        if (tr == std::string_view::npos) {
            work.append(html.substr(pos));
            break;
        }
        work.append(html.substr(pos, tr - pos));
        std::size_t close = html.find("</tr>", tr);
        // An unclosed row runs to the end of the input; otherwise 5 is the length of the closing
        // tag.
        std::size_t end = close == std::string_view::npos ? html.size() : close + 5;
        work += flatten_row(std::string(html.substr(tr, end - tr)));
        work.push_back('\n');
        pos = end;
    }
    for (std::string_view end : {"</p>", "<br>", "<br/>", "<br />", "</div>", "</li>", "</h1>", "</h2>", "</h3>",
                                 "</h4>", "</h5>", "</h6>"})
        replace_in(work, end, "\n");
    std::string text = html_to_text(work);

    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t stop = nl == std::string::npos ? text.size() : nl;
        std::string_view line = util::trim_ws(std::string_view(text).substr(start, stop - start));
        // The length is judged without the marks, but the line is kept with them, so snippets and
        // anchors show the original wording.
        if (!line.empty() && non_space_chars(strip_placeholders(line)) >= 20) out.emplace_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

std::string strip_placeholders(std::string_view s) {
    std::string out(s);
    for (auto mark : kPlaceholders) replace_in(out, mark, "");
    return out;
}

ShingleSet shingles(std::string_view s) {
    std::string text = strip_placeholders(s);
    std::vector<char32_t> chars;
    // Chinese characters mostly take three bytes in UTF-8, hence the estimate.
    chars.reserve(text.size() / 3 + 1);
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = util::utf8_next(text, i);
        if (is_comparison_char(c)) chars.push_back(c);
    }
    ShingleSet set;
    // Also keeps the size() - 2 below from wrapping around.
    if (chars.size() < 3) return set;
    set.reserve(chars.size() - 2);
    // Four characters ABCD give ABC and BCD. Code points fit in 21 bits, so three fill 63 of the
    // 64 bits without overlap.
    for (std::size_t i = 0; i + 2 < chars.size(); ++i)
        set.push_back((Shingle(chars[i]) << 42) | (Shingle(chars[i + 1]) << 21) | Shingle(chars[i + 2]));
    std::sort(set.begin(), set.end());
    // Removing repeats makes the set sizes and shared counts true set figures; unique needs the
    // sort before it.
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

std::string shingle_text(Shingle s) {
    std::string out;
    util::utf8_append(out, char32_t((s >> 42) & 0x1FFFFF));
    util::utf8_append(out, char32_t((s >> 21) & 0x1FFFFF));
    util::utf8_append(out, char32_t(s & 0x1FFFFF));
    return out;
}

std::string snippet(std::string_view s) {
    // Counted in characters, not bytes, so no character is split; a cut text is 121 long with the
    // ellipsis.
    if (util::utf8_length(s) <= 120) return std::string(s);
    return util::take_chars(s, 120) + "…";
}

std::string anchor_of(std::string_view paragraph) {
    std::size_t cut = paragraph.find(kIdeoSpace);
    std::string_view head = cut == std::string_view::npos ? paragraph : paragraph.substr(0, cut);
    // At most 30 characters are taken before trimming, so the anchor can be shorter.
    std::string first = util::take_chars(head, 30);
    return std::string(util::trim_ws(first));
}

std::string project_key(std::string_view s) {
    std::string kept;
    kept.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t from = i;
        char32_t c = util::utf8_next(s, i);
        if (!util::is_white_space(c)) kept.append(s.substr(from, i - from));
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(kept);
    // The root locale keeps keys the same on every machine; under a Turkish locale, i would become
    // a dotted capital.
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace telka_desktop_lib::store::dedup

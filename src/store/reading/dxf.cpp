// DXF text: the values of group codes 1 and 3 per entity, multi-line text
// formatting codes removed, lines with common hanzi kept. Never fails.
#include <unicode/ucnv.h>

#include "store/reading/dwgtext.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::dwgtext {

namespace {

// Turns DXF bytes into a list of distinct trimmed lines that contain hanzi, and picks out lines
// that hold project keywords. read_dxf_text decodes the whole file, splits it into lines and walks
// them as pairs of group code and value, gathering text until the next entity starts.
// flush_dxf_entity then strips the formatting codes, splits the result again and filters it. The
// gathered entity, the set of seen lines and the result list are passed by reference, so
// duplicates are caught across entities.
std::string decode_utf16(const Bytes& b, size_t from, bool little) {
    std::string out;
    size_t i = from;
    while (i + 2 <= b.size()) {
        char32_t u = little ? static_cast<char32_t>(b[i] | (b[i + 1] << 8)) : static_cast<char32_t>((b[i] << 8) | b[i + 1]);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 <= b.size()) {
                char32_t lo = little ? static_cast<char32_t>(b[i] | (b[i + 1] << 8))
                                     : static_cast<char32_t>((b[i] << 8) | b[i + 1]);
                // When no low surrogate follows, the second unit is not consumed; it is decoded by
                // itself in the next round.
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    i += 2;
                    util::utf8_append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    continue;
                }
            }
            util::utf8_append(out, 0xFFFD);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            util::utf8_append(out, 0xFFFD);
        } else {
            util::utf8_append(out, u);
        }
    }
    // An odd byte left at the end becomes one replacement character.
    if (i < b.size()) util::utf8_append(out, 0xFFFD);
    return out;
}

// Tries the encodings from most to least certain. Valid UTF-8 comes first and also covers plain
// ASCII; UTF-16 with a byte order mark cannot be caught there, since FE and FF never occur in
// UTF-8. GBK is the fallback for everything else.
std::string decode_dxf(const Bytes& b) {
    std::string_view raw(reinterpret_cast<const char*>(b.data()), b.size());
    if (util::utf8_valid(raw)) return std::string(raw);
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        std::string out;
        std::string_view rest = raw.substr(3);
        size_t i = 0;
        while (i < rest.size()) util::utf8_append(out, util::utf8_next(rest, i));
        return out;
    }
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return decode_utf16(b, 2, true);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return decode_utf16(b, 2, false);
    return decode_gbk(raw);
}

// The views point into the given text, which must outlive them. Blank lines are kept, because
// dropping one would shift the code and value pairing in read_dxf_text. A final newline adds no
// extra empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

bool hex_value(std::u32string_view s, char32_t& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    uint32_t v = 0;
    for (char32_t c : s) {
        uint32_t d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // The caller passes at most four characters, so the value cannot overflow.
        v = v * 16 + d;
    }
    // Surrogates and values past the Unicode range are refused, as they cannot be encoded; out is
    // written only on success.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    out = v;
    return true;
}

// Works on code points so that positions and the four-digit slice count characters. Unescaped
// braces only group text and are dropped.
std::string strip_mtext(std::string_view text) {
    std::u32string s;
    size_t i = 0;
    while (i < text.size()) s.push_back(util::utf8_next(text, i));
    std::string out;
    size_t k = 0;
    while (k < s.size()) {
        char32_t c = s[k];
        if (c == '{' || c == '}') {
            ++k;
            continue;
        }
        if (c != '\\') {
            util::utf8_append(out, c);
            ++k;
            continue;
        }
        if (k + 1 >= s.size()) break;  // a backslash at the very end
        char32_t code = s[k + 1];
        switch (code) {
            case 'A': case 'C': case 'F': case 'H': case 'Q': case 'S': case 'T': case 'W': case 'f': case 'p': {
                // These codes carry an argument up to a semicolon: "\H2.5;基础" leaves "基础". Without
                // a semicolon the rest of the text is dropped.
                size_t semi = s.find(';', k + 2);
                k = semi == std::u32string::npos ? s.size() : semi + 1;
                break;
            }
            case 'K': case 'L': case 'O': case 'k': case 'l': case 'o':
                k += 2;
                break;
            case 'P':
                // The paragraph break becomes a real newline, at which flush_dxf_entity later
                // splits.
                out.push_back('\n');
                k += 2;
                break;
            case 'U':
                if (k + 2 < s.size() && s[k + 2] == '+') {
                    size_t from = k + 3;
                    // Clipped at the end of the text. If nothing follows the plus sign, the length
                    // is 0, hex_value fails and nothing is written.
                    size_t len = std::min<size_t>(4, s.size() - from);
                    char32_t cp;
                    if (hex_value(std::u32string_view(s).substr(from, len), cp)) util::utf8_append(out, cp);
                    // Moves past the digits even when they were invalid, so a bad escape
                    // disappears instead of showing up as text.
                    k = from + len;
                } else {
                    out.push_back('U');
                    k += 2;
                }
                break;
            default:
                // Keeps the escaped character itself, so "\{" yields a literal brace and "\\" one
                // backslash.
                util::utf8_append(out, code);
                k += 2;
        }
    }
    return out;
}

bool has_hanzi(std::string_view line) {
    size_t i = 0;
    while (i < line.size()) {
        if (is_hanzi(util::utf8_next(line, i))) return true;
    }
    return false;
}

}  // namespace

void flush_dxf_entity(std::string& entity, std::unordered_set<std::string>& taken, std::vector<std::string>& result) {
    if (entity.empty()) return;
    std::string plain = strip_mtext(entity);
    // Emptied even if no line survives, so the next entity starts clean. The lines below are views
    // into plain, not into entity.
    entity.clear();
    for (std::string_view line : split_lines(plain)) {
        std::string t(util::trim_ws(line));
        if (t.empty() || !has_hanzi(t) || result.size() >= kMaxStrings) continue;
        if (taken.insert(t).second) result.push_back(std::move(t));
    }
}

std::vector<std::string> read_dxf_text(const Bytes& file) {
    std::string text = decode_dxf(file);
    auto lines = split_lines(text);
    std::vector<std::string> result;
    std::unordered_set<std::string> taken;
    std::string entity;
    // Steps by whole pairs; an unpaired last line is ignored.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        std::string_view code = util::trim_ws(lines[i]);
        // Code 0 opens a new entity, so the text gathered so far belongs to the previous one.
        // Values of codes 1 and 3 are joined untrimmed, in file order and without a separator, so
        // a word or formatting code split between chunks is whole again before stripping.
        if (code == "0") flush_dxf_entity(entity, taken, result);
        else if (code == "1" || code == "3") entity.append(lines[i + 1]);
    }
    // The last entity may have no code 0 after it.
    flush_dxf_entity(entity, taken, result);
    return result;
}

const std::array<std::string_view, 36>& overview_keywords() {
    static constexpr std::array<std::string_view, 36> kKeywords = {
        "工程概况", "工程名称", "建设地点", "建筑面积", "占地面积", "基底面积", "层数",   "建筑高度", "结构形式",
        "结构类型", "框架",     "剪力墙",   "钢结构",   "混凝土",   "基础",     "抗震",   "设防",     "耐火",
        "防火",     "防水",     "使用年限", "加固",     "碳纤维",   "粘钢",     "植筋",   "灌浆",     "改造前",
        "改造后",   "拆除",     "电梯",     "幕墙",     "屋面",     "外墙",     "节能",   "技术指标", "设计说明"};
    return kKeywords;
}

// A plain byte search is enough: in UTF-8 a match cannot begin in the middle of a character.
bool has_overview_keyword(std::string_view line) {
    for (std::string_view k : overview_keywords())
        if (line.find(k) != std::string_view::npos) return true;
    return false;
}

// Keeps the input order and any duplicates.
std::vector<std::string> overview_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (has_overview_keyword(l)) out.push_back(l);
    return out;
}

}  // namespace telka_desktop_lib::store::dwgtext

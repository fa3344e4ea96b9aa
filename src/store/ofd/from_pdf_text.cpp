// PDF text to OFD text runs: the page's text layer read once into characters
// grouped by their text object, released in drawing order, merged into runs.
#include <unicode/ucnv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "store/ofd/from_pdf.hpp"
#include "store/ofd/from_pdf_engine.hpp"
#include "store/reading/ofd_render_font.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::from_pdf {

namespace {

using pdfium::api;

constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kDegPerRad = 57.29577951308232;

// The -1 tells clean_font_name that a '#' starts no escape, so the character is kept as it stands.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each unit is built from its two bytes by the given byte order. Surrogate pairs become one code
// point, while a lone half, high or low, becomes U+FFFD, so the output is valid UTF-8 for any
// input.
std::string utf16_bytes_lossy(std::string_view b, bool big_endian) {
    std::string out;
    size_t n = b.size() / 2;
    auto unit = [&](size_t i) -> char32_t {
        auto hi = static_cast<unsigned char>(b[2 * i]), lo = static_cast<unsigned char>(b[2 * i + 1]);
        return big_endian ? (char32_t(hi) << 8 | lo) : (char32_t(lo) << 8 | hi);
    };
    for (size_t i = 0; i < n; ++i) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low half is
            // used up here, so the index skips it.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        util::utf8_append(out, c);
    }
    // An odd last byte is half a unit: n has already rounded it away, so it is marked here instead
    // of vanishing.
    if (b.size() % 2) util::utf8_append(out, 0xFFFD);
    return out;
}

// GBK bytes (read as GB18030, its superset), undecodable ones as U+FFFD.
std::string gbk_lossy(std::string_view b) {
    UErrorCode st = U_ZERO_ERROR;
    UConverter* cv = ucnv_open("GB18030", &st);
    // A missing converter or an input above 4096 bytes falls back to lossy UTF-8. The converter
    // may be open when only the size check fails, hence the test before closing.
    if (U_FAILURE(st) || b.size() > 4096) {
        if (cv) ucnv_close(cv);
        return util::utf8_lossy(b);
    }
    // Two units per input byte plus four, written as bytes: 10 input bytes give 48 bytes, or 24
    // units. That holds the longest result and ICU's terminator.
    std::string u16(b.size() * 4 + 8, '\0');
    // ucnv_open may leave a warning in the status. It is reset so that the check below speaks for
    // the conversion alone.
    st = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(cv, reinterpret_cast<UChar*>(u16.data()), static_cast<int32_t>(u16.size() / 2),
                              b.data(), static_cast<int32_t>(b.size()), &st);
    ucnv_close(cv);
    if (U_FAILURE(st) || n < 0) return util::utf8_lossy(b);
    u16.resize(static_cast<size_t>(n) * 2);
    std::string le;
    le.reserve(u16.size());
    // The units are split low byte first by shifting, so the result does not depend on the
    // machine's byte order and the surrogate handling above can be reused.
    for (size_t i = 0; i + 1 < u16.size(); i += 2) {
        char16_t c;
        std::memcpy(&c, u16.data() + i, 2);
        le.push_back(static_cast<char>(c & 0xFF));
        le.push_back(static_cast<char>(c >> 8));
    }
    return utf16_bytes_lossy(le, false);
}

// The key is compared with a lower-cased base, so a key holding capital A to Z would never match.
struct FamilyRow {
    const char* key;
    const char* family;
};

// Lower-cased (A to Z only) font bases and their OFD families.
constexpr FamilyRow FAMILY_TABLE[] = {
    {"simsun", "宋体"},           {"宋体", "宋体"},
    {"nsimsun", "新宋体"},        {"stsong", "华文宋体"},
    {"simhei", "黑体"},           {"黑体", "黑体"},
    {"kaiti", "楷体"},            {"楷体", "楷体"},
    {"stkaiti", "华文楷体"},      {"kaiti_gb2312", "楷体_GB2312"},
    {"楷体_gb2312", "楷体_GB2312"}, {"fangsong", "仿宋"},
    {"仿宋", "仿宋"},             {"stfangsong", "华文仿宋"},
    {"fangsong_gb2312", "仿宋_GB2312"}, {"仿宋_gb2312", "仿宋_GB2312"},
    {"lisu", "隶书"},             {"youyuan", "幼圆"},
    {"dengxian", "等线"},         {"等线", "等线"},
    {"microsoftyahei", "微软雅黑"}, {"微软雅黑", "微软雅黑"},
    {"arial", "Arial"},           {"timesnewroman", "Times New Roman"},
    {"couriernew", "Courier New"}, {"calibri", "Calibri"},
    {"cambria", "Cambria"},       {"symbol", "Symbol"},
    {"wingdings", "Wingdings"},
};

// Takes off every copy at the end, not just one. The suffix must not be empty: an empty one
// matches forever without shortening the string.
void strip_repeated(std::string& s, std::string_view suffix) {
    while (s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0) {
        s.resize(s.size() - suffix.size());
    }
}

// Narrows to single precision and back, dropping the digits a float cannot hold.
double round_f32(double v) { return static_cast<double>(static_cast<float>(v)); }

bool is_control_like(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD; }

// Asks twice: first with no buffer for the length, then for the bytes. A zero, oversized or
// inconsistent length, or invalid UTF-8, gives an empty name, which font_family_for turns into its
// default family.
std::string font_name_of(pdfium::FPDF_TEXTPAGE tp, int i) {
    const auto& a = api();
    int flags = 0;
    unsigned long need = a.FPDFText_GetFontInfo(tp, i, nullptr, 0, &flags);
    if (need == 0 || need > 4096) return {};
    std::string buf(need, '\0');
    unsigned long got = a.FPDFText_GetFontInfo(tp, i, buf.data(), need, &flags);
    if (got == 0 || got > need) return {};
    buf.resize(got);
    while (!buf.empty() && buf.back() == '\0') buf.pop_back();
    if (!util::utf8_valid(buf)) return {};
    return util::trim_ws_copy(buf);
}

}  // namespace

// The box is left, top, right, bottom. An inverted box has a negative extent and so counts as
// empty too.
bool clip_empty(const ClipRect& c) { return c[2] - c[0] <= 0.000001 || c[3] - c[1] <= 0.000001; }

// Turns a coordinate into whole thousandths, so that values differing by tiny rounding noise
// usually compare equal: 12.3456 becomes 12346. NaN becomes 0, and values out of range stick at
// the limits because casting them would be undefined.
int64_t key_part(double v) {
    double x = std::round(v * 1000.0);
    if (std::isnan(x)) return 0;
    // This literal rounds up to 2^63 as a double, which no longer fits in int64_t, so the test
    // must include equality.
    if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

// The six matrix values come first, then the four box values. Objects that agree in all ten to the
// thousandth have the same key, and read_text_layer puts their characters in one group.
TextKey text_key(const std::array<double, 6>& m, const std::array<double, 4>& box) {
    TextKey k{};
    for (size_t i = 0; i < 6; ++i) k[i] = key_part(m[i]);
    for (size_t i = 0; i < 4; ++i) k[6 + i] = key_part(box[i]);
    return k;
}

// Works in a fixed order: undo the #xx escapes, decode the resulting bytes, then cut the subset
// tag. The escapes must go first because they may carry the bytes of a multi-byte name.
std::string clean_font_name(std::string_view raw) {
    std::string bytes;
    bytes.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '#' && i + 2 < raw.size()) {
            int h = hex_value(raw[i + 1]), l = hex_value(raw[i + 2]);
            if (h >= 0 && l >= 0) {
                // "#20" gives 2 * 16 + 0 = 32, a space. Both digits must be present and valid,
                // otherwise the '#' is copied literally.
                bytes.push_back(static_cast<char>(h * 16 + l));
                i += 2;
                continue;
            }
        }
        bytes.push_back(raw[i]);
    }
    std::string name;
    // Valid UTF-8 wins over the other readings. The bytes FF and FE never occur in it, so a UTF-16
    // mark still reaches its own branch, and GBK is the last resort because it has no mark to test
    // for.
    if (util::utf8_valid(bytes)) {
        name = std::move(bytes);
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        name = util::utf8_lossy(std::string_view(bytes).substr(3));
    } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
        name = utf16_bytes_lossy(std::string_view(bytes).substr(2), false);
    } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
        name = utf16_bytes_lossy(std::string_view(bytes).substr(2), true);
    } else {
        name = gbk_lossy(bytes);
    }
    // "ABCDEF+SimSun" becomes "SimSun". At least eight bytes are required, so a name that is
    // nothing but a tag is not emptied.
    if (name.size() >= 8 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
        name.erase(0, 7);
    }
    return name;
}

// Cuts the style after the first comma or dash, strips PostScript suffixes, then looks the rest up
// without regard to ASCII case. "TimesNewRomanPS-BoldMT" is cut to "TimesNewRomanPS", then
// "TimesNewRoman", and answers "Times New Roman". A base not in the table is returned with its own
// capitals.
std::string font_family_for(std::string_view raw) {
    std::string base = clean_font_name(raw);
    if (auto comma = base.find(','); comma != std::string::npos) base.resize(comma);
    if (auto dash = base.find('-'); dash != std::string::npos) base.resize(dash);
    strip_repeated(base, "PSMT");
    strip_repeated(base, "MT");
    strip_repeated(base, "PS");
    if (base.empty()) return "宋体";
    std::string lower = util::lower_ascii(base);
    for (const auto& row : FAMILY_TABLE) {
        if (lower == row.key) return row.family;
    }
    return base;
}

std::string installed_family_for(std::string_view raw) {
    // The name is the same for most characters of a page: the last answer is kept.
    thread_local std::string last_raw, last_family;
    // Tells an empty name already looked up from no lookup yet, since last_raw starts out empty.
    // The three variables are per thread and need no lock.
    thread_local bool have = false;
    if (have && raw == last_raw) return last_family;
    // Office programs split a face into several PDF fonts and name each after
    // the face's PostScript name with a suffix ("NotoSerifCJKjp-Regular-VKana"):
    // the name is tried whole, then without its last parts.
    std::string name = clean_font_name(raw);
    std::optional<render::NamedFace> face;
    // At most four names are tried, each one dash part shorter: "NotoSerifCJKjp-Regular-VKana",
    // "NotoSerifCJKjp-Regular", "NotoSerifCJKjp". The loop ends early on a match, or when no dash
    // is left to cut at.
    for (int k = 0; k < 4 && !name.empty() && !face; ++k) {
        face = render::face_by_postscript_name(name);
        size_t dash = name.rfind('-');
        if (dash == std::string::npos || dash == 0) break;
        name.resize(dash);
    }
    last_raw = std::string(raw);
    // The fallback starts again from the raw name, because the loop above has shortened its own
    // copy.
    last_family = face ? face->family : font_family_for(raw);
    have = true;
    return last_family;
}

// Exact values only: 650 or 1000 does not count as bold.
bool weight_is_bold(int weight) { return weight == 600 || weight == 700 || weight == 800 || weight == 900; }

// Either the weight or a word in the name is enough. read_text_layer passes -1 so that the name
// alone decides and can be cached, then adds the weight for each object.
bool font_is_bold(int weight, std::string_view raw) {
    if (weight_is_bold(weight)) return true;
    std::string n = util::lower_ascii(clean_font_name(raw));
    return n.find("bold") != std::string::npos || n.find("heavy") != std::string::npos ||
           n.find("black") != std::string::npos;
}

bool font_is_italic(std::string_view raw) {
    std::string n = util::lower_ascii(clean_font_name(raw));
    return n.find("italic") != std::string::npos || n.find("oblique") != std::string::npos;
}

// Angle of the baseline in degrees, above -180 and up to 180, from the first two matrix values:
// (0, 1) gives 90. Upright text returns exactly 0, free of rounding noise, and so does a matrix
// with both values zero.
double char_angle(double a, double b) {
    if (a >= 0 && std::fabs(b) < 0.000000001) return 0;
    double deg = std::atan2(b, a) * kDegPerRad;
    if (deg <= -180) deg += 360;
    return deg;
}

std::array<double, 6> object_matrix(pdfium::FPDF_PAGEOBJECT obj) {
    pdfium::FS_MATRIX m{};
    if (!api().FPDFPageObj_GetMatrix(obj, &m)) return {1, 0, 0, 1, 0, 0};
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}

// With strict set, an object without a matrix has no key; otherwise the identity stands in.
// Missing bounds give no key either way.
std::optional<TextKey> object_text_key(pdfium::FPDF_PAGEOBJECT obj, bool strict) {
    const auto& a = api();
    std::array<double, 6> m{1, 0, 0, 1, 0, 0};
    pdfium::FS_MATRIX fm{};
    if (a.FPDFPageObj_GetMatrix(obj, &fm)) {
        m = {fm.a, fm.b, fm.c, fm.d, fm.e, fm.f};
    } else if (strict) {
        return std::nullopt;
    }
    pdfium::FS_QUADPOINTSF q{};
    if (!a.FPDFPageObj_GetRotatedBounds(obj, &q)) return std::nullopt;
    // The four corners of the rotated outline are reduced to an upright box: least x, least y,
    // greatest x, greatest y.
    std::array<double, 4> box{std::min({q.x1, q.x2, q.x3, q.x4}), std::min({q.y1, q.y2, q.y3, q.y4}),
                              std::max({q.x1, q.x2, q.x3, q.x4}), std::max({q.y1, q.y2, q.y3, q.y4})};
    return text_key(m, box);
}

namespace {

// What a character takes from its text object: PDFium answers the font, its
// size, the colour and the matrix of a character from the object it belongs
// to, so they are asked once per object rather than once per character (a
// long bid has some 400,000 characters in a few thousand objects).
struct ObjectLook {
    int mode = 0;
    // Empty when the character has no object or the object gave no key; such characters end up in
    // the unkeyed list.
    std::optional<TextKey> key;
    // When false, the character keeps the default colour and alpha of PageChar.
    bool has_colour = false;
    write::Rgb colour;
    uint8_t alpha = 255;
    double angle = 0;
    // In points and with the matrix scale applied; read_text_layer converts it to millimetres.
    double size_pt = 0;
    std::string name;
    int weight = 0;
};

// Character i speaks for its whole object. The object may be null: the mode is then plain fill and
// there is no key, but font, colour and matrix are still asked through the character.
ObjectLook look_of(pdfium::FPDF_TEXTPAGE tp, int i, pdfium::FPDF_PAGEOBJECT obj) {
    const auto& a = api();
    ObjectLook o;
    o.key = obj ? object_text_key(obj, true) : std::nullopt;
    o.mode = obj ? a.FPDFTextObj_GetTextRenderMode(obj) : 0;
    // An unknown mode is treated as 0, plain fill, so the text stays visible.
    if (o.mode < 0 || o.mode > 7) o.mode = 0;
    unsigned int r = 0, g = 0, b = 0, al = 255;
    if (a.FPDFText_GetFillColor(tp, i, &r, &g, &b, &al)) {
        o.has_colour = true;
        o.colour = {static_cast<uint8_t>(std::min(r, 255u)), static_cast<uint8_t>(std::min(g, 255u)),
                    static_cast<uint8_t>(std::min(b, 255u))};
        // A reported alpha of 0 is taken as fully opaque.
        o.alpha = al == 0 ? 255 : static_cast<uint8_t>(std::min(al, 255u));
    }
    double font_size = round_f32(a.FPDFText_GetFontSizeD(tp, i));
    pdfium::FS_MATRIX cm{};
    if (a.FPDFText_GetMatrix(tp, i, &cm)) {
        o.angle = char_angle(cm.a, cm.b);
        // The length of the matrix's vertical axis scales the font size, whatever the rotation: a
        // size of 1 with c = 0 and d = 12 gives 12 points. Without a matrix the size and angle
        // stay 0.
        o.size_pt = font_size * std::hypot(static_cast<double>(cm.c), static_cast<double>(cm.d));
    }
    o.name = font_name_of(tp, i);
    o.weight = a.FPDFText_GetFontWeight(tp, i);
    return o;
}

}  // namespace

// Walks the characters once, filters them, and files each one under its object's key, or in the
// unkeyed list. Within a group the order of the text layer is kept. H is the page height in
// points, needed to turn the y axis over.
TextGroups read_text_layer(pdfium::FPDF_PAGE page, double H) {
    const auto& a = api();
    TextGroups out;
    pdfium::FPDF_TEXTPAGE tp = a.FPDFText_LoadPage(page);
    if (!tp) return out;
    int count = a.FPDFText_CountChars(tp);
    pdfium::FPDF_PAGEOBJECT last_obj = nullptr;
    ObjectLook look;
    std::string last_name, name_family;
    bool have_name = false, name_bold = false, name_italic = false;
    for (int i = 0; i < count; ++i) {
        // Generated characters are spaces and line breaks PDFium inserts itself; they are not
        // drawn on the page.
        if (a.FPDFText_IsGenerated(tp, i) == 1) continue;
        uint32_t c = a.FPDFText_GetUnicode(tp, i);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) continue;
        if (is_control_like(c)) {
            // PDFium may report a line-end hyphen as a control code, so that case is rescued as a
            // plain hyphen before the rest are dropped.
            if (a.FPDFText_IsHyphen(tp, i) != 1) continue;
            c = U'-';
        }
        double ox = 0, oy = 0;
        if (!a.FPDFText_GetCharOrigin(tp, i, &ox, &oy)) continue;
        PageChar pc;
        pc.ch = c;
        pc.x = round_f32(ox) * MM_PER_PT;
        // PDF measures y up from the bottom, the output down from the top: with H = 842 and an
        // origin at 800, the character lies 42 points below the top edge.
        pc.y = (H - round_f32(oy)) * MM_PER_PT;

        // A text object's characters come one after another: what they take
        // from it is looked up once for the run. A character of no object is
        // asked on its own.
        pdfium::FPDF_PAGEOBJECT obj = a.FPDFText_GetTextObject(tp, i);
        if (!obj || obj != last_obj) {
            look = look_of(tp, i, obj);
            last_obj = obj;
            // What the font's name says is worked out once per name (a page uses a few).
            if (!have_name || look.name != last_name) {
                last_name = look.name;
                have_name = true;
                name_bold = font_is_bold(-1, last_name);
                name_italic = font_is_italic(last_name);
                name_family = installed_family_for(last_name);
            }
        }
        const int mode = look.mode;
        // In the PDF render modes, 4 to 7 repeat 0 to 3 and also add to the clip. Modes 3 and 7
        // paint nothing, so both flags stay false.
        pc.stroke = mode == 1 || mode == 2 || mode == 5 || mode == 6;
        pc.fill = mode == 0 || mode == 2 || mode == 4 || mode == 6;
        if (look.has_colour) {
            pc.colour = look.colour;
            pc.alpha = look.alpha;
        }
        pc.angle = look.angle;
        pc.size = look.size_pt * MM_PER_PT;
        pc.bold = name_bold || weight_is_bold(look.weight);
        pc.italic = name_italic;
        pc.family = name_family;

        if (look.key) {
            // The offered index is the one a new group would get. If the key exists, emplace keeps
            // the old index and no group is added, so the index and the groups stay in step.
            auto [it, fresh] = out.index.emplace(*look.key, out.groups.size());
            if (fresh) out.groups.emplace_back();
            out.groups[it->second].push_back(std::move(pc));
        } else {
            out.unkeyed.push_back(std::move(pc));
        }
    }
    a.FPDFText_ClosePage(tp);
    return out;
}

// Moves one group into pending, dropping characters outside the clip or fully transparent. Clip
// and positions must be in the same units, and it is a character's origin that is tested, not its
// glyph box.
void emit_group(std::vector<PageChar>& group, const Clip& clip, double fill_factor, double stroke_factor,
                std::vector<PageChar>& pending) {
    std::vector<PageChar> chars;
    // The group is emptied before the early returns, so its characters are released once at most,
    // even when they turn out to be hidden.
    chars.swap(group);
    if (clip && clip_empty(*clip)) return;
    if (fill_factor <= 0 && stroke_factor <= 0) return;
    for (auto& c : chars) {
        if (clip) {
            const auto& k = *clip;
            if (c.x < k[0] - 0.1 || c.x > k[2] + 0.1 || c.y < k[1] - 0.1 || c.y > k[3] + 0.1) continue;
        }
        // A character both filled and stroked follows the fill factor. With factor 0.5 and alpha
        // 255, the product 127.5 rounds to 128.
        double f = std::clamp(c.fill ? fill_factor : stroke_factor, 0.0, 1.0);
        double na = std::clamp(std::round(f * c.alpha), 0.0, 255.0);
        if (na <= 0) continue;
        c.alpha = static_cast<uint8_t>(na);
        pending.push_back(std::move(c));
    }
}

// Merges neighbours of equal style that follow one another along the baseline. Each character is
// compared with the one before it, not with the start of the run, and the run takes its style,
// size and angle from its first character.
std::vector<write::TextRun> text_runs(const std::vector<PageChar>& chars) {
    std::vector<write::TextRun> runs;
    const PageChar* prev = nullptr;
    for (const auto& q : chars) {
        bool join = false;
        if (prev) {
            const PageChar& p = *prev;
            if (q.family == p.family && q.bold == p.bold && q.italic == p.italic && q.fill == p.fill &&
                q.stroke == p.stroke && q.colour.r == p.colour.r && q.colour.g == p.colour.g &&
                q.colour.b == p.colour.b && q.alpha == p.alpha && std::fabs(q.size - p.size) < 0.01 &&
                std::fabs(q.angle - p.angle) < 0.5) {
                double th = q.angle * kRadPerDeg;
                double dx = q.x - p.x, dy = q.y - p.y;
                // The step is turned into the text's own direction, with y pointing down: at 90
                // degrees a step of (0, -5) counts as 5 forward and 0 sideways. It may go back by
                // less than 0.01 and sideways by less than 5% of the size, 0.2 for size 4. Forward
                // gaps have no limit, since the positions carry them.
                join = std::cos(th) * dx - std::sin(th) * dy > -0.01 &&
                       std::fabs(std::sin(th) * dx + std::cos(th) * dy) < std::max(q.size, 0.5) * 0.05;
            }
        }
        if (!join) {
            write::TextRun t;
            // The outline width is 3% of the size: 0.12 for size 4.
            if (q.stroke) t.stroke = q.size * 0.03;
            t.family = q.family;
            t.bold = q.bold;
            t.italic = q.italic;
            t.size = q.size;
            t.angle = q.angle;
            t.fill = q.fill;
            t.color = q.colour;
            t.alpha = q.alpha;
            runs.push_back(std::move(t));
        }
        // Characters and positions grow together, because add_text pairs them by index.
        runs.back().chars.push_back(q.ch);
        runs.back().positions.emplace_back(q.x, q.y);
        prev = &q;
    }
    return runs;
}

// Writes the pending characters in the order they were released and empties the list, so a second
// call adds nothing. The counters are added to, never reset; white space is left out of
// char_count.
void flush_text(std::vector<PageChar>& pending, write::OfdWriter& w, uint64_t& run_count, uint64_t& char_count) {
    if (pending.empty()) return;
    for (const auto& run : text_runs(pending)) {
        write::add_text(w, run);
        ++run_count;
        for (char32_t c : run.chars) {
            if (!util::is_white_space(c)) ++char_count;
        }
    }
    pending.clear();
}

}  // namespace telka_desktop_lib::store::ofd::from_pdf

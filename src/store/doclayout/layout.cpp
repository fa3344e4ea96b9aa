/*
 * Turns the typesetting choices into setting rows and JSON and back, and supplies the presets and
 * font lists to choose from. Loading starts from the defaults, overlays each readable row and ends
 * in clamp_layout; saving clamps first and then writes one text per key. The key list, the stored
 * texts and the indexes used while loading are tied together by position alone, so a field must be
 * added at the same place in all three. JSON input is parsed without clamping, and the bounds take
 * effect when the layout is saved.
 */
#include "store/doclayout/layout.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "store/records/setting.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::doclayout {

namespace json = ipc::json;

// These names serve reading, while vorla_json_write spells its keys by hand. The two must agree or
// a written layout cannot be read back.
VORLA_JSON_RECORD(DocLayout, "DocLayout",
                  json::req("bodyFontPt", &DocLayout::bodyFontPt),
                  json::req("bodyFontCn", &DocLayout::bodyFontCn),
                  json::req("headingFontCn", &DocLayout::headingFontCn),
                  json::req("fontEn", &DocLayout::fontEn),
                  json::req("lineSpacing", &DocLayout::lineSpacing),
                  json::req("marginTopMm", &DocLayout::marginTopMm),
                  json::req("marginRightMm", &DocLayout::marginRightMm),
                  json::req("marginBottomMm", &DocLayout::marginBottomMm),
                  json::req("marginLeftMm", &DocLayout::marginLeftMm),
                  json::req("firstLineIndentChars", &DocLayout::firstLineIndentChars),
                  json::req("headingNumbering", &DocLayout::headingNumbering),
                  json::req("toc", &DocLayout::toc),
                  json::req("footerText", &DocLayout::footerText),
                  json::req("factSourceAppendix", &DocLayout::factSourceAppendix),
                  json::req("stripChapterPrefix", &DocLayout::stripChapterPrefix),
                  json::req("chapterNewPage", &DocLayout::chapterNewPage),
                  json::req("tocLevels", &DocLayout::tocLevels))

Status vorla_json_read(json::Reader& r, DocLayout& v) { return json::RecordRead<DocLayout>::read(r, v); }

void vorla_json_write(json::Writer& w, const DocLayout& l) {
    w.begin_object();
    auto f = [&](const char* k, float v) {
        w.key(k);
        // The number goes in as raw text from float_text, so 25.4f appears as 25.4 and not as its
        // longer double expansion. A non-finite value becomes 0, because JSON has no form for it.
        w.raw(float_text(v));
    };
    auto s = [&](const char* k, const std::string& v) {
        w.key(k);
        w.value(v);
    };
    auto b = [&](const char* k, bool v) {
        w.key(k);
        w.value(v);
    };
    f("bodyFontPt", l.bodyFontPt);
    s("bodyFontCn", l.bodyFontCn);
    s("headingFontCn", l.headingFontCn);
    s("fontEn", l.fontEn);
    f("lineSpacing", l.lineSpacing);
    f("marginTopMm", l.marginTopMm);
    f("marginRightMm", l.marginRightMm);
    f("marginBottomMm", l.marginBottomMm);
    f("marginLeftMm", l.marginLeftMm);
    f("firstLineIndentChars", l.firstLineIndentChars);
    b("headingNumbering", l.headingNumbering);
    b("toc", l.toc);
    s("footerText", l.footerText);
    b("factSourceAppendix", l.factSourceAppendix);
    b("stripChapterPrefix", l.stripChapterPrefix);
    b("chapterNewPage", l.chapterNewPage);
    w.key("tocLevels");
    // uint8_t is a character type in practice; the cast makes sure that a number is written.
    w.value(static_cast<unsigned>(l.tocLevels));
    w.end_object();
}

namespace {

float bounded(float v, float lo, float hi, float fallback) {
    // NaN fails both comparisons below and would pass through unchanged, so it is caught first.
    // Infinity also takes the fallback rather than the nearest bound.
    if (!std::isfinite(v)) return fallback;
    return v < lo ? lo : v > hi ? hi : v;
}

std::optional<float> read_float_text(std::string_view raw) {
    // strtof needs a terminated string, which a string_view does not promise, hence the copy.
    std::string t(util::trim_ws(raw));
    if (t.empty()) return std::nullopt;
    // strtof reads sign, fraction, exponent, "inf" and "nan"; all of it must be used.
    const char* b = t.c_str();
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(b, &end);
    // Trailing text rejects the whole value: "10.5" is read, "10.5pt" is not. "nan" and "inf" do
    // pass here and are replaced by the default in clamp_layout.
    if (end == b || *end != '\0') return std::nullopt;
    return v;
}

std::optional<std::uint8_t> read_u8_text(std::string_view raw) {
    std::string_view t = util::trim_ws(raw);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // Three digits at most keep n at 999 or below, so the sum cannot overflow before the range
    // test. "+3" gives 3, while "256", "-1" and "0003" give nothing.
    if (t.empty() || t.size() > 3) return std::nullopt;
    unsigned n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

bool read_bool_text(std::string_view raw) {
    std::string_view t = util::trim_ws(raw);
    // There is no unreadable case: text other than "1" or "true" in some letter case means false,
    // so a stored "yes" turns a flag off instead of keeping its default.
    return t == "1" || util::lower_ascii(t) == "true";
}

}  // namespace

DocLayout default_layout() { return DocLayout{}; }

std::string clean_font_name(std::string_view name, std::string_view fallback) {
    std::string_view t = util::trim_ws(name);
    // Quotes and "<" delimit attribute values and tags in markup. A name holding one is replaced
    // by the fallback as a whole, not trimmed down to what is left.
    if (t.empty() || t.find_first_of("\"'<") != std::string_view::npos) return std::string(fallback);
    return util::take_chars(t, 64);
}

// Out-of-range numbers move to the nearest bound, so a body size of 50 becomes 36 and one of 3
// becomes 6. Non-finite numbers and unusable font names take the default instead.
DocLayout clamp_layout(const DocLayout& in) {
    const DocLayout d = default_layout();
    DocLayout l = in;
    l.bodyFontPt = bounded(l.bodyFontPt, 6, 36, d.bodyFontPt);
    l.lineSpacing = bounded(l.lineSpacing, 1, 3, d.lineSpacing);
    l.marginTopMm = bounded(l.marginTopMm, 5, 60, d.marginTopMm);
    l.marginRightMm = bounded(l.marginRightMm, 5, 60, d.marginRightMm);
    l.marginBottomMm = bounded(l.marginBottomMm, 5, 60, d.marginBottomMm);
    l.marginLeftMm = bounded(l.marginLeftMm, 5, 60, d.marginLeftMm);
    l.firstLineIndentChars = bounded(l.firstLineIndentChars, 0, 4, d.firstLineIndentChars);
    l.bodyFontCn = clean_font_name(l.bodyFontCn, d.bodyFontCn);
    l.headingFontCn = clean_font_name(l.headingFontCn, d.headingFontCn);
    l.fontEn = clean_font_name(l.fontEn, d.fontEn);
    std::string footer;
    // Angle brackets are removed before the cut, so the 80 characters count what remains. Working
    // byte by byte is fine because an ASCII byte does not occur inside a multi-byte UTF-8
    // character.
    for (char c : l.footerText)
        if (c != '<' && c != '>') footer.push_back(c);
    l.footerText = util::take_chars(footer, 80);
    // The field is unsigned, so zero is the one value below the range of 1 to 5.
    if (l.tocLevels == 0) l.tocLevels = 1;
    if (l.tocLevels > 5) l.tocLevels = 5;
    return l;
}

const std::vector<std::string_view>& setting_keys() {
    // load_layout addresses these keys by index and save_layout pairs them with stored_texts, so
    // moving a key would store one field under another's name.
    static const std::vector<std::string_view> keys = {
        "word.bodyFontPt",     "word.bodyFontCn",     "word.headingFontCn",       "word.fontEn",
        "word.lineSpacing",    "word.marginTopMm",    "word.marginRightMm",       "word.marginBottomMm",
        "word.marginLeftMm",   "word.firstLineIndentChars", "word.headingNumbering", "word.toc",
        "word.footerText",     "word.factSourceAppendix",   "word.stripChapterPrefix", "word.chapterNewPage",
        "word.tocLevels"};
    return keys;
}

std::string float_text(float v) {
    if (!std::isfinite(v)) return "0";
    char buf[64];
    // Fixed format without a precision gives the shortest text that reads back the same: 10.5f is
    // "10.5" and 2.0f is "2". The buffer is ample, as even the largest float has 39 integer
    // digits.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::vector<std::string> stored_texts(const DocLayout& l) {
    // Flags are stored as "1" and "0", which read_bool_text understands.
    auto b = [](bool v) { return std::string(v ? "1" : "0"); };
    return {float_text(l.bodyFontPt),
            l.bodyFontCn,
            l.headingFontCn,
            l.fontEn,
            float_text(l.lineSpacing),
            float_text(l.marginTopMm),
            float_text(l.marginRightMm),
            float_text(l.marginBottomMm),
            float_text(l.marginLeftMm),
            float_text(l.firstLineIndentChars),
            b(l.headingNumbering),
            b(l.toc),
            l.footerText,
            b(l.factSourceAppendix),
            b(l.stripChapterPrefix),
            b(l.chapterNewPage),
            std::to_string(static_cast<unsigned>(l.tocLevels))};
}

DocLayout load_layout(store::Conn& conn) {
    DocLayout l = default_layout();
    const auto& keys = setting_keys();
    auto text = [&](std::size_t i) -> std::optional<std::string> {
        auto r = store::setting::get(conn, keys[i]);
        // A failed read and an absent row look the same to the readers below, so neither stops the
        // load.
        if (!r.ok() || !r.value()) return std::nullopt;
        return *r.value();
    };
    auto flt = [&](std::size_t i, float& field) {
        if (auto t = text(i))
            if (auto v = read_float_text(*t)) field = *v;
    };
    auto font = [&](std::size_t i, std::string& field) {
        // A blank font row keeps the default, since a font name cannot usefully be empty.
        if (auto t = text(i); t && !util::is_blank(*t)) field = *t;
    };
    auto flag = [&](std::size_t i, bool& field) {
        if (auto t = text(i)) field = read_bool_text(*t);
    };
    flt(0, l.bodyFontPt);
    font(1, l.bodyFontCn);
    font(2, l.headingFontCn);
    font(3, l.fontEn);
    flt(4, l.lineSpacing);
    flt(5, l.marginTopMm);
    flt(6, l.marginRightMm);
    flt(7, l.marginBottomMm);
    flt(8, l.marginLeftMm);
    flt(9, l.firstLineIndentChars);
    flag(10, l.headingNumbering);
    flag(11, l.toc);
    // Unlike a font, an empty footer text is accepted, so a stored footer can be switched off.
    if (auto t = text(12)) l.footerText = *t;
    flag(13, l.factSourceAppendix);
    flag(14, l.stripChapterPrefix);
    flag(15, l.chapterNewPage);
    if (auto t = text(16))
        if (auto v = read_u8_text(*t)) l.tocLevels = *v;
    // The rows were taken as found; this last step brings hand-edited values such as a margin of
    // 500 into range.
    return clamp_layout(l);
}

Status save_layout(store::Conn& conn, const DocLayout& layout) {
    auto texts = stored_texts(clamp_layout(layout));
    const auto& keys = setting_keys();
    // No transaction is opened here. If a write fails, the keys before it already hold their new
    // texts unless the caller wraps the call in a transaction.
    for (std::size_t i = 0; i < keys.size(); ++i) VORLA_CHECK(store::setting::set(conn, keys[i], texts[i], false));
    return {};
}

Result<DocLayout> layout_from_json(std::string_view json_text) { return json::read_text<DocLayout>(json_text); }

std::string layout_json(const DocLayout& l) { return json::to_text(l); }

// Each preset starts from the defaults and changes just the fields that set it apart, so a new
// default carries over to the others. The values lie within the clamp_layout bounds and are saved
// unchanged.
std::vector<LayoutPreset> presets() {
    std::vector<LayoutPreset> out;
    out.push_back({"default", "默认 · 仿宋五号 1.5 倍", "招标文件未规定排版时的通用口径。", default_layout()});
    DocLayout s = default_layout();
    s.bodyFontPt = 12;
    s.bodyFontCn = "宋体";
    out.push_back({"songti-xiaosi", "宋体小四 · 1.5 倍",
                   "招标文件写明「正文宋体小四、行距 1.5 倍」时选它（最常见的硬性要求）。", s});
    DocLayout g = default_layout();
    g.bodyFontPt = 16;
    g.bodyFontCn = "仿宋_GB2312";
    g.lineSpacing = 1.75f;
    g.marginTopMm = 37;
    g.marginRightMm = 26;
    g.marginBottomMm = 35;
    g.marginLeftMm = 28;
    out.push_back({"gongwen", "公文式 · 仿宋_GB2312 三号",
                   "参照 GB/T 9704 党政机关公文格式：仿宋_GB2312 三号、行距略宽、页边距上 37mm 下 35mm。", g});
    DocLayout c = default_layout();
    c.bodyFontPt = 12;
    c.bodyFontCn = "宋体";
    c.lineSpacing = 1.25f;
    c.marginTopMm = c.marginRightMm = c.marginBottomMm = c.marginLeftMm = 20;
    out.push_back({"compact", "紧凑 · 宋体小四 1.25 倍", "页数有上限（如「投标文件正文不超过 100 页」）时压缩篇幅用。", c});
    return out;
}

const std::vector<std::string>& fonts_cn() {
    static const std::vector<std::string> v = {"仿宋", "仿宋_GB2312", "宋体", "黑体", "楷体", "楷体_GB2312", "微软雅黑", "等线"};
    return v;
}

const std::vector<std::string>& fonts_en() {
    static const std::vector<std::string> v = {"Times New Roman", "Arial", "Calibri", "Cambria", "Georgia"};
    return v;
}

std::string options_json() {
    json::Writer w;
    w.begin_object();
    w.key("presets");
    w.begin_array();
    for (const auto& p : presets()) {
        w.begin_object();
        w.key("key");
        w.value(p.key);
        w.key("label");
        w.value(p.label);
        w.key("desc");
        w.value(p.desc);
        w.key("layout");
        // layout_json already yields JSON, so it is inserted raw; passed as a value it would
        // become a quoted string.
        w.raw(layout_json(p.layout));
        w.end_object();
    }
    w.end_array();
    w.key("fontsCn");
    w.begin_array();
    for (const auto& f : fonts_cn()) w.value(f);
    w.end_array();
    w.key("fontsEn");
    w.begin_array();
    for (const auto& f : fonts_en()) w.value(f);
    w.end_array();
    w.end_object();
    return std::move(w).take();
}

}  // namespace telka_desktop_lib::doclayout

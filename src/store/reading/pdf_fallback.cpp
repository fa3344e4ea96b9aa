#include "store/reading/pdf_fallback.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <unicode/ucnv.h>

#include <atomic>
#include <chrono>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "store/reading/pdf_content.hpp"
#include "store/reading/pdf_streams.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::pdf_fallback {

namespace {

using util::utf8_append;

// Decodes a stream into `out` while `out` stays within `cap` bytes (throws past it).
bool stream_data(QPDFObjectHandle s, uint64_t cap, std::string& out) {
    uint64_t left = cap > out.size() ? cap - out.size() : 0;
    return pdf_streams::decode_within(s, left, out);
}

// ---- glyph names (enough for Differences arrays of text fonts) ----

const std::unordered_map<std::string, uint32_t>& glyph_names() {
    static const std::unordered_map<std::string, uint32_t> m = [] {
        std::unordered_map<std::string, uint32_t> g;
        const char* ascii[] = {"space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
                               "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen",
                               "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven",
                               "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at"};
        for (uint32_t i = 0; i < sizeof ascii / sizeof *ascii; ++i) g[ascii[i]] = 0x20 + i;
        for (char c = 'A'; c <= 'Z'; ++c) g[std::string(1, c)] = static_cast<uint32_t>(c);
        for (char c = 'a'; c <= 'z'; ++c) g[std::string(1, c)] = static_cast<uint32_t>(c);
        const char* mid[] = {"bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave"};
        for (uint32_t i = 0; i < 6; ++i) g[mid[i]] = 0x5B + i;
        g["braceleft"] = 0x7B; g["bar"] = 0x7C; g["braceright"] = 0x7D; g["asciitilde"] = 0x7E;
        const char* latin1[] = {"nbspace", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
                                "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "sfthyphen",
                                "registered", "macron", "degree", "plusminus", "twosuperior", "threesuperior", "acute",
                                "mu", "paragraph", "periodcentered", "cedilla", "onesuperior", "ordmasculine",
                                "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown", "Agrave",
                                "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave",
                                "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
                                "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
                                "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn",
                                "germandbls", "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae",
                                "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute",
                                "icircumflex", "idieresis", "eth", "ntilde", "ograve", "oacute", "ocircumflex",
                                "otilde", "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex",
                                "udieresis", "yacute", "thorn", "ydieresis"};
        for (uint32_t i = 0; i < sizeof latin1 / sizeof *latin1; ++i) g[latin1[i]] = 0xA0 + i;
        g["quoteleft"] = 0x2018; g["quoteright"] = 0x2019; g["quotedblleft"] = 0x201C; g["quotedblright"] = 0x201D;
        g["quotesinglbase"] = 0x201A; g["quotedblbase"] = 0x201E; g["endash"] = 0x2013; g["emdash"] = 0x2014;
        g["bullet"] = 0x2022; g["ellipsis"] = 0x2026; g["trademark"] = 0x2122; g["Euro"] = 0x20AC;
        g["dagger"] = 0x2020; g["daggerdbl"] = 0x2021; g["perthousand"] = 0x2030; g["minus"] = 0x2212;
        g["fi"] = 0xFB01; g["fl"] = 0xFB02; g["florin"] = 0x0192; g["circumflex"] = 0x02C6; g["tilde"] = 0x02DC;
        g["guilsinglleft"] = 0x2039; g["guilsinglright"] = 0x203A; g["OE"] = 0x0152; g["oe"] = 0x0153;
        g["Scaron"] = 0x0160; g["scaron"] = 0x0161; g["Zcaron"] = 0x017D; g["zcaron"] = 0x017E;
        g["Ydieresis"] = 0x0178; g["dotlessi"] = 0x0131; g["Lslash"] = 0x0141; g["lslash"] = 0x0142;
        g["fraction"] = 0x2044; g["ring"] = 0x02DA; g["caron"] = 0x02C7; g["breve"] = 0x02D8;
        g["dotaccent"] = 0x02D9; g["hungarumlaut"] = 0x02DD; g["ogonek"] = 0x02DB; g["space"] = 0x20;
        g["nonbreakingspace"] = 0xA0; g["uni00A0"] = 0xA0;
        return g;
    }();
    return m;
}

std::optional<uint32_t> glyph_to_unicode(const std::string& name) {
    auto& g = glyph_names();
    if (auto it = g.find(name); it != g.end()) return it->second;
    auto hex = [](const std::string& s) -> std::optional<uint32_t> {
        if (s.empty() || s.size() > 6) return std::nullopt;
        uint32_t v = 0;
        for (char c : s) {
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        return v;
    };
    // Only Unicode scalar values: anything else would make the page text invalid UTF-8.
    std::optional<uint32_t> v;
    if (name.size() == 7 && name.rfind("uni", 0) == 0) v = hex(name.substr(3));
    else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') v = hex(name.substr(1));
    if (v && !reading::is_scalar_value(*v)) return std::nullopt;
    return v;
}

// ---- ICU single-code decoding ----

class Icu {
public:
    explicit Icu(const char* name) {
        UErrorCode st = U_ZERO_ERROR;
        cnv_ = ucnv_open(name, &st);
        if (U_FAILURE(st)) cnv_ = nullptr;
        if (cnv_) {
            st = U_ZERO_ERROR;
            ucnv_setToUCallBack(cnv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
        }
    }
    ~Icu() { if (cnv_) ucnv_close(cnv_); }
    Icu(const Icu&) = delete;
    Icu& operator=(const Icu&) = delete;
    bool ok() const { return cnv_ != nullptr; }
    // Unicode of one code (bytes), appended as UTF-8; false when unmapped.
    bool decode(const unsigned char* p, size_t n, std::string& out) {
        if (!cnv_) return false;
        UChar buf[8];
        UErrorCode st = U_ZERO_ERROR;
        ucnv_reset(cnv_);
        int32_t len = ucnv_toUChars(cnv_, buf, 8, reinterpret_cast<const char*>(p), static_cast<int32_t>(n), &st);
        if (U_FAILURE(st) || len <= 0) return false;
        bool any = false;
        for (int32_t i = 0; i < len; ++i) {
            uint32_t c = buf[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len) {
                c = 0x10000 + ((c - 0xD800) << 10) + (buf[i + 1] - 0xDC00);
                ++i;
            }
            if (c == 0xFFFD || c == 0x1A) continue;
            utf8_append(out, c);
            any = true;
        }
        return any;
    }

private:
    UConverter* cnv_ = nullptr;
};

// ---- ToUnicode CMaps ----

struct CodeRange {
    std::vector<unsigned char> lo, hi;
};

struct ToUnicodeMap {
    std::vector<CodeRange> space;
    std::unordered_map<uint64_t, std::string> map;  // (len << 32 | code) -> UTF-8
};

uint64_t code_key(const unsigned char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return (static_cast<uint64_t>(n) << 32) | (v & 0xFFFFFFFFULL);
}

std::string utf16be_to_utf8(const std::vector<unsigned char>& b) {
    std::string out;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t c = (static_cast<uint32_t>(b[i]) << 8) | b[i + 1];
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < b.size()) {
            uint32_t lo = (static_cast<uint32_t>(b[i + 2]) << 8) | b[i + 3];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0) continue;
        utf8_append(out, c);
    }
    if (b.size() == 1 && b[0]) utf8_append(out, b[0]);
    return out;
}

struct CMapTok {
    enum Kind { Hex, Word, Open, Close, Name, End } kind;
    std::string s;
    std::vector<unsigned char> bytes;
};

class CMapLexer {
public:
    explicit CMapLexer(const std::string& d) : d_(d) {}
    CMapTok next() {
        while (i_ < d_.size()) {
            char c = d_[i_];
            if (c == '%') { while (i_ < d_.size() && d_[i_] != '\n' && d_[i_] != '\r') ++i_; continue; }
            if (std::isspace(static_cast<unsigned char>(c))) { ++i_; continue; }
            break;
        }
        if (i_ >= d_.size()) return {CMapTok::End, {}, {}};
        char c = d_[i_];
        if (c == '<' && i_ + 1 < d_.size() && d_[i_ + 1] == '<') { i_ += 2; return {CMapTok::Word, "<<", {}}; }
        if (c == '>' && i_ + 1 < d_.size() && d_[i_ + 1] == '>') { i_ += 2; return {CMapTok::Word, ">>", {}}; }
        if (c == '<') {
            ++i_;
            std::string hex;
            while (i_ < d_.size() && d_[i_] != '>') {
                if (std::isxdigit(static_cast<unsigned char>(d_[i_]))) hex.push_back(d_[i_]);
                ++i_;
            }
            ++i_;
            if (hex.size() % 2) hex.push_back('0');
            std::vector<unsigned char> b;
            for (size_t k = 0; k < hex.size(); k += 2) b.push_back(static_cast<unsigned char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
            return {CMapTok::Hex, {}, std::move(b)};
        }
        if (c == '[') { ++i_; return {CMapTok::Open, {}, {}}; }
        if (c == ']') { ++i_; return {CMapTok::Close, {}, {}}; }
        if (c == '(') {  // literal strings only appear in headers; skip them
            int depth = 0;
            while (i_ < d_.size()) {
                if (d_[i_] == '\\') { i_ += 2; continue; }
                if (d_[i_] == '(') ++depth;
                if (d_[i_] == ')' && --depth == 0) { ++i_; break; }
                ++i_;
            }
            return {CMapTok::Word, "()", {}};
        }
        size_t s = i_;
        bool name = c == '/';
        if (name) ++i_;
        while (i_ < d_.size() && !std::isspace(static_cast<unsigned char>(d_[i_])) &&
               std::strchr("<>[]()/%", d_[i_]) == nullptr) ++i_;
        if (i_ == s) { ++i_; return {CMapTok::Word, std::string(1, c), {}}; }
        return {name ? CMapTok::Name : CMapTok::Word, d_.substr(name ? s + 1 : s, i_ - s - (name ? 1 : 0)), {}};
    }

private:
    const std::string& d_;
    size_t i_ = 0;
};

// Entries of all ToUnicode maps and width tables of one document together.
constexpr size_t kMapBudget = 2000000;

void parse_tounicode(const std::string& data, ToUnicodeMap& m, size_t& budget) {
    const size_t kMaxCMapEntries = m.map.size() + budget;
    size_t work = 8000000;  // steps over code ranges, however the ranges repeat
    CMapLexer lx(data);
    enum Mode { None, Space, Char, Range } mode = None;
    std::vector<CMapTok> ops;
    for (;;) {
        CMapTok t = lx.next();
        if (t.kind == CMapTok::End) break;
        if (t.kind == CMapTok::Word) {
            if (t.s == "begincodespacerange") { mode = Space; ops.clear(); continue; }
            if (t.s == "beginbfchar") { mode = Char; ops.clear(); continue; }
            if (t.s == "beginbfrange") { mode = Range; ops.clear(); continue; }
            if (t.s.rfind("end", 0) == 0) { mode = None; ops.clear(); continue; }
            continue;
        }
        if (mode == None) continue;
        if (mode == Range && t.kind == CMapTok::Open) {
            // <lo> <hi> [<d0> <d1> ...]
            std::vector<std::vector<unsigned char>> arr;
            for (;;) {
                CMapTok e = lx.next();
                if (e.kind == CMapTok::Close || e.kind == CMapTok::End) break;
                if (e.kind == CMapTok::Hex) arr.push_back(std::move(e.bytes));
            }
            if (ops.size() == 2 && ops[0].bytes.size() == ops[1].bytes.size() && !ops[0].bytes.empty() &&
                ops[0].bytes.size() <= 4) {
                auto lo = ops[0].bytes;
                uint64_t a = code_key(lo.data(), lo.size()) & 0xFFFFFFFFULL;
                uint64_t b = code_key(ops[1].bytes.data(), lo.size()) & 0xFFFFFFFFULL;
                for (uint64_t c = a; c <= b && c - a < arr.size() && m.map.size() < kMaxCMapEntries && work > 0; ++c, --work) {
                    m.map[(static_cast<uint64_t>(lo.size()) << 32) | c] = utf16be_to_utf8(arr[c - a]);
                }
            }
            ops.clear();
            continue;
        }
        ops.push_back(std::move(t));
        if (mode == Space && ops.size() == 2) {
            if (ops[0].kind == CMapTok::Hex && ops[1].kind == CMapTok::Hex && ops[0].bytes.size() == ops[1].bytes.size() &&
                !ops[0].bytes.empty() && ops[0].bytes.size() <= 4)
                m.space.push_back({ops[0].bytes, ops[1].bytes});
            ops.clear();
        } else if (mode == Char && ops.size() == 2) {
            if (ops[0].kind == CMapTok::Hex && !ops[0].bytes.empty() && ops[0].bytes.size() <= 4 && m.map.size() < kMaxCMapEntries) {
                std::string u;
                if (ops[1].kind == CMapTok::Hex) u = utf16be_to_utf8(ops[1].bytes);
                else if (ops[1].kind == CMapTok::Name) {
                    if (auto cp = glyph_to_unicode(ops[1].s)) utf8_append(u, *cp);
                }
                m.map[code_key(ops[0].bytes.data(), ops[0].bytes.size())] = u;
            }
            ops.clear();
        } else if (mode == Range && ops.size() == 3) {
            if (ops[0].kind == CMapTok::Hex && ops[1].kind == CMapTok::Hex && ops[2].kind == CMapTok::Hex &&
                ops[0].bytes.size() == ops[1].bytes.size() && !ops[0].bytes.empty() && ops[0].bytes.size() <= 4 &&
                !ops[2].bytes.empty()) {
                size_t len = ops[0].bytes.size();
                uint64_t a = code_key(ops[0].bytes.data(), len) & 0xFFFFFFFFULL;
                uint64_t b = code_key(ops[1].bytes.data(), len) & 0xFFFFFFFFULL;
                auto dst = ops[2].bytes;
                for (uint64_t c = a; c <= b && m.map.size() < kMaxCMapEntries && work > 0; ++c, --work) {
                    auto d = dst;
                    // The last byte pair of the destination counts up with the code.
                    uint32_t off = static_cast<uint32_t>(c - a);
                    size_t k = d.size();
                    uint32_t carry = off;
                    while (k > 0 && carry) {
                        uint32_t v = d[k - 1] + (carry & 0xFF);
                        carry = (carry >> 8) + (v >> 8);
                        d[k - 1] = static_cast<unsigned char>(v & 0xFF);
                        --k;
                    }
                    m.map[(static_cast<uint64_t>(len) << 32) | c] = utf16be_to_utf8(d);
                }
            }
            ops.clear();
        }
    }
}

// ---- fonts ----

enum class CidEnc { Identity, Ucs2, Utf16, Multibyte, Unknown };

struct Font {
    bool type0 = false;
    bool has_tounicode = false;
    ToUnicodeMap tu;
    std::array<uint32_t, 256> simple{};  // 0 = unknown
    CidEnc cid = CidEnc::Unknown;
    std::unique_ptr<Icu> icu;            // Ucs2/Utf16/Multibyte decoding
    bool sjis = false;
    // Widths in text space units / 1000.
    int first_char = 0;
    std::vector<double> widths;
    double missing_width = 500;
    double dw = 1000;
    std::unordered_map<uint32_t, double> cid_w;

    double width_of(uint32_t code) const {
        if (type0) {
            if (cid == CidEnc::Identity) {
                if (auto it = cid_w.find(code); it != cid_w.end()) return it->second;
            }
            return dw;
        }
        int64_t i = static_cast<int64_t>(code) - first_char;
        if (i >= 0 && static_cast<uint64_t>(i) < widths.size() && widths[static_cast<size_t>(i)] > 0) return widths[static_cast<size_t>(i)];
        return missing_width;
    }
};

// A number of the file, or `d`; never infinite or NaN (reals are read without the locale).
double num(QPDFObjectHandle o, double d = 0) {
    if (o.isInteger()) return static_cast<double>(o.getIntValue());
    if (o.isReal()) {
        std::string t = o.getRealValue();
        const char* b = t.data();
        const char* e = b + t.size();
        if (b != e && *b == '+') ++b;
        double v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc() || !std::isfinite(v)) return d;
        return v;
    }
    return d;
}

// Widths and character codes of the file are clamped before they become integers.
constexpr double kMaxWidth = 10000;  // glyph space units; real fonts stay far below
double width_num(QPDFObjectHandle o, double d) { return std::clamp(num(o, d), -kMaxWidth, kMaxWidth); }
uint32_t code_num(QPDFObjectHandle o) {
    double v = num(o, 0);
    if (!(v > 0)) return 0;
    return v >= 0xFFFFFF ? 0xFFFFFFu : static_cast<uint32_t>(v);
}

void fill_encoding_table(Font& f, const std::string& enc, bool truetype_default) {
    const char* icu_name = nullptr;
    if (enc == "/WinAnsiEncoding" || (enc.empty() && truetype_default)) icu_name = "windows-1252";
    else if (enc == "/MacRomanEncoding") icu_name = "macintosh";
    else if (enc == "/PDFDocEncoding") icu_name = "ISO-8859-1";
    if (icu_name) {
        Icu cv(icu_name);
        for (int c = 32; c < 256; ++c) {
            unsigned char b = static_cast<unsigned char>(c);
            std::string s;
            if (cv.decode(&b, 1, s)) {
                size_t at = 0;
                char32_t cp = s.empty() ? 0 : util::utf8_next(s, at);
                if (!s.empty() && at == s.size()) f.simple[static_cast<size_t>(c)] = cp;
            }
        }
        return;
    }
    // StandardEncoding (and unknown names): printable ASCII with the typographic quotes.
    for (int c = 32; c < 127; ++c) f.simple[static_cast<size_t>(c)] = static_cast<uint32_t>(c);
    f.simple[0x27] = 0x2019;
    f.simple[0x60] = 0x2018;
}

CidEnc cid_encoding(const std::string& name, Font& f) {
    auto ends = [&](const char* s) { return name.size() >= std::strlen(s) && name.compare(name.size() - std::strlen(s), std::string::npos, s) == 0; };
    if (name == "/Identity-H" || name == "/Identity-V") return CidEnc::Identity;
    if (name.find("-UCS2-") != std::string::npos) {
        f.icu = std::make_unique<Icu>("UTF-16BE");
        return CidEnc::Ucs2;
    }
    if (name.find("-UTF16-") != std::string::npos) {
        f.icu = std::make_unique<Icu>("UTF-16BE");
        return CidEnc::Utf16;
    }
    const char* cs = nullptr;
    if (name.rfind("/GBK", 0) == 0 || name.rfind("/GBT", 0) == 0) cs = "GB18030";
    else if (name.rfind("/GB-", 0) == 0 || name.rfind("/GBpc", 0) == 0) cs = "GB18030";
    else if (name.rfind("/B5", 0) == 0 || name.rfind("/ETen", 0) == 0 || name.rfind("/HKscs", 0) == 0) cs = "Big5-HKSCS";
    else if (name.find("RKSJ") != std::string::npos) { cs = "windows-31j"; f.sjis = true; }
    else if (name.rfind("/KSC", 0) == 0) cs = "windows-949";
    (void)ends;
    if (!cs) return CidEnc::Unknown;
    f.icu = std::make_unique<Icu>(cs);
    return f.icu->ok() ? CidEnc::Multibyte : CidEnc::Unknown;
}

std::unique_ptr<Font> load_font(QPDFObjectHandle fd, size_t& budget) {
    auto f = std::make_unique<Font>();
    if (!fd.isDictionary()) return f;
    std::string sub = fd.getKey("/Subtype").isName() ? fd.getKey("/Subtype").getName() : "";
    auto tu = fd.getKey("/ToUnicode");
    if (tu.isStream()) {
        std::string data;
        try {
            if (stream_data(tu, kMaxCMapBytes, data)) {
                parse_tounicode(data, f->tu, budget);
                f->has_tounicode = !f->tu.map.empty();
                budget -= std::min(budget, f->tu.map.size());
            }
        } catch (const std::exception&) {
            f->tu = ToUnicodeMap{};
        }
    }
    if (sub == "/Type0") {
        f->type0 = true;
        auto enc = fd.getKey("/Encoding");
        std::string name = enc.isName() ? enc.getName() : "";
        if (enc.isStream()) {
            auto cn = enc.getDict().getKey("/CMapName");
            if (cn.isName()) name = cn.getName();
        }
        f->cid = cid_encoding(name, *f);
        auto desc = fd.getKey("/DescendantFonts");
        if (desc.isArray() && desc.getArrayNItems() > 0) {
            auto d = desc.getArrayItem(0);
            if (d.isDictionary()) {
                f->dw = width_num(d.getKey("/DW"), 1000);
                auto w = d.getKey("/W");
                if (w.isArray()) {
                    int n = w.getArrayNItems();
                    for (int i = 0; i < n && f->cid_w.size() < budget;) {
                        auto a = w.getArrayItem(i);
                        if (i + 1 < n && w.getArrayItem(i + 1).isArray()) {
                            auto arr = w.getArrayItem(i + 1);
                            uint32_t c0 = code_num(a);
                            for (int k = 0; k < arr.getArrayNItems() && f->cid_w.size() < budget; ++k)
                                f->cid_w[c0 + static_cast<uint32_t>(k)] = width_num(arr.getArrayItem(k), f->dw);
                            i += 2;
                        } else if (i + 2 < n) {
                            uint32_t c0 = code_num(a), c1 = code_num(w.getArrayItem(i + 1));
                            double wv = width_num(w.getArrayItem(i + 2), f->dw);
                            for (uint32_t c = c0; c <= c1 && c - c0 < 65536 && f->cid_w.size() < budget; ++c) f->cid_w[c] = wv;
                            i += 3;
                        } else {
                            break;
                        }
                    }
                }
            }
        }
        budget -= std::min(budget, f->cid_w.size());
        return f;
    }
    // Simple fonts.
    f->first_char = static_cast<int>(std::clamp(num(fd.getKey("/FirstChar"), 0), 0.0, 255.0));
    auto ws = fd.getKey("/Widths");
    if (ws.isArray()) {
        for (int i = 0; i < ws.getArrayNItems() && i < 256; ++i) f->widths.push_back(width_num(ws.getArrayItem(i), 0));
    }
    auto fdesc = fd.getKey("/FontDescriptor");
    if (fdesc.isDictionary()) f->missing_width = width_num(fdesc.getKey("/MissingWidth"), 500);
    auto enc = fd.getKey("/Encoding");
    bool truetype = sub == "/TrueType";
    bool embedded = fdesc.isDictionary() && (fdesc.hasKey("/FontFile") || fdesc.hasKey("/FontFile2") ||
                                             fdesc.hasKey("/FontFile3"));
    if (enc.isNull() && embedded) {
        // The codes follow the embedded program's own encoding, which says nothing
        // about Unicode: without a ToUnicode map the font yields no text.
        return f;
    }
    if (enc.isName()) {
        fill_encoding_table(*f, enc.getName(), truetype);
    } else if (enc.isDictionary()) {
        auto base = enc.getKey("/BaseEncoding");
        fill_encoding_table(*f, base.isName() ? base.getName() : "", truetype);
        auto diff = enc.getKey("/Differences");
        if (diff.isArray()) {
            int code = 0;
            for (int i = 0; i < diff.getArrayNItems(); ++i) {
                auto it = diff.getArrayItem(i);
                if (it.isInteger()) code = static_cast<int>(it.getIntValue());
                else if (it.isName()) {
                    if (code >= 0 && code < 256) {
                        auto cp = glyph_to_unicode(it.getName().substr(1));
                        f->simple[static_cast<size_t>(code)] = cp ? *cp : 0;
                    }
                    ++code;
                }
            }
        }
    } else {
        fill_encoding_table(*f, "", truetype);
    }
    return f;
}

// Splits a shown string into codes and appends each code's text.
struct Glyph {
    uint32_t code;
    size_t len;
    std::string text;
    bool mapped;  // some mapping of the font said what the code means
};

size_t code_length(const Font& f, const unsigned char* p, size_t n) {
    if (!f.tu.space.empty()) {
        for (size_t len = 1; len <= 4 && len <= n; ++len) {
            for (const auto& r : f.tu.space) {
                if (r.lo.size() != len) continue;
                bool in = true;
                for (size_t k = 0; k < len; ++k) {
                    if (p[k] < r.lo[k] || p[k] > r.hi[k]) { in = false; break; }
                }
                if (in) return len;
            }
        }
    }
    if (!f.type0) return 1;
    switch (f.cid) {
        case CidEnc::Multibyte: {
            unsigned char b = p[0];
            bool lead = f.sjis ? ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) : (b >= 0x81 && b <= 0xFE);
            return lead ? 2 : 1;
        }
        case CidEnc::Utf16:
            if (n >= 4 && p[0] >= 0xD8 && p[0] <= 0xDB) return 4;
            return 2;
        default:
            return 2;
    }
}

void decode_string(Font& f, const std::string& s, std::vector<Glyph>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        size_t len = std::min(code_length(f, p + i, n - i), n - i);
        Glyph g{0, len, {}, false};
        for (size_t k = 0; k < len; ++k) g.code = (g.code << 8) | p[i + k];
        bool mapped = false;
        if (f.has_tounicode) {
            if (auto it = f.tu.map.find(code_key(p + i, len)); it != f.tu.map.end()) {
                g.text = it->second;
                mapped = true;
            }
        }
        if (!mapped) {
            if (f.type0) {
                if ((f.cid == CidEnc::Ucs2 || f.cid == CidEnc::Utf16 || f.cid == CidEnc::Multibyte) && f.icu) {
                    f.icu->decode(p + i, len, g.text);
                }
            } else if (uint32_t u = f.simple[p[i]]; u != 0) {
                utf8_append(g.text, u);
            }
            mapped = !g.text.empty();
        }
        g.mapped = mapped;
        out.push_back(std::move(g));
        i += len;
    }
}

// ---- content walk ----

struct M {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    M operator*(const M& o) const {  // this then o
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d, e * o.a + f * o.c + o.e,
                e * o.b + f * o.d + o.f};
    }
};

struct GState {
    M ctm;
    double tc = 0, tw = 0, th = 1, tl = 0, ts = 0, fs = 0;
    Font* font = nullptr;
};

using FontCache = std::unordered_map<std::string, std::unique_ptr<Font>>;

// Decoded form contents kept for the document, so a form drawn on every page
// (or many times on one page) is decoded once.
struct FormCache {
    std::unordered_map<uint64_t, std::string> data;
    uint64_t bytes = 0;
};

constexpr uint64_t kFormCacheBytes = 32ULL * 1024 * 1024;
constexpr uint64_t kPageDecodeBytes = 256ULL * 1024 * 1024;  // content decoded for one page, forms included

uint64_t objgen_key(QPDFObjectHandle o) {
    auto og = o.getObjGen();
    return (static_cast<uint64_t>(static_cast<uint32_t>(og.getObj())) << 32) | static_cast<uint32_t>(og.getGen());
}

// What one page's walk shares across its nesting levels: outputs, budgets, the watch.
struct WalkCtx {
    QPDF& q;
    FontCache& fonts;
    size_t& map_budget;
    FormCache& forms;
    std::string& out;
    std::vector<reading::PageChar>* chars;
    uint64_t page_ops;
    uint64_t page_forms;
    uint64_t& doc_ops;
    uint64_t& doc_forms;
    uint64_t decode_left = kPageDecodeBytes;
    const std::atomic<bool>* cancel = nullptr;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    Stop stop = Stop::None;
    Spent spent = Spent::None;
    bool full = false;  // the page text reached its cap: the rest is skipped quietly
    uint32_t tick = 0;
    std::vector<uint64_t> active_forms;
    bool have_last = false;
    double last_x = 0, last_y = 0, last_size = 0;

    bool halted() const { return stop != Stop::None || full; }
    void check_watch() {
        if (cancel && cancel->load(std::memory_order_relaxed)) stop = Stop::Cancelled;
        else if (deadline && std::chrono::steady_clock::now() > *deadline) stop = Stop::Deadline;
    }
    // One content operator; false once the walk must end.
    bool spend_op() {
        if (page_ops == 0 || doc_ops == 0) {
            stop = Stop::Budget;
            spent = page_ops == 0 ? Spent::PageOperators : Spent::DocumentOperators;
            return false;
        }
        --page_ops;
        --doc_ops;
        if ((++tick & 1023) == 0) check_watch();
        return stop == Stop::None;
    }
    bool spend_form() {
        if (page_forms == 0 || doc_forms == 0) {
            stop = Stop::Budget;
            spent = page_forms == 0 ? Spent::PageForms : Spent::DocumentForms;
            return false;
        }
        --page_forms;
        --doc_forms;
        check_watch();
        return stop == Stop::None;
    }
    // Decodes a stream within the page's decoding budget.
    bool decode(QPDFObjectHandle s, std::string& into) {
        uint64_t cap = std::min<uint64_t>(kMaxContentBytes - std::min<uint64_t>(kMaxContentBytes, into.size()), decode_left);
        size_t before = into.size();
        bool ok = false;
        try {
            ok = stream_data(s, cap, into);
        } catch (const std::exception& e) {
            if (std::strcmp(e.what(), pdf_streams::kRowTooLarge) == 0) {
                stop = Stop::Budget;
                spent = Spent::DecodeParameters;
            } else if (decode_left <= kMaxContentBytes) {
                stop = Stop::Budget;
                spent = Spent::PageDecoded;
            }
            ok = false;
        }
        decode_left -= std::min<uint64_t>(decode_left, into.size() - before);
        return ok;
    }
};

using pdf_content::Operand;

double onum(const std::vector<Operand>& ops, size_t i) {
    return i < ops.size() && ops[i].kind == Operand::Number ? ops[i].num : 0;
}

class Walker {
public:
    Walker(WalkCtx& ctx, QPDFObjectHandle resources, int depth) : ctx_(ctx), res_(resources), depth_(depth) {}

    void run(std::string_view data) {
        pdf_content::Lexer lx(data);
        std::string op;
        while (!ctx_.halted() && lx.next(op, operands_)) {
            if (!ctx_.spend_op()) break;
            do_op(op);
        }
    }

    GState gs_;

private:
    double arg(size_t i) const { return onum(operands_, i); }

    void do_op(const std::string& o) {
        if (ctx_.out.size() > kMaxPageChars * 4) { ctx_.full = true; return; }
        const size_t n = operands_.size();
        if (o == "q") { if (stack_.size() < 256) stack_.push_back(gs_); }
        else if (o == "Q") { if (!stack_.empty()) { gs_ = stack_.back(); stack_.pop_back(); } }
        else if (o == "cm" && n >= 6) gs_.ctm = M{arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)} * gs_.ctm;
        else if (o == "BT") { tm_ = M{}; tlm_ = M{}; }
        else if (o == "Tf" && n >= 2) { gs_.font = font(operands_[0]); gs_.fs = arg(1); }
        else if (o == "Tc") gs_.tc = arg(0);
        else if (o == "Tw") gs_.tw = arg(0);
        else if (o == "Tz") gs_.th = arg(0) / 100.0;
        else if (o == "TL") gs_.tl = arg(0);
        else if (o == "Ts") gs_.ts = arg(0);
        else if (o == "Td") { tlm_ = M{1, 0, 0, 1, arg(0), arg(1)} * tlm_; tm_ = tlm_; }
        else if (o == "TD") { gs_.tl = -arg(1); tlm_ = M{1, 0, 0, 1, arg(0), arg(1)} * tlm_; tm_ = tlm_; }
        else if (o == "Tm" && n >= 6) { tlm_ = M{arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)}; tm_ = tlm_; }
        else if (o == "T*") next_line();
        else if (o == "Tj" && n >= 1) show(operands_[0]);
        else if (o == "'" && n >= 1) { next_line(); show(operands_.back()); }
        else if (o == "\"" && n >= 3) { gs_.tw = arg(0); gs_.tc = arg(1); next_line(); show(operands_[2]); }
        else if (o == "TJ" && n >= 1 && operands_[0].kind == Operand::Array) {
            for (const auto& it : operands_[0].items) {
                if (ctx_.halted()) return;
                if (it.kind == Operand::String) show(it);
                else if (it.kind == Operand::Number) tm_ = M{1, 0, 0, 1, -it.num / 1000.0 * gs_.fs * gs_.th, 0} * tm_;
            }
        } else if (o == "Do" && n >= 1 && operands_[0].kind == Operand::Name) {
            form(operands_[0].text);
        }
    }

    void next_line() {
        tlm_ = M{1, 0, 0, 1, 0, -gs_.tl} * tlm_;
        tm_ = tlm_;
    }

    Font* font(const Operand& name) {
        if (name.kind != Operand::Name || !res_.isDictionary()) return nullptr;
        auto fd = res_.getKey("/Font");
        if (!fd.isDictionary()) return nullptr;
        auto f = fd.getKey("/" + name.text);
        if (!f.isDictionary()) return nullptr;
        if (!f.isIndirect()) {
            // A font written inside the resources has no identity of its own: kept per level.
            auto it = direct_fonts_.find(name.text);
            if (it == direct_fonts_.end()) it = direct_fonts_.emplace(name.text, load_font(f, ctx_.map_budget)).first;
            return it->second.get();
        }
        std::string key = f.getObjGen().unparse(' ');
        auto it = ctx_.fonts.find(key);
        if (it == ctx_.fonts.end()) it = ctx_.fonts.emplace(key, load_font(f, ctx_.map_budget)).first;
        return it->second.get();
    }

    void form(const std::string& name) {
        if (depth_ >= kMaxFormDepth || !res_.isDictionary()) return;
        auto xo = res_.getKey("/XObject");
        if (!xo.isDictionary()) return;
        auto s = xo.getKey("/" + name);
        if (!s.isStream()) return;
        auto dict = s.getDict();
        if (!dict.getKey("/Subtype").isNameAndEquals("/Form")) return;
        uint64_t key = objgen_key(s);
        if (std::find(ctx_.active_forms.begin(), ctx_.active_forms.end(), key) != ctx_.active_forms.end()) return;
        if (!ctx_.spend_form()) return;
        const std::string* data = nullptr;
        std::string local;
        if (auto it = ctx_.forms.data.find(key); it != ctx_.forms.data.end()) {
            data = &it->second;
        } else {
            if (!ctx_.decode(s, local)) return;
            if (ctx_.forms.bytes + local.size() <= kFormCacheBytes) {
                ctx_.forms.bytes += local.size();
                data = &ctx_.forms.data.emplace(key, std::move(local)).first->second;
            } else {
                data = &local;
            }
        }
        auto res = dict.getKey("/Resources");
        if (!res.isDictionary()) res = res_;
        Walker inner(ctx_, res, depth_ + 1);
        inner.gs_ = gs_;
        auto mat = dict.getKey("/Matrix");
        if (mat.isArray() && mat.getArrayNItems() == 6) {
            inner.gs_.ctm = M{num(mat.getArrayItem(0)), num(mat.getArrayItem(1)), num(mat.getArrayItem(2)),
                              num(mat.getArrayItem(3)), num(mat.getArrayItem(4)), num(mat.getArrayItem(5))} * gs_.ctm;
        }
        ctx_.active_forms.push_back(key);
        inner.run(*data);
        ctx_.active_forms.pop_back();
    }

    void show(const Operand& str) {
        if (str.kind != Operand::String || !gs_.font) return;
        Font& f = *gs_.font;
        glyphs_.clear();
        decode_string(f, str.text, glyphs_);
        std::string& out = ctx_.out;
        for (const auto& g : glyphs_) {
            M trm = M{gs_.fs * gs_.th, 0, 0, gs_.fs, 0, gs_.ts} * tm_ * gs_.ctm;
            double size = std::hypot(trm.c, trm.d);
            if (!(size > 0) || !std::isfinite(size)) size = 1;
            double x = trm.e, y = trm.f;
            if (!g.text.empty()) {
                if (ctx_.have_last) {
                    double tol = 0.5 * std::max(size, ctx_.last_size);
                    if (std::fabs(y - ctx_.last_y) > tol) {
                        if (!out.empty() && out.back() != '\n') out.push_back('\n');
                    } else if (x - ctx_.last_x > 0.25 * std::max(size, ctx_.last_size) && !out.empty() &&
                               out.back() != ' ' && out.back() != '\n' && g.text != " ") {
                        out.push_back(' ');
                    }
                }
                if (out.size() < kMaxPageChars * 4) out += g.text;
            }
            double w0 = f.width_of(g.code) / 1000.0;
            double tx = (w0 * gs_.fs + gs_.tc + ((g.len == 1 && g.code == 32) ? gs_.tw : 0)) * gs_.th;
            tm_ = M{1, 0, 0, 1, tx, 0} * tm_;
            if (!g.text.empty()) {
                M end = M{gs_.fs * gs_.th, 0, 0, gs_.fs, 0, gs_.ts} * tm_ * gs_.ctm;
                if (ctx_.chars) add_chars(g.text, x, end.e, y, size);
                ctx_.have_last = true;
                ctx_.last_x = end.e;
                ctx_.last_y = y;
                ctx_.last_size = size;
            } else if (!g.mapped && ctx_.chars && ctx_.chars->size() < kMaxPageChars) {
                // A glyph without any Unicode mapping: counted by the garble rule, never shown.
                reading::PageChar c;
                c.cp = 0xFFFD;
                c.unmapped = true;
                ctx_.chars->push_back(c);
            }
        }
    }

    // The glyph's advance split evenly among its code points; the box runs from
    // a typical descent to a typical ascent, as no glyph outlines are read.
    void add_chars(const std::string& text, double x0, double x1, double y, double size) {
        auto& chars = *ctx_.chars;
        size_t n = util::utf8_length(text);
        if (n == 0 || chars.size() >= kMaxPageChars) return;
        double step = (x1 - x0) / static_cast<double>(n);
        size_t i = 0, k = 0;
        while (i < text.size() && chars.size() < kMaxPageChars) {
            reading::PageChar c;
            c.cp = util::utf8_next(text, i);
            double a = x0 + step * static_cast<double>(k), b = a + step;
            c.box = {static_cast<float>(std::min(a, b)), static_cast<float>(std::max(a, b)),
                     static_cast<float>(y - 0.2 * size), static_cast<float>(y + 0.8 * size)};
            c.has_box = true;
            chars.push_back(c);
            ++k;
        }
    }

    WalkCtx& ctx_;
    QPDFObjectHandle res_;
    int depth_ = 0;
    std::vector<Operand> operands_;
    std::vector<GState> stack_;
    M tm_, tlm_;
    std::vector<Glyph> glyphs_;
    std::unordered_map<std::string, std::unique_ptr<Font>> direct_fonts_;
};

}  // namespace

struct Reader::Impl {
    std::string bytes;
    QPDF qpdf;
    std::vector<QPDFPageObjectHelper> pages;
    FontCache fonts;
    FormCache forms;
    size_t map_budget = kMapBudget;
    Limits limits;
    uint64_t doc_ops = Limits{}.doc_ops;
    uint64_t doc_forms = Limits{}.doc_forms;
    const std::atomic<bool>* cancel = nullptr;
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

Reader::Reader() : impl_(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

Result<std::unique_ptr<Reader>> Reader::from_bytes(std::string bytes, const std::string& name) {
    std::unique_ptr<Reader> r(new Reader());
    r->impl_->bytes = std::move(bytes);
    try {
        r->impl_->qpdf.setSuppressWarnings(true);
        r->impl_->qpdf.processMemoryFile(name.c_str(), r->impl_->bytes.data(), r->impl_->bytes.size());
        r->impl_->pages = QPDFPageDocumentHelper(r->impl_->qpdf).getAllPages();
    } catch (const std::exception& e) {
        return err(e.what());
    }
    return r;
}

Result<std::unique_ptr<Reader>> Reader::open(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return err(std::string("无法打开文件: ") + std::strerror(errno));
    in.seekg(0, std::ios::end);
    auto len = in.tellg();
    if (len < 0) return err("无法读取文件长度");
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<size_t>(len), '\0');
    if (len > 0 && !in.read(bytes.data(), len)) return err(std::string("读取文件失败: ") + std::strerror(errno));
    return from_bytes(std::move(bytes), path.filename().string());
}

uint64_t Reader::page_count() const { return impl_->pages.size(); }

void Reader::set_limits(const Limits& limits) {
    impl_->limits = limits;
    impl_->doc_ops = limits.doc_ops;
    impl_->doc_forms = limits.doc_forms;
}

const Limits& Reader::limits() const { return impl_->limits; }

void Reader::watch(const std::atomic<bool>* cancel, std::optional<std::chrono::steady_clock::time_point> deadline) {
    impl_->cancel = cancel;
    impl_->deadline = deadline;
}

Result<PageRead> Reader::read_page(size_t index, bool want_chars) {
    if (index >= impl_->pages.size()) return err("页码超出范围");
    PageRead pr;
    auto& I = *impl_;
    WalkCtx ctx{I.qpdf, I.fonts, I.map_budget, I.forms, pr.text, want_chars ? &pr.chars : nullptr,
                I.limits.page_ops, I.limits.page_forms, I.doc_ops, I.doc_forms};
    ctx.cancel = I.cancel;
    ctx.deadline = I.deadline;
    ctx.check_watch();
    if (ctx.stop == Stop::None) {
        try {
            auto& page = I.pages[index];
            auto res = page.getAttribute("/Resources", false);
            auto content = page.getObjectHandle().getKey("/Contents");
            std::string data;
            if (content.isArray()) {
                for (int i = 0; i < content.getArrayNItems() && ctx.stop == Stop::None; ++i) {
                    auto s = content.getArrayItem(i);
                    if (!s.isStream()) continue;
                    ctx.decode(s, data);
                    data.push_back('\n');
                }
            } else if (content.isStream()) {
                ctx.decode(content, data);
            }
            if (ctx.stop == Stop::None) {
                Walker w(ctx, res, 0);
                w.run(data);
            }
        } catch (const std::exception& e) {
            if (pr.text.empty() && ctx.stop == Stop::None) return err(e.what());
        }
    }
    pr.stop = ctx.stop;
    pr.spent = ctx.spent;
    return pr;
}

Result<std::string> Reader::page_text(size_t index) {
    VORLA_TRY(auto pr, read_page(index, false));
    return std::move(pr.text);
}

Result<std::string> Reader::page_chars(size_t index, std::vector<reading::PageChar>& chars) {
    chars.clear();
    VORLA_TRY(auto pr, read_page(index, true));
    for (auto& c : pr.chars)
        if (!c.unmapped) chars.push_back(c);
    return std::move(pr.text);
}
namespace {

std::optional<reading::Box> rect_of(QPDFObjectHandle o) {
    if (!o.isArray() || o.getArrayNItems() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        auto it = o.getArrayItem(i);
        if (!it.isNumber()) return std::nullopt;
        v[i] = it.getNumericValue();
        if (!std::isfinite(v[i])) return std::nullopt;
    }
    return reading::Box{static_cast<float>(std::min(v[0], v[2])), static_cast<float>(std::max(v[0], v[2])),
                        static_cast<float>(std::min(v[1], v[3])), static_cast<float>(std::max(v[1], v[3]))};
}

}  // namespace

reading::PageSize Reader::page_size(size_t index) {
    reading::PageSize out{612, 792, 0};  // US Letter when the page names no usable box
    if (index >= impl_->pages.size()) return out;
    try {
        auto& page = impl_->pages[index];
        auto media = rect_of(page.getAttribute("/MediaBox", false));
        if (!media || media->right <= media->left || media->top <= media->bottom) media = reading::Box{0, 612, 0, 792};
        reading::Box box = *media;
        if (auto crop = rect_of(page.getAttribute("/CropBox", false))) {
            reading::Box c{std::max(crop->left, media->left), std::min(crop->right, media->right),
                           std::max(crop->bottom, media->bottom), std::min(crop->top, media->top)};
            if (c.right > c.left && c.top > c.bottom) box = c;
        }
        int rot = 0;
        auto r = page.getAttribute("/Rotate", false);
        if (r.isInteger()) rot = static_cast<int>((r.getIntValue() / 90) % 4);
        if (rot < 0) rot += 4;
        out.width = box.right - box.left;
        out.height = box.top - box.bottom;
        out.rotation = rot;
        if (rot % 2 == 1) std::swap(out.width, out.height);
    } catch (const std::exception&) {
    }
    return out;
}

std::string budget_note(Spent spent, const Limits& limits) {
    auto over = [](const std::string& what) { return "内容过于复杂（" + what + "），按无文字层处理"; };
    switch (spent) {
        case Spent::PageOperators:
            return over("本页的内容操作超过 " + std::to_string(limits.page_ops) + " 个上限");
        case Spent::PageForms:
            return over("本页绘制的表单对象超过 " + std::to_string(limits.page_forms) + " 个上限");
        case Spent::PageDecoded:
            return over("本页解码后的内容超过 " + std::to_string(kPageDecodeBytes >> 20) + " MB 上限");
        case Spent::DocumentOperators:
            return over("整份文件的内容操作超过 " + std::to_string(limits.doc_ops) + " 个上限");
        case Spent::DocumentForms:
            return over("整份文件绘制的表单对象超过 " + std::to_string(limits.doc_forms) + " 个上限");
        case Spent::DecodeParameters: return over("内容流的解码参数要求的行宽超出可解码的上限");
        case Spent::None: break;
    }
    return over("读取预算已用完");
}

void warm_up() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Every converter the fonts may ask for: ICU loads its tables on the first open.
        for (const char* name : {"UTF-16BE", "GB18030", "Big5-HKSCS", "windows-31j", "windows-949", "windows-1252",
                                 "macintosh", "ISO-8859-1"}) {
            Icu cv(name);
        }
        const std::string pdf =
            "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R "
            "/Resources << /Font << /F 5 0 R >> >> >> endobj\n"
            "4 0 obj << /Length 24 >> stream\nBT /F 1 Tf (a) Tj ET    \nendstream endobj\n"
            "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
            "trailer << /Root 1 0 R >>\n%%EOF\n";
        if (auto r = Reader::from_bytes(pdf, "warm.pdf"); r.ok()) (void)r.value()->read_page(0, true);
    });
}

namespace {

constexpr const char* kCannotRender = "备用 PDF 读取器不能绘制页面";

class FallbackPage final : public reading::Page {
public:
    FallbackPage(Reader& reader, size_t index) : reader_(reader), index_(index), size_(reader.page_size(index)) {}

    reading::PageSize size() const override { return size_; }
    std::string text() override { return read().text; }
    unsigned char_parts() const override { return reading::kCharBox | reading::kCharUnmapped; }
    void each_char(unsigned parts, const std::function<bool(const reading::PageChar&)>& visit) override {
        const bool with_unmapped = parts & reading::kCharUnmapped;
        for (const auto& c : read().chars) {
            if (c.unmapped && !with_unmapped) continue;
            if (!visit(c)) return;
        }
    }
    void each_path(const std::function<bool(const reading::PathBox&)>&) override {}
    Result<reading::Image> render(double, uint64_t) override { return err(kCannotRender); }
    std::string unreadable_note() override {
        switch (read().stop) {
            case Stop::Budget: return budget_note(read().spent, reader_.limits());
            case Stop::Cancelled: return "读取已取消";
            case Stop::Deadline: return "读取超时";
            case Stop::None: break;
        }
        return {};
    }

private:
    // One walk per page: text, characters and the unmapped glyphs together.
    const PageRead& read() {
        if (!read_) {
            auto r = reader_.read_page(index_, true);
            read_ = r.ok() ? std::move(r).value() : PageRead{};
        }
        return *read_;
    }

    Reader& reader_;
    size_t index_;
    reading::PageSize size_;
    std::optional<PageRead> read_;
};

class FallbackDocument final : public reading::Document {
public:
    explicit FallbackDocument(std::unique_ptr<Reader> r) : reader_(std::move(r)) {}
    uint32_t page_count() const override {
        return static_cast<uint32_t>(std::min<uint64_t>(reader_->page_count(), UINT32_MAX));
    }
    Result<std::unique_ptr<reading::Page>> page(uint32_t index) override {
        if (index >= reader_->page_count()) return err(reading::missing_page(index + 1));
        return std::unique_ptr<reading::Page>(new FallbackPage(*reader_, index));
    }
    void watch(const std::atomic<bool>* cancel, std::chrono::steady_clock::time_point deadline) override {
        reader_->watch(cancel, deadline);
    }

private:
    std::unique_ptr<Reader> reader_;
};

class FallbackEngine final : public reading::Engine {
public:
    const char* name() const override { return "fallback"; }
    bool can_render() const override { return false; }
    Result<std::unique_ptr<reading::Document>> open(const fs::path& path) const override {
        VORLA_TRY(auto r, Reader::open(path));
        return std::unique_ptr<reading::Document>(new FallbackDocument(std::move(r)));
    }
    Result<std::unique_ptr<reading::Document>> open_bytes(std::string bytes, const std::string& name) const override {
        VORLA_TRY(auto r, Reader::from_bytes(std::move(bytes), name));
        return std::unique_ptr<reading::Document>(new FallbackDocument(std::move(r)));
    }
};

}  // namespace

const reading::Engine& engine() {
    static const FallbackEngine e;
    return e;
}

}  // namespace telka_desktop_lib::store::pdf_fallback

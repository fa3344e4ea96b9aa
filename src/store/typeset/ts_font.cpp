#include "store/typeset/ts_font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#if __has_include(<sys/mman.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define VORLA_MAP_FONTS 1
#else
#define VORLA_MAP_FONTS 0
#endif

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "store/reading/ofd_render_font.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::typeset::font {

namespace fe = ofd::fontembed;

TsFonts::TsFonts(FontSource src) : source(src) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0) ft_library = lib;
}

TsFonts::~TsFonts() {
    for (auto& f : faces)
        if (f && f->ft_face) FT_Done_Face(static_cast<FT_Face>(f->ft_face));
    if (ft_library) FT_Done_FreeType(static_cast<FT_Library>(ft_library));
}

bool is_cjk_pick(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2FA1F) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3100 && c <= 0x312F) || (c >= 0x3000 && c <= 0x303F);
}

namespace {

// Font files larger than this are not real fonts for a bid document.
constexpr uint64_t kMaxFontFile = 268435456;

// A font file held for the run. Mapped, not read: the CJK faces are files of
// tens of megabytes of which measuring and subsetting touch a small part.
struct HeldFile {
    std::string_view view;
#if VORLA_MAP_FONTS
    void* addr = nullptr;
    size_t len = 0;
    ~HeldFile() {
        if (addr) ::munmap(addr, len);
    }
#else
    std::string bytes;
#endif
};

std::shared_ptr<const std::string_view> read_file(const std::string& path) {
    auto held = std::make_shared<HeldFile>();
#if VORLA_MAP_FONTS
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    bool fits = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                static_cast<uint64_t>(st.st_size) <= kMaxFontFile;
    void* p = fits ? ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (p == MAP_FAILED) return nullptr;
    held->addr = p;
    held->len = static_cast<size_t>(st.st_size);
    held->view = std::string_view(static_cast<const char*>(p), held->len);
#else
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size <= 0 || static_cast<uint64_t>(size) > kMaxFontFile) return nullptr;
    in.seekg(0);
    held->bytes.assign(static_cast<size_t>(size), '\0');
    if (!in.read(held->bytes.data(), size)) return nullptr;
    held->view = held->bytes;
#endif
    return std::shared_ptr<const std::string_view>(held, &held->view);
}

}  // namespace

namespace {
std::optional<size_t> load_family_folded(TsFonts& f, std::string_view family, bool bold, bool italic);
}  // namespace

std::optional<size_t> load_family(TsFonts& f, std::string_view family, bool bold, bool italic) {
    for (const auto& r : f.recent_families)
        if (r.set && r.bold == bold && r.italic == italic && r.name == family) return r.face;
    auto answer = load_family_folded(f, family, bold, italic);
    auto& slot = f.recent_families[f.recent_next++ % f.recent_families.size()];
    slot.name.assign(family);
    slot.bold = bold;
    slot.italic = italic;
    slot.set = true;
    slot.face = answer;
    return answer;
}

namespace {

std::optional<size_t> load_family_folded(TsFonts& f, std::string_view family, bool bold, bool italic) {
    std::string trimmed(util::trim_ws(family));
    auto key = std::make_tuple(util::lower_ascii(trimmed), bold, italic);
    if (auto it = f.family_cache.find(key); it != f.family_cache.end()) return it->second;
    auto remember = [&](std::optional<size_t> v) {
        f.family_cache[key] = v;
        return v;
    };
    if (trimmed.empty() || !f.ft_library) return remember(std::nullopt);
    fe::FontLookup look = f.source.index ? fe::find_font_in(*f.source.index, {trimmed}, bold, italic)
                                         : fe::find_system_font({trimmed}, bold, italic);
    if (auto* reason = std::get_if<std::string>(&look)) {
        f.unavailable.emplace(trimmed, *reason);
        return remember(std::nullopt);
    }
    const auto& face = std::get<fe::FontFace>(look);
    std::string path = face.font_path.string();
    for (size_t i = 0; i < f.faces.size(); ++i) {
        const auto& t = *f.faces[i];
        if (t.path == path && t.face_index == face.face_index && t.bold == face.bold && t.italic == face.italic &&
            t.names == face.families)
            return remember(i);
    }
    std::shared_ptr<const std::string_view> bytes;
    if (auto it = f.file_cache.find(path); it != f.file_cache.end()) bytes = it->second;
    else {
        bytes = read_file(path);
        if (bytes) f.file_cache[path] = bytes;
    }
    if (!bytes) return remember(std::nullopt);
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(static_cast<FT_Library>(f.ft_library), reinterpret_cast<const FT_Byte*>(bytes->data()),
                           static_cast<FT_Long>(bytes->size()), static_cast<FT_Long>(face.face_index), &ft) != 0)
        return remember(std::nullopt);
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    auto t = std::make_unique<TsFont>();
    t->path = path;
    t->family = trimmed;
    t->names = face.families;
    t->face_index = face.face_index;
    t->fs_type = face.fs_type;
    t->bold = face.bold;
    t->italic = face.italic;
    t->bytes = bytes;
    t->ft_face = ft;
    double upem = ft->units_per_EM ? ft->units_per_EM : 1;
    t->units_per_em = upem;
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    double ha = hhea ? hhea->Ascender : ft->ascender;
    double hd = hhea ? -hhea->Descender : -ft->descender;
    t->hhea_ascent = ha / upem;
    t->hhea_descent = hd / upem;
    t->line_gap = hhea && hhea->Line_Gap > 0 ? hhea->Line_Gap / upem : 0;
    if (os2 && os2->version != 0xFFFF) {
        t->ascent = os2->usWinAscent / upem;
        t->descent = os2->usWinDescent / upem;
    } else {
        t->ascent = ha / upem;
        t->descent = hd / upem;
    }
    t->covers_cjk = FT_Get_Char_Index(ft, 0x4E00) != 0;
    f.faces.push_back(std::move(t));
    return remember(f.faces.size() - 1);
}

}  // namespace

GlyphInfo glyph_info(TsFont& face, char32_t c) {
    if (auto it = face.glyphs.find(c); it != face.glyphs.end()) return it->second;
    GlyphInfo g;
    auto ft = static_cast<FT_Face>(face.ft_face);
    if (ft) {
        FT_UInt gid = FT_Get_Char_Index(ft, static_cast<FT_ULong>(c));
        FT_Fixed adv = 0;
        if (gid != 0 && gid <= 0xFFFF && FT_Get_Advance(ft, gid, FT_LOAD_NO_SCALE, &adv) == 0) {
            g.found = true;
            g.glyph = static_cast<uint16_t>(gid);
            g.advance = static_cast<double>(adv) / face.units_per_em;
        }
    }
    face.glyphs.emplace(c, g);
    return g;
}

const std::vector<std::string>& fallback_families() {
    static const std::vector<std::string> names{
        "宋体",         "微软雅黑",        "Noto Sans CJK SC",  "Noto Serif CJK SC", "PingFang SC",
        "Songti SC",    "Cambria Math",    "Segoe UI Symbol",   "Arial Unicode MS",
        // What a Linux desktop usually has in their place.
        "AR PL UMing CN", "WenQuanYi Zen Hei", "DejaVu Sans"};
    return names;
}

namespace {

bool in_table(const HalfWidthTable& t, char32_t c) {
    for (const auto& [a, b] : t)
        if (c >= a && c <= b) return true;
    return false;
}

}  // namespace

const HalfWidthTable* half_width_ranges(std::string_view family) {
    static const HalfWidthTable A{
        {0x20, 0x7F},     {0xA1, 0xA3},     {0xA5, 0xA6},     {0xA9, 0xAF},     {0xB2, 0xB6},     {0xB8, 0xD6},
        {0xD8, 0xF6},     {0xF8, 0xFF},     {0x101, 0x101},   {0x113, 0x113},   {0x11B, 0x11B},   {0x12B, 0x12B},
        {0x144, 0x144},   {0x148, 0x148},   {0x14D, 0x14D},   {0x152, 0x153},   {0x160, 0x161},   {0x16B, 0x16B},
        {0x178, 0x178},   {0x192, 0x192},   {0x1CE, 0x1CE},   {0x1D0, 0x1D0},   {0x1D2, 0x1D2},   {0x1D4, 0x1D4},
        {0x1D6, 0x1D6},   {0x1D8, 0x1D8},   {0x1DA, 0x1DA},   {0x1DC, 0x1DC},   {0x1F9, 0x1F9},   {0x251, 0x251},
        {0x261, 0x261},   {0x2C6, 0x2C6},   {0x2DC, 0x2DC},   {0x201A, 0x201A}, {0x201E, 0x201E}, {0x2020, 0x2022},
        {0x2039, 0x203A}, {0x2122, 0x2122}, {0xE7C7, 0xE7C8}};
    static const HalfWidthTable B{
        {0x20, 0x7E},   {0xE0, 0xE1},   {0xE8, 0xEA},   {0xEC, 0xED},   {0xF2, 0xF3},   {0xF9, 0xFA},   {0xFC, 0xFC},
        {0x101, 0x101}, {0x113, 0x113}, {0x11B, 0x11B}, {0x12B, 0x12B}, {0x144, 0x144}, {0x148, 0x148}, {0x14D, 0x14D},
        {0x16B, 0x16B}, {0x1CE, 0x1CE}, {0x1D0, 0x1D0}, {0x1D2, 0x1D2}, {0x1D4, 0x1D4}, {0x1D6, 0x1D6}, {0x1D8, 0x1D8},
        {0x1DA, 0x1DA}, {0x1DC, 0x1DC}, {0x1F9, 0x1F9}, {0x251, 0x251}, {0x261, 0x261}, {0xE7C7, 0xE7C7}};
    // Folded on the stack: every character of a document is measured through here.
    std::string_view t = util::trim_ws(family);
    if (size_t u = t.find('_'); u != std::string_view::npos) t = t.substr(0, u);
    std::array<char, 24> buf{};
    if (t.size() > buf.size()) return nullptr;  // longer than every name below
    for (size_t i = 0; i < t.size(); ++i) {
        char ch = t[i];
        buf[i] = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    std::string_view k(buf.data(), t.size());
    if (k == "宋体" || k == "新宋体" || k == "simsun" || k == "nsimsun" || k == "songti") return &A;
    if (k == "仿宋" || k == "楷体" || k == "黑体" || k == "fangsong" || k == "simfang" || k == "kaiti" ||
        k == "simkai" || k == "heiti" || k == "simhei")
        return &B;
    return nullptr;
}

GlyphPick pick_glyph(TsFonts& f, char32_t c, double size, std::string_view latin, std::string_view cjk, bool bold,
                     bool italic) {
    GlyphPick p;
    p.is_cjk = is_cjk_pick(c);
    std::string_view fam = p.is_cjk ? cjk : latin;
    const HalfWidthTable* table = half_width_ranges(fam);
    auto table_width = [&] { return size * (in_table(*table, c) ? 0.5 : 1.0); };
    if (auto idx = load_family(f, fam, bold, italic)) {
        GlyphInfo g = glyph_info(*f.faces[*idx], c);
        if (g.found) {
            p.found = true;
            p.face = *idx;
            p.advance = table ? table_width() : size * g.advance;
            return p;
        }
    }
    if (!f.fallback) {
        std::vector<size_t> list;
        for (const auto& n : fallback_families()) {
            if (auto idx = load_family(f, n, false, false))
                if (std::find(list.begin(), list.end(), *idx) == list.end()) list.push_back(*idx);
        }
        f.fallback = std::move(list);
    }
    std::optional<std::pair<size_t, GlyphInfo>> hit;
    for (size_t idx : *f.fallback) {
        GlyphInfo g = glyph_info(*f.faces[idx], c);
        if (g.found) {
            hit = std::make_pair(idx, g);
            break;
        }
    }
    if (hit) {
        p.found = true;
        p.face = hit->first;
    }
    if (table) p.advance = table_width();
    else if (hit) p.advance = size * hit->second.advance;
    else p.advance = size * (p.is_cjk ? 1.0 : 0.5);
    return p;
}

std::string fontconfig_alias_xml() {
    std::string x = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const auto& g : ofd::render::family_aliases()) {
        for (const auto& key : g.keys) {
            auto fams = fe::alias_families(key);
            if (fams.empty()) continue;
            x += "  <alias binding=\"same\">\n    <family>" + util::escape_text(key) + "</family>\n    <prefer>";
            for (const auto& f : fams) x += "<family>" + util::escape_text(f) + "</family>";
            x += "</prefer>\n  </alias>\n";
        }
    }
    return x + "</fontconfig>\n";
}

std::vector<std::string> layout_notes(uint64_t missing, const std::vector<std::string>& features,
                                      const std::vector<fe::FontOutcome>& unusable) {
    std::vector<std::string> out;
    if (missing > 0)
        out.push_back("内置排版：本机没有字体能显示其中 " + std::to_string(missing) + " 个字，这些字没有画出来");
    for (const auto& ft : features) out.push_back("内置排版不支持：" + ft + "（已按普通文字排）");
    for (auto& n : fe::unembedded_notes(unusable)) out.push_back(std::move(n));
    return out;
}

}  // namespace telka_desktop_lib::store::typeset::font

/*
 * Finds font faces that can draw a document's characters and turns their glyphs into path
 * outlines. A text run starts with candidates(), which lists the faces for a font resource;
 * choose() picks a face and glyph number for each character, and outline() reads that glyph's
 * shape in font units. Installed fonts are found through fontconfig, whose lookups share one
 * process-wide lock and keep their answers for the life of the process. The FreeType library, the
 * opened faces and the glyph caches belong to one FontBook and are used without a lock, so a book
 * must not be used by two threads at once. Face pointers handed out stay valid until their book is
 * destroyed.
 */
#include "store/reading/ofd_render_font.hpp"

#include <pthread.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::render {

// One opened face with what has been learned from it. The book's faces_ owns it; the other lists
// and maps of the book hold bare pointers to it.
struct FontBook::Face {
    FT_Face ft = nullptr;
    std::shared_ptr<std::string> bytes;  // the font file of a package face; FreeType reads from it
    // Null when the file could not be mapped and FreeType opened the path itself.
    std::shared_ptr<const void> mapped;  // the installed font file, mapped once for the process
    // Decides in choose() whether glyph numbers carried by the document may be used with this
    // face.
    bool from_package = false;
    // The name a PDF shows for a package face: the resource's display name
    // and "（OFD 自带）"; empty for installed faces (their own family is shown).
    std::string label;
    // For an installed face, the style fontconfig reported. For a package face, the style in the
    // font's own OS/2 table, or the resource's attributes when there is no such table.
    bool bold = false;
    bool italic = false;
    // Never 0: both places that open a face put 1 for a font that states 0, so coordinates can be
    // divided by it.
    double upem = 1000;
    // An empty value records that the face has no glyph for the character, so the question is not
    // asked again.
    std::unordered_map<char32_t, std::optional<uint32_t>> glyph_cache;
    // Keyed by glyph number; an empty value records a glyph that gave no usable outline. outline()
    // returns pointers into this map, so clearing it ends them.
    std::unordered_map<uint32_t, std::optional<GlyphOutline>> outlines;
};

namespace {

// A glyph with more outline points than this is left out (a crafted font).
constexpr long kMaxGlyphPoints = 20000;
// Outlines kept per book; beyond this they are read again when needed.
constexpr size_t kMaxCachedOutlines = 50000;

}  // namespace

// Keys are compared with lower-cased names, so their ASCII letters must be lower case: "SimHei"
// becomes "simhei" and hits its group. The families of a group are tried in order and the first
// installed one wins, so the closest likeness goes first.
const std::vector<FamilyAlias>& family_aliases() {
    static const std::vector<FamilyAlias> g{
        {{"宋体", "simsun", "nsimsun", "新宋体", "宋体-简"},
         {"宋体", "SimSun", "Songti SC", "STSong", "华文宋体", "Noto Serif CJK SC", "Source Han Serif SC", "思源宋体",
          "AR PL UMing CN"}},
        {{"仿宋", "fangsong", "仿宋_gb2312", "fangsong_gb2312"},
         {"仿宋", "FangSong", "华文仿宋", "STFangsong", "Noto Serif CJK SC", "Source Han Serif SC", "Songti SC",
          "AR PL UMing CN"}},
        {{"楷体", "kaiti", "kaiti_gb2312", "楷体_gb2312"},
         {"楷体", "KaiTi", "华文楷体", "STKaiti", "Kaiti SC", "AR PL UKai CN", "Noto Serif CJK SC"}},
        {{"黑体", "simhei"},
         {"黑体", "SimHei", "黑体-简", "Heiti SC", "STHeiti", "PingFang SC", "Noto Sans CJK SC", "Source Han Sans SC",
          "思源黑体", "WenQuanYi Zen Hei"}},
        {{"微软雅黑", "microsoft yahei"},
         {"微软雅黑", "Microsoft YaHei", "PingFang SC", "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei"}},
        {{"等线", "dengxian"}, {"等线", "DengXian", "Noto Sans CJK SC", "WenQuanYi Micro Hei"}},
        {{"times new roman"}, {"Times New Roman", "Liberation Serif", "Tinos", "Times", "Nimbus Roman"}},
        {{"arial"}, {"Arial", "Liberation Sans", "Arimo", "Helvetica", "Nimbus Sans"}},
        {{"courier new"}, {"Courier New", "Liberation Mono", "Cousine", "Courier", "Nimbus Mono PS"}},
    };
    return g;
}

namespace {

// Tried in this order once no face of the resource has a character. Each name also goes through
// the alias table, so "宋体" may end at an installed "Noto Serif CJK SC".
const char* const kFallbackFamilies[] = {"宋体",        "微软雅黑",          "Noto Sans CJK SC", "Cambria Math",
                                         "Segoe UI Symbol", "Arial Unicode MS", "Segoe UI"};

std::string lower(std::string_view s) { return util::lower_ascii(util::trim_ws(s)); }

// `needle` must already be lower case, as only `hay` is lowered.
bool contains_ci(std::string_view hay, std::string_view needle) { return lower(hay).find(needle) != std::string::npos; }

// Fontconfig is shared by the whole process; its answers are kept.
std::mutex& fc_mutex() {
    // Not recursive: code holding this lock must not call another function here that takes it, or
    // it would wait for itself.
    static std::mutex m;
    // Forked copies ask fontconfig too (PDF to OFD converts pages in copies):
    // the lock is held across every fork, so that no copy starts with it taken
    // by a thread the copy does not have.
    static const int at_fork = ::pthread_atfork([] { m.lock(); }, [] { m.unlock(); }, [] { m.unlock(); });
    (void)at_fork;
    return m;
}

// The installed face of exactly this family (any of its names, in any language),
// in the nearest style; fontconfig's own substitutes do not count.
std::optional<InstalledFace> match_family(const std::string& name, bool bold, bool italic) {
    std::string want = lower(name);
    if (want.empty()) return std::nullopt;
    // Guarded by fc_mutex(). Misses are kept as well, so a font installed later is not noticed for
    // a name already asked in the same style.
    static std::map<std::string, std::optional<InstalledFace>> cache;
    // The style is part of the key, since it can lead to another file: "simhei|", "simhei|b",
    // "simhei|i" and "simhei|bi" are separate entries.
    std::string key = want + (bold ? "|b" : "|") + (italic ? "i" : "");
    std::lock_guard<std::mutex> lock(fc_mutex());
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::optional<InstalledFace> found;
    if (FcPattern* p = FcPatternCreate()) {
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(p, FC_SCALABLE, FcTrue);
        // Both substitution steps have to come before FcFontMatch, which expects a completed
        // pattern.
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult res = FcResultNoMatch;
        if (FcPattern* m = FcFontMatch(nullptr, p, &res)) {
            // FcFontMatch returns the nearest face even if the family is not installed, so the
            // result counts only if one of its own names equals the wanted one. Without this
            // check, asking for SimSun could yield some unrelated sans-serif face and the alias
            // table would never be reached.
            bool same = false;
            FcChar8* fam = nullptr;
            for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
                if (lower(reinterpret_cast<const char*>(fam)) == want) same = true;
            }
            // A face's full name is accepted too, looked at only when no family name matched.
            for (int i = 0; !same && FcPatternGetString(m, FC_FULLNAME, i, &fam) == FcResultMatch; ++i) {
                if (lower(reinterpret_cast<const char*>(fam)) == want) same = true;
            }
            FcChar8* file = nullptr;
            // The string belongs to the pattern `m`, so the path is copied into `f` before that
            // pattern is destroyed.
            if (same && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file) {
                InstalledFace f;
                f.path = reinterpret_cast<const char*>(file);
                int v = 0;
                // Fontconfig puts the named instance of a variable font in the upper 16 bits. Only
                // the face's place in its file is kept: 0x00020001 gives 1.
                if (FcPatternGetInteger(m, FC_INDEX, 0, &v) == FcResultMatch) f.index = v & 0xFFFF;
                // The style the found face has, not the one asked for: a bold request answered by
                // a regular face leaves this false. Demi-bold already counts as bold.
                if (FcPatternGetInteger(m, FC_WEIGHT, 0, &v) == FcResultMatch) f.bold = v >= FC_WEIGHT_DEMIBOLD;
                if (FcPatternGetInteger(m, FC_SLANT, 0, &v) == FcResultMatch) f.italic = v != FC_SLANT_ROMAN;
                found = f;
            }
            FcPatternDestroy(m);
        }
        FcPatternDestroy(p);
    }
    cache.emplace(key, found);
    return found;
}

}  // namespace

// Maps a PostScript name to the family and style of an installed face. Empty, over-long (more than
// 256 bytes) and invalid UTF-8 names are turned away before they reach fontconfig or the cache.
std::optional<NamedFace> face_by_postscript_name(const std::string& name) {
    if (name.empty() || name.size() > 256 || !util::utf8_valid(name)) return std::nullopt;
    static std::map<std::string, std::optional<NamedFace>> cache;
    std::lock_guard<std::mutex> lock(fc_mutex());
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::optional<NamedFace> found;
    FcPattern* p = FcPatternCreate();
    FcObjectSet* os = FcObjectSetCreate();
    if (p && os) {
        FcPatternAddString(p, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcObjectSetAdd(os, FC_FAMILY);
        FcObjectSetAdd(os, FC_WEIGHT);
        FcObjectSetAdd(os, FC_SLANT);
        FcObjectSetAdd(os, FC_POSTSCRIPT_NAME);
        // FcFontList lists faces that hold the pattern's values instead of choosing the nearest
        // one, so an unknown name gives an empty set and no substitute.
        if (FcFontSet* set = FcFontList(nullptr, p, os)) {
            // The first usable face wins; one with another PostScript name or no usable family is
            // passed over and the search goes on.
            for (int i = 0; i < set->nfont && !found; ++i) {
                FcChar8* ps = nullptr;
                FcChar8* fam = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &ps) != FcResultMatch || !ps ||
                    lower(reinterpret_cast<const char*>(ps)) != lower(name))
                    continue;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch || !fam) continue;
                NamedFace f;
                f.family = reinterpret_cast<const char*>(fam);
                int v = 0;
                if (FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &v) == FcResultMatch) f.bold = v >= FC_WEIGHT_DEMIBOLD;
                if (FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &v) == FcResultMatch) f.italic = v != FC_SLANT_ROMAN;
                if (util::utf8_valid(f.family) && !util::is_blank(f.family)) found = f;
            }
            FcFontSetDestroy(set);
        }
    }
    // Either object may have failed to be created, so each is released on its own.
    if (os) FcObjectSetDestroy(os);
    if (p) FcPatternDestroy(p);
    // At 4096 names the cache stops growing: known names are still answered from it, new ones are
    // looked up each time.
    if (cache.size() < 4096) cache.emplace(name, found);
    return found;
}

namespace {

// Whatever face the system offers for Chinese text, the last resort.
std::optional<InstalledFace> generic_cjk_face() {
    // Written only inside the call_once, so it can be read afterwards without the lock. A failed
    // search is final for the process too.
    static std::optional<InstalledFace> found;
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> lock(fc_mutex());
        FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn:scalable=true"));
        if (!p) return;
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult res = FcResultNoMatch;
        // No name check here, unlike match_family: the nearest face is taken whatever it is
        // called. It may still lack a character, which choose() tests glyph by glyph.
        if (FcPattern* m = FcFontMatch(nullptr, p, &res)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file) {
                InstalledFace f;
                f.path = reinterpret_cast<const char*>(file);
                int v = 0;
                if (FcPatternGetInteger(m, FC_INDEX, 0, &v) == FcResultMatch) f.index = v & 0xFFFF;
                found = f;
            }
            FcPatternDestroy(m);
        }
        FcPatternDestroy(p);
    });
    return found;
}

// Collects a glyph's segments while FreeType walks its outline. FreeType passes no start point
// with a segment, so the current point is kept here for sink_conic, which needs it.
struct OutlineSink {
    GlyphOutline* out;
    double cx = 0, cy = 0;
};

// The sinks return 0 to go on; any other value would end the walk with an error. None of them adds
// a Close: FreeType ends a contour with a segment back to its start, and the next Move begins a
// new one.
int sink_move(const FT_Vector* to, void* u) {
    auto* s = static_cast<OutlineSink*>(u);
    s->out->ops.push_back({PathOp::Move, {static_cast<double>(to->x), static_cast<double>(to->y)}});
    s->cx = static_cast<double>(to->x);
    s->cy = static_cast<double>(to->y);
    return 0;
}
int sink_line(const FT_Vector* to, void* u) {
    auto* s = static_cast<OutlineSink*>(u);
    s->out->ops.push_back({PathOp::Line, {static_cast<double>(to->x), static_cast<double>(to->y)}});
    s->cx = static_cast<double>(to->x);
    s->cy = static_cast<double>(to->y);
    return 0;
}
// PathOp has no quadratic kind, so the curve is raised to the same curve as a cubic: each control
// point lies two thirds of the way from an end point to the quadratic control. From (0,0) with
// control (30,60) to (60,0), the controls become (20,40) and (40,40).
int sink_conic(const FT_Vector* c, const FT_Vector* to, void* u) {
    auto* s = static_cast<OutlineSink*>(u);
    double qx = static_cast<double>(c->x), qy = static_cast<double>(c->y);
    double ex = static_cast<double>(to->x), ey = static_cast<double>(to->y);
    constexpr double k = 2.0 / 3.0;
    s->out->ops.push_back({PathOp::Cubic,
                           {s->cx + (qx - s->cx) * k, s->cy + (qy - s->cy) * k, ex + (qx - ex) * k, ey + (qy - ey) * k, ex,
                            ey}});
    // Moved on only after the start point has been used above.
    s->cx = ex;
    s->cy = ey;
    return 0;
}
int sink_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    auto* s = static_cast<OutlineSink*>(u);
    s->out->ops.push_back({PathOp::Cubic,
                           {static_cast<double>(c1->x), static_cast<double>(c1->y), static_cast<double>(c2->x),
                            static_cast<double>(c2->y), static_cast<double>(to->x), static_cast<double>(to->y)}});
    s->cx = static_cast<double>(to->x);
    s->cy = static_cast<double>(to->y);
    return 0;
}

FT_Library lib_of(void* p) { return static_cast<FT_Library>(p); }

}  // namespace

// Removes a subset tag of exactly six capitals and a plus: "ABCDEF+SimSun" gives "SimSun".
// "ABC+SimSun", "abcdef+SimSun" and names without a plus come back unchanged.
std::string strip_subset_prefix(std::string_view name) {
    auto plus = name.find('+');
    if (plus != 6) return std::string(name);
    for (size_t i = 0; i < 6; ++i) {
        if (name[i] < 'A' || name[i] > 'Z') return std::string(name);
    }
    return std::string(name.substr(7));
}

// Runs two passes over the names: first each name as it stands, then the substitutes of each. An
// installed second name therefore beats a substitute for the first: for "仿宋_GB2312" and "KaiTi"
// with only KaiTi and FangSong installed, KaiTi is returned.
std::optional<InstalledFace> find_installed_font(const std::vector<std::string>& names, bool bold, bool italic) {
    std::vector<std::string> clean;
    for (const auto& n : names) {
        auto t = util::trim_ws(n);
        if (!t.empty()) clean.emplace_back(t);
    }
    // A style word in the name counts like the flag, so "Arial Bold" asks for a bold face even
    // when `bold` is false.
    auto wishes = [&](const std::string& n) {
        return std::make_pair(bold || contains_ci(n, "bold"), italic || contains_ci(n, "italic"));
    };
    for (const auto& n : clean) {
        auto [b, i] = wishes(n);
        if (auto f = match_family(n, b, i)) return f;
    }
    for (const auto& n : clean) {
        auto [b, i] = wishes(n);
        std::string key = lower(n);
        for (const auto& g : family_aliases()) {
            bool hit = false;
            for (const auto& k : g.keys) hit = hit || k == key;
            if (!hit) continue;
            for (const auto& fam : g.families) {
                if (auto f = match_family(fam, b, i)) return f;
            }
        }
    }
    return std::nullopt;
}

FontBook::FontBook() {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

// The order matters: FreeType faces read from the bytes and mappings their Face holds, so they are
// closed before faces_ is cleared, and the library goes last.
FontBook::~FontBook() {
    for (auto& f : faces_) {
        if (f->ft) FT_Done_Face(f->ft);
    }
    faces_.clear();
    if (library_) FT_Done_FreeType(lib_of(library_));
}

double FontBook::units_per_em(const Face* f) { return f->upem; }
// Accepts null, unlike the accessors around it, which need a face.
void* FontBook::ft_face(Face* f) { return f ? f->ft : nullptr; }
bool FontBook::bold(const Face* f) { return f->bold; }
bool FontBook::italic(const Face* f) { return f->italic; }
const std::string& FontBook::label(const Face* f) { return f->label; }

namespace {

// An installed font file mapped read-only.
struct MappedFontFile {
    void* addr = nullptr;
    size_t len = 0;
    ~MappedFontFile() {
        if (addr) ::munmap(addr, len);
    }
};

// The installed font file at `path`, mapped once for the whole process while
// any face reads it: the painters of one document each open their own faces,
// and with a mapping each the file's pages were resident once per painter.
std::shared_ptr<const MappedFontFile> mapped_font_file(const std::string& path) {
    static std::mutex mu;
    // Weak pointers, so this table keeps no mapping alive: a file is unmapped when the last face
    // reading it goes, and its entry is replaced at the next request.
    static std::map<std::string, std::weak_ptr<const MappedFontFile>> files;
    // Held through the opening and mapping, so two threads asking for one file at the same time
    // share a single mapping.
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = files.find(path); it != files.end())
        if (auto kept = it->second.lock()) return kept;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    auto m = std::make_shared<MappedFontFile>();
    // An empty file cannot be mapped, and anything but a regular file is refused.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        // The mapping outlives the descriptor, which is closed right after.
        if (p != MAP_FAILED) m->addr = p, m->len = static_cast<size_t>(st.st_size);
    }
    ::close(fd);
    if (!m->addr) return nullptr;
    files[path] = m;
    return m;
}

}  // namespace

// Opens each file and index once per book, so equal requests give the same pointer; choose()
// relies on that to spot duplicates. Null means the face could not be opened.
FontBook::Face* FontBook::open_installed(const InstalledFace& inst) {
    std::string key = inst.path + "#" + std::to_string(inst.index);
    if (auto it = by_file_.find(key); it != by_file_.end()) return it->second;
    Face* out = nullptr;
    FT_Face ft = nullptr;
    auto mapped = library_ ? mapped_font_file(inst.path) : nullptr;
    // Without a mapping FreeType opens the path itself. Without a library neither branch opens
    // anything.
    bool opened = mapped ? FT_New_Memory_Face(lib_of(library_), static_cast<const FT_Byte*>(mapped->addr),
                                              static_cast<FT_Long>(mapped->len), inst.index, &ft) == 0
                         : library_ && FT_New_Face(lib_of(library_), inst.path.c_str(), inst.index, &ft) == 0;
    if (opened) {
        auto f = std::make_unique<Face>();
        f->ft = ft;
        // The face's share in the mapping; FreeType does not copy the memory it was given, so this
        // must last as long as `ft`.
        f->mapped = mapped;
        f->bold = inst.bold;
        f->italic = inst.italic;
        f->upem = ft->units_per_EM ? ft->units_per_EM : 1;
        out = f.get();
        faces_.push_back(std::move(f));
    }
    // A failure is stored as null, so an unreadable font is tried once per book.
    by_file_.emplace(key, out);
    return out;
}

// Lists the faces for a font resource in order of preference: the package's own font, then the
// installed one matching its names. The list is kept by resource id, even when it is empty because
// the id is unknown; choose() then goes straight to the fallbacks.
const std::vector<FontBook::Face*>& FontBook::candidates(doc::OfdDoc& d, const std::string& font_id) {
    if (auto it = by_resource_.find(font_id); it != by_resource_.end()) return it->second;
    std::vector<Face*> list;
    const doc::OfdResource* r = doc::find_resource(d, font_id);
    if (r && r->element) {
        const auto& e = *r->element;
        std::string family = pkg::attr(e, "FamilyName").value_or("");
        std::string fname = pkg::attr(e, "FontName").value_or("");
        bool want_bold = pkg::attr(e, "Bold").value_or("") == "true";
        bool want_italic = pkg::attr(e, "Italic").value_or("") == "true";
        auto file = pkg::child_text(e, "FontFile");
        if (file && !file->empty() && library_) {
            std::string part = pkg::resolve_in_dir(r->base, *file);
            auto bytes = pkg::read_part(d.package, part);
            if (bytes.ok() && *bytes) {
                // The bytes get their final place on the heap before FreeType sees them. Moving
                // the shared pointer into the Face later leaves them at the same address.
                auto data = std::make_shared<std::string>(std::move(**bytes));
                FT_Face ft = nullptr;
                // A font FreeType cannot open is passed over, leaving the installed match below as
                // the candidate.
                if (FT_New_Memory_Face(lib_of(library_), reinterpret_cast<const FT_Byte*>(data->data()),
                                       static_cast<FT_Long>(data->size()), 0, &ft) == 0) {
                    auto f = std::make_unique<Face>();
                    f->ft = ft;
                    f->bytes = std::move(data);
                    f->from_package = true;
                    std::string shown = !util::is_blank(family) ? family : fname;
                    // Shown without a subset tag, as every font name of the report is.
                    f->label = strip_subset_prefix(util::trim_ws(shown)) + "（OFD 自带）";
                    f->upem = ft->units_per_EM ? ft->units_per_EM : 1;
                    f->bold = want_bold;
                    f->italic = want_italic;
                    // The font's own tables outrank the resource's attributes. A weight class of
                    // 700 makes the face bold whatever the resource says, and Bold="true" on a
                    // face of weight 400 without the bold bit ends as false.
                    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
                        f->bold = (os2->fsSelection & 0x20) != 0 || os2->usWeightClass >= 600;
                        auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
                        f->italic = (post && post->italicAngle != 0) || (os2->fsSelection & 0x01) != 0;
                    }
                    list.push_back(f.get());
                    faces_.push_back(std::move(f));
                }
            }
        }
        // Looked up even when the package font opened, since an embedded subset may lack
        // characters that the installed face has. Subset tags are taken off because installed
        // families do not carry them.
        if (auto inst = find_installed_font({strip_subset_prefix(family), strip_subset_prefix(fname)}, want_bold,
                                            want_italic)) {
            if (Face* f = open_installed(*inst)) list.push_back(f);
        }
    }
    return by_resource_.emplace(font_id, std::move(list)).first->second;
}

// Glyph 0 is the font's "missing" glyph, so it is reported as no glyph and choose() moves on to
// the next face. Past 65536 cached characters, new ones are asked of FreeType each time.
std::optional<uint32_t> FontBook::glyph_for_char(Face* f, char32_t c) {
    if (auto it = f->glyph_cache.find(c); it != f->glyph_cache.end()) return it->second;
    std::optional<uint32_t> g;
    FT_UInt idx = FT_Get_Char_Index(f->ft, c);
    if (idx != 0) g = idx;
    if (f->glyph_cache.size() < 65536) f->glyph_cache.emplace(c, g);
    return g;
}

std::optional<FontBook::Choice> FontBook::choose(const std::vector<Face*>& cands, char32_t c,
                                                 std::optional<uint16_t> carried) {
    // A glyph number from the document means something only in the font it was made for, so it is
    // used only when the package's face leads the list; in an installed face it could name another
    // character. It is not range-checked here: outline() answers null for a number the face does
    // not have.
    if (!cands.empty() && carried && cands.front()->from_package) return Choice{cands.front(), *carried};
    for (Face* f : cands) {
        if (auto g = glyph_for_char(f, c)) return Choice{f, *g};
    }
    // Built on the first character that needs it, then kept for the book, so documents whose own
    // faces suffice open no fallback fonts.
    if (!fallbacks_) {
        fallbacks_.emplace();
        auto add = [&](const std::optional<InstalledFace>& inst) {
            if (!inst) return;
            Face* f = open_installed(*inst);
            if (!f) return;
            // Several family names can lead to one installed face; a second copy would only repeat
            // a failed lookup.
            for (Face* x : *fallbacks_) if (x == f) return;
            fallbacks_->push_back(f);
        };
        for (const char* fam : kFallbackFamilies) add(find_installed_font({fam}, false, false));
        add(generic_cjk_face());
    }
    for (Face* f : *fallbacks_) {
        if (auto g = glyph_for_char(f, c)) return Choice{f, *g};
    }
    // Reached only when no candidate and no fallback face has the character.
    return std::nullopt;
}

// Gives the glyph's outline, or null when there is none to draw. The pointer lasts only until a
// later call empties the caches, so use it before asking for another glyph.
const GlyphOutline* FontBook::outline(Face* f, uint32_t glyph) {
    if (auto it = f->outlines.find(glyph); it != f->outlines.end()) return it->second ? &*it->second : nullptr;
    std::optional<GlyphOutline> got;
    // The glyph number is checked first, as it may come straight from the document. NO_SCALE keeps
    // the coordinates in font units, to be scaled by units_per_em, and the point limit is tested
    // before anything is converted.
    if (glyph < static_cast<uint32_t>(f->ft->num_glyphs) &&
        FT_Load_Glyph(f->ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
        f->ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && f->ft->glyph->outline.n_points <= kMaxGlyphPoints) {
        GlyphOutline o;
        o.even_odd = (f->ft->glyph->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
        OutlineSink sink{&o};
        FT_Outline_Funcs funcs{};
        funcs.move_to = sink_move;
        funcs.line_to = sink_line;
        funcs.conic_to = sink_conic;
        funcs.cubic_to = sink_cubic;
        // A failed walk leaves `got` empty, so no half-read outline is kept. A glyph without
        // contours, such as a space, gives an outline with no ops instead of null.
        if (FT_Outline_Decompose(&f->ft->glyph->outline, &funcs, &sink) == 0) got = std::move(o);
    }
    // Comes before the insertion below, so the new entry survives the clearing. The limit covers
    // all faces of the book together, and failed glyphs count towards it.
    if (cached_outlines_ >= kMaxCachedOutlines) {
        // Bounded: the kept outlines go all at once and are read again on need.
        for (auto& face : faces_) face->outlines.clear();
        cached_outlines_ = 0;
    }
    ++cached_outlines_;
    auto it = f->outlines.emplace(glyph, std::move(got)).first;
    return it->second ? &*it->second : nullptr;
}

}  // namespace telka_desktop_lib::store::ofd::render

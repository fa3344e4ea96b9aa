/*
 * Unpacks parts of a zipped package held in memory and turns its styles and numbering parts into
 * lookup tables. DocxArchive::read enforces the size limits, and read_xml_part and read_rels build
 * on it. read_styles and read_numbering fill the DocxReadContext, keeping property elements as
 * parsed XML instead of resolving them. base_props later lays those elements over one another
 * through apply_ppr and apply_rpr, so it needs read_styles to have run first. Missing or malformed
 * input gives an empty result or a default, not an error message.
 */
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "store/typeset/docx_in.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::typeset::docx_in {

// --- archive -------------------------------------------------------------------

std::optional<DocxArchive> DocxArchive::open(std::string bytes) {
    DocxArchive a;
    // The ZIP source reads straight from this buffer without copying it. Holding the string behind
    // a unique_ptr keeps its address fixed when the archive is moved; a short string held as a
    // plain member would move its characters along with the object.
    a.bytes_ = std::make_unique<std::string>(std::move(bytes));
    if (a.bytes_->empty()) return std::nullopt;
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(a.bytes_->data(), a.bytes_->size(), 0, &ze);
    if (!src) {
        zip_error_fini(&ze);
        return std::nullopt;
    }
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &ze);
    zip_error_fini(&ze);
    if (!z) {
        // A failed open leaves the source with the caller, so it is freed here. After a successful
        // open the zip handle owns it, and zip_discard releases both.
        zip_source_free(src);
        return std::nullopt;
    }
    a.zip_ = z;
    return a;
}

DocxArchive::DocxArchive(DocxArchive&& o) noexcept
    : bytes_(std::move(o.bytes_)), zip_(o.zip_), unpacked_(o.unpacked_), shared_(std::move(o.shared_)) {
    // Clearing the source's handle leaves exactly one owner, so its destructor does not discard
    // the same archive again.
    o.zip_ = nullptr;
}

DocxArchive& DocxArchive::operator=(DocxArchive&& o) noexcept {
    if (this != &o) {
        // The old handle goes before bytes_ is replaced, because it still refers to the old
        // buffer.
        if (zip_) zip_discard(static_cast<zip_t*>(zip_));
        bytes_ = std::move(o.bytes_);
        zip_ = o.zip_;
        unpacked_ = o.unpacked_;
        shared_ = std::move(o.shared_);
        o.zip_ = nullptr;
    }
    return *this;
}

// The body runs before the members are destroyed, so the buffer is still alive while the handle is
// discarded.
DocxArchive::~DocxArchive() {
    if (zip_) zip_discard(static_cast<zip_t*>(zip_));
}

std::optional<std::string> DocxArchive::read(std::string_view name_in) {
    if (!zip_) return std::nullopt;
    auto* z = static_cast<zip_t*>(zip_);
    // Leading slashes are dropped because ZIP entry names carry none: "/word/document.xml" looks
    // up "word/document.xml".
    size_t s = 0;
    while (s < name_in.size() && name_in[s] == '/') ++s;
    std::string name(name_in.substr(s));
    // Tries the name as raw bytes first, then lets libzip compare with its own guess at the
    // entry's encoding.
    zip_int64_t idx = zip_name_locate(z, name.c_str(), ZIP_FL_ENC_RAW);
    if (idx < 0) idx = zip_name_locate(z, name.c_str(), 0);
    if (idx < 0) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    // Both limits are tested on the size the archive declares, before the output buffer is
    // allocated. The checks after reading then hold the entry to that size.
    if (st.size > kMaxPartBytes) return std::nullopt;
    // The whole read shares one budget, so many mid-sized parts cannot add up
    // to an unbounded amount of memory either.
    if (unpacked_ + st.size > kMaxUnpackedPerRead) return std::nullopt;
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(idx), 0);
    if (!f) return std::nullopt;
    std::string out(static_cast<size_t>(st.size), '\0');
    size_t done = 0;
    bool ok = true;
    while (done < out.size()) {
        zip_int64_t n = zip_fread(f, out.data() + done, out.size() - done);
        if (n <= 0) {
            ok = n == 0 && done == out.size();
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (ok && done == out.size()) {
        char extra;
        // Asking for one byte past the declared size must report the end of the data. A positive
        // count means the entry is longer than declared, a negative one an error; either rejects
        // the part. An empty part skips the loop above but still gets this check.
        if (zip_fread(f, &extra, 1) != 0) ok = false;  // a checksum error shows up here
    }
    zip_fclose(f);
    if (!ok || done != out.size()) return std::nullopt;
    // The budget is charged after a complete read, so a rejected part costs nothing. Reading the
    // same part twice through read() is charged twice.
    unpacked_ += st.size;
    return out;
}

std::shared_ptr<const std::string> DocxArchive::read_shared(const std::string& name) {
    auto it = shared_.find(name);
    if (it != shared_.end()) return it->second;
    auto b = read(name);
    std::shared_ptr<const std::string> p = b ? std::make_shared<const std::string>(std::move(*b)) : nullptr;
    // A failed read is stored too, as a null pointer, so later requests for that name return null
    // without trying again.
    shared_.emplace(name, p);
    return p;
}

std::optional<std::string> read_part_bytes(DocxArchive& a, std::string_view name) { return a.read(name); }

// Null covers a part that is absent, over a limit, unreadable or not parseable as XML; callers
// cannot tell these apart.
XmlPtr read_xml_part(DocxArchive& a, std::string_view name) {
    auto b = a.read(name);
    if (!b) return nullptr;
    auto r = ofd::pkg::parse_xml(*b);
    if (!r) return nullptr;
    return *r;
}

// Maps relationship ids to targets for one part. The list sits in a _rels folder beside the part:
// "word/document.xml" leads to "word/_rels/document.xml.rels". Without that list the map is empty.
RelMap read_rels(DocxArchive& a, std::string_view part) {
    RelMap out;
    size_t slash = part.rfind('/');
    std::string dir, rels;
    if (slash == std::string_view::npos || slash == 0) {
        std::string file(slash == 0 ? part.substr(1) : part);
        rels = "_rels/" + file + ".rels";
    } else {
        dir = std::string(part.substr(0, slash));
        rels = dir + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
    }
    auto root = read_xml_part(a, rels);
    if (!root) return out;
    for (const auto& c : root->children) {
        if (c->name != "Relationship") continue;
        auto id = attr_of(*c, "Id");
        auto target = attr_of(*c, "Target");
        if (!id || !target) continue;
        // External targets stay as written. A target such as "/word/media/a.png" starts from the
        // package root and loses its slash; others are resolved against the folder of the part. If
        // an id repeats, the last entry wins.
        std::string t;
        auto mode = attr_of(*c, "TargetMode");
        if (mode && *mode == "External") t = *target;
        else if (!target->empty() && (*target)[0] == '/') t = target->substr(1);
        else t = ofd::pkg::resolve_in_dir(dir, *target);
        out[*id] = std::move(t);
    }
    return out;
}

namespace {

// Depth-first search in document order, so a match deep inside an earlier child is returned before
// a later direct child. Levels start at 1 for direct children, and nothing nested deeper than
// kMaxSearchDepth is looked at, which also bounds the recursion.
const XmlElement* find_desc_rec(const XmlElement& e, std::string_view name, int level) {
    if (level > kMaxSearchDepth) return nullptr;
    for (const auto& c : e.children) {
        if (c->name == name) return c.get();
        if (auto f = find_desc_rec(*c, name, level + 1)) return f;
    }
    return nullptr;
}

}  // namespace

const XmlElement* find_descendant(const XmlElement& e, std::string_view name) { return find_desc_rec(e, name, 1); }

const XmlElement* first_child(const XmlElement& e, std::string_view name) {
    for (const auto& c : e.children)
        if (c->name == name) return c.get();
    return nullptr;
}

// Returns a copy of the child's owning pointer, unlike first_child, whose raw pointer is good only
// while the tree lives. The style and numbering records need this, since they outlast the local
// root they were read from.
XmlPtr first_child_ptr(const XmlElement& e, std::string_view name) {
    for (const auto& c : e.children)
        if (c->name == name) return c;
    return nullptr;
}

// An attribute that is present but empty gives an empty string, not nullopt. Callers rely on that
// difference, as apply_ppr does when "left" is present.
std::optional<std::string> attr_of(const XmlElement& e, std::string_view name) {
    for (const auto& [k, v] : e.attributes)
        if (k == name) return v;
    return std::nullopt;
}

// --- values --------------------------------------------------------------------

std::optional<double> parse_num(std::string_view s) {
    s = util::trim_ws(s);
    // std::from_chars does not accept a leading plus, so one is removed; "++5" is still refused.
    // The whole text must be used up, so "12pt" gives nothing.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    // Infinite and not-a-number values are ignored like any other bad value.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<uint64_t> parse_uint(std::string_view s, uint64_t max) {
    s = util::trim_ws(s);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // Tests for overflow before multiplying. With max 255 and "256", v is 25 at the last digit
        // and (255 - 6) / 10 is 24, so it is refused; "255" compares 25 with 25 and passes. Needs
        // max to be at least 9, or the subtraction wraps.
        if (v > (max - static_cast<uint64_t>(c - '0')) / 10) return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return v;
}

// The element's presence alone means on, and so does any value outside the four listed below.
// Callers handle absence themselves by leaving the inherited setting alone.
bool on_off(const XmlElement& e) {
    auto v = attr_of(e, "val");
    if (!v) return true;
    std::string l = util::lower_ascii(util::trim_ws(*v));
    return !(l == "0" || l == "off" || l == "none" || l == "false");
}

std::optional<Rgb> parse_color(const std::optional<std::string>& v) {
    if (!v) return std::nullopt;
    std::string_view s = util::trim_ws(*v);
    while (!s.empty() && s[0] == '#') s.remove_prefix(1);
    // Words such as "auto" fail this length test and give no color. "#1F497D" passes after losing
    // its hash and becomes 31, 73, 125.
    if (s.size() != 6) return std::nullopt;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    uint8_t out[3];
    for (int i = 0; i < 3; ++i) {
        int h = hex(s[2 * i]), l = hex(s[2 * i + 1]);
        if (h < 0 || l < 0) return std::nullopt;
        out[i] = static_cast<uint8_t>(h * 16 + l);
    }
    return Rgb{out[0], out[1], out[2]};
}

// --- styles and numbering -------------------------------------------------------

void read_styles(DocxArchive& a, DocxReadContext& ctx) {
    auto root = read_xml_part(a, "word/styles.xml");
    if (!root) return;
    if (auto dd = first_child(*root, "docDefaults")) {
        if (auto pd = first_child(*dd, "pPrDefault")) ctx.doc_ppr = first_child_ptr(*pd, "pPr");
        if (auto rd = first_child(*dd, "rPrDefault")) ctx.doc_rpr = first_child_ptr(*rd, "rPr");
    }
    for (const auto& c : root->children) {
        if (c->name != "style") continue;
        auto id = attr_of(*c, "styleId");
        if (!id) continue;
        auto def = attr_of(*c, "default");
        auto type = attr_of(*c, "type");
        // Styles of other types can be marked default too, so the type must be "paragraph". If
        // several qualify, the last one wins.
        if (def && (*def == "1" || *def == "true") && type && *type == "paragraph") ctx.default_pstyle = *id;
        StyleDef s;
        if (auto b = first_child(*c, "basedOn")) s.based_on = attr_of(*b, "val");
        s.ppr = first_child_ptr(*c, "pPr");
        s.rpr = first_child_ptr(*c, "rPr");
        ctx.styles[*id] = std::move(s);
    }
}

namespace {

// Falls back to 1 when the element or value is missing, malformed or out of range. Negative starts
// are accepted.
int64_t parse_start(const XmlElement* e) {
    if (!e) return 1;
    auto v = attr_of(*e, "val");
    if (!v) return 1;
    std::string_view s = util::trim_ws(*v);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return 1;
    int64_t n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || p != s.data() + s.size()) return 1;
    return n;
}

}  // namespace

void read_numbering(DocxArchive& a, DocxReadContext& ctx) {
    auto root = read_xml_part(a, "word/numbering.xml");
    if (!root) return;
    for (const auto& c : root->children) {
        if (c->name != "abstractNum") continue;
        auto aid = attr_of(*c, "abstractNumId");
        if (!aid) continue;
        // Levels the part does not define keep the NumLevel defaults: decimal format, start 1,
        // empty text and a tab suffix.
        std::array<NumLevel, 9> levels{};
        for (const auto& l : c->children) {
            if (l->name != "lvl") continue;
            auto il = attr_of(*l, "ilvl");
            if (!il) continue;
            auto idx = parse_uint(*il, UINT32_MAX);
            if (!idx || *idx >= 9) continue;
            NumLevel nl;
            if (auto f = first_child(*l, "numFmt"))
                if (auto v = attr_of(*f, "val")) nl.num_fmt = *v;
            if (auto f = first_child(*l, "lvlText"))
                if (auto v = attr_of(*f, "val")) nl.lvl_text = *v;
            if (auto f = first_child(*l, "pStyle")) nl.p_style = attr_of(*f, "val");
            nl.start = parse_start(first_child(*l, "start"));
            nl.ppr = first_child_ptr(*l, "pPr");
            nl.rpr = first_child_ptr(*l, "rPr");
            if (auto f = first_child(*l, "suff")) {
                auto v = attr_of(*f, "val");
                if (v && *v == "nothing") nl.suffix = NumSuffix::Nothing;
                else if (v && *v == "space") nl.suffix = NumSuffix::Space;
            }
            levels[*idx] = std::move(nl);
        }
        ctx.numbering.abstract_nums[*aid] = std::move(levels);
    }
    // The abstractNumId is stored without checking that it was defined, so a later lookup in
    // abstract_nums can miss.
    for (const auto& c : root->children) {
        if (c->name != "num") continue;
        auto nid = attr_of(*c, "numId");
        if (!nid) continue;
        auto an = first_child(*c, "abstractNumId");
        if (!an) continue;
        auto v = attr_of(*an, "val");
        if (!v) continue;
        ctx.numbering.nums[*nid] = *v;
    }
}

// --- properties -----------------------------------------------------------------

namespace {

std::optional<double> num_attr(const XmlElement& e, std::string_view name) {
    auto v = attr_of(e, name);
    if (!v) return std::nullopt;
    return parse_num(*v);
}

}  // namespace

// Overwrites just the settings this element carries, so calling it from the most general layer to
// the most specific gives inheritance.
void apply_ppr(ParaProps& p, const XmlElement& ppr) {
    if (auto jc = first_child(ppr, "jc")) {
        if (auto v = attr_of(*jc, "val")) {
            if (*v == "center") p.align = ParaAlign::Center;
            else if (*v == "right" || *v == "end") p.align = ParaAlign::Right;
            else if (*v == "both" || *v == "justify" || *v == "distribute") p.align = ParaAlign::Justify;
            else p.align = ParaAlign::Left;
        }
    }
    if (auto ind = first_child(ppr, "ind")) {
        // A "left" attribute shuts out "start" even when its number is unusable; the earlier
        // indent then stays. Values are twentieths of a point, so 720 becomes 36.
        if (attr_of(*ind, "left")) {
            if (auto v = num_attr(*ind, "left")) p.indent_left = *v / 20;
        } else if (auto v = num_attr(*ind, "start")) {
            p.indent_left = *v / 20;
        }
        if (attr_of(*ind, "right")) {
            if (auto v = num_attr(*ind, "right")) p.indent_right = *v / 20;
        } else if (auto v = num_attr(*ind, "end")) {
            p.indent_right = *v / 20;
        }
        // A hanging indent wins over firstLine and is stored as a negative first-line offset: 360
        // becomes -18.
        if (auto h = num_attr(*ind, "hanging")) p.first_line = -*h / 20;
        else if (auto f = num_attr(*ind, "firstLine")) p.first_line = *f / 20;
    }
    if (auto sp = first_child(ppr, "spacing")) {
        if (auto v = num_attr(*sp, "before")) p.space_before = *v / 20;
        if (auto v = num_attr(*sp, "after")) p.space_after = *v / 20;
        if (auto v = num_attr(*sp, "line")) {
            auto rule = attr_of(*sp, "lineRule");
            if (rule && *rule == "exact") {
                p.line_rule = LineRule::Exact;
                p.line = *v / 20;
            } else if (rule && *rule == "atLeast") {
                p.line_rule = LineRule::AtLeast;
                p.line = *v / 20;
            } else {
                p.line_rule = LineRule::Auto;
                // Without an exact or atLeast rule, the value counts 240ths of a line and becomes
                // a multiplier: 360 gives 1.5.
                p.line = *v / 240;
            }
        }
    }
    if (auto e = first_child(ppr, "keepNext")) p.keep_next = on_off(*e);
    if (auto e = first_child(ppr, "keepLines")) p.keep_lines = on_off(*e);
    if (auto e = first_child(ppr, "pageBreakBefore")) p.page_break_before = on_off(*e);
    if (auto e = first_child(ppr, "widowControl")) p.widow_control = on_off(*e);
    if (auto e = first_child(ppr, "outlineLvl")) {
        if (auto v = attr_of(*e, "val")) {
            if (auto n = parse_uint(*v, 255)) {
                // Values 0 to 8 set a level. From 9 to 255 the level is cleared, so a paragraph
                // style can cancel one inherited from its parent; unparseable or larger values
                // change nothing.
                if (*n < 9) p.outline_level = static_cast<uint8_t>(*n);
                else p.outline_level.reset();
            }
        }
    }
}

void apply_rpr(RunProps& r, const XmlElement& rpr) {
    if (auto e = first_child(rpr, "sz")) {
        // Sizes come in half-points, so 21 becomes 10.5.
        if (auto v = num_attr(*e, "val")) r.size = *v * 0.5;
    }
    if (auto e = first_child(rpr, "b")) r.bold = on_off(*e);
    if (auto e = first_child(rpr, "i")) r.italic = on_off(*e);
    if (auto e = first_child(rpr, "u")) {
        auto v = attr_of(*e, "val");
        // The value names a line style, not a switch, so on_off does not fit: everything but
        // "none" underlines, including a missing value.
        r.underline = !(v && *v == "none");
    }
    // When strike is present it decides alone, even if it says off; dstrike counts only in its
    // absence.
    if (auto e = first_child(rpr, "strike")) r.strike = on_off(*e);
    else if (auto d = first_child(rpr, "dstrike")) r.strike = on_off(*d);
    // A value parse_color refuses, such as "auto", clears a color set by an earlier layer instead
    // of keeping it.
    if (auto e = first_child(rpr, "color")) r.color = parse_color(attr_of(*e, "val"));
    if (auto e = first_child(rpr, "rFonts")) {
        if (auto v = attr_of(*e, "ascii")) r.font_latin = *v;
        else if (auto h = attr_of(*e, "hAnsi")) r.font_latin = *h;
        if (auto v = attr_of(*e, "eastAsia")) r.font_east_asia = *v;
    }
}

std::vector<const StyleDef*> style_chain(const std::map<std::string, StyleDef>& styles,
                                         const std::optional<std::string>& id) {
    std::vector<const StyleDef*> out;
    if (!id || styles.empty()) return out;
    std::optional<std::string> cur = id;
    // The length cap also ends loops, such as a style based on itself. In a chain longer than
    // kMaxStyleChain the most distant ancestors are dropped. The returned pointers refer into the
    // styles map and need it to stay alive.
    while (cur && static_cast<int>(out.size()) < kMaxStyleChain) {
        auto it = styles.find(*cur);
        if (it == styles.end()) break;
        out.push_back(&it->second);
        cur = it->second.based_on;
    }
    // Collected from the style up to its ancestors, then reversed so that the most general comes
    // first and later entries override it.
    std::reverse(out.begin(), out.end());
    return out;
}

// Layers document defaults first, then the style chain. Of the paragraph's own ppr it reads just
// the style name; direct formatting is not applied here.
BaseProps base_props(const DocxReadContext& ctx, const XmlElement* ppr) {
    BaseProps b;
    if (ppr) {
        if (auto ps = first_child(*ppr, "pStyle")) b.style_id = attr_of(*ps, "val");
    }
    // The default style steps in when no style is named. A named style that is not in the map
    // keeps its id and gets the document defaults alone.
    if (!b.style_id) b.style_id = ctx.default_pstyle;
    if (ctx.doc_ppr) apply_ppr(b.para, *ctx.doc_ppr);
    if (ctx.doc_rpr) apply_rpr(b.run, *ctx.doc_rpr);
    for (const auto* s : style_chain(ctx.styles, b.style_id)) {
        if (s->ppr) apply_ppr(b.para, *s->ppr);
        if (s->rpr) apply_rpr(b.run, *s->rpr);
    }
    return b;
}

}  // namespace telka_desktop_lib::store::typeset::docx_in

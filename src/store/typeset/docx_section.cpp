/*
 * Turns the bytes of a Word package into a DocModel: page geometry, headers, footers and
 * watermarks from the section properties, then the body blocks and the notes on what was
 * simplified. read_docx drives it, and one DocxReadContext carries styles, relationships, field
 * state and note counts through the steps. The order matters: styles, numbering and relationships
 * are loaded before any blocks are walked, and the section comes before the body, with state left
 * by header parts reset in between. Numbers that are missing or do not parse leave the model's
 * defaults in place.
 */
#include <algorithm>
#include <cmath>

#include "store/typeset/contents.hpp"
#include "store/typeset/docx_in.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::typeset::docx_in {

namespace {

// Page sizes outside this range are not real paper; they keep the default.
inline constexpr double kMinPagePt = 1;
inline constexpr double kMaxPagePt = 14400;

// Gives nullopt both for an absent attribute and for text that parse_uint does not accept, so
// callers need one test. The narrowing cast relies on the UINT32_MAX limit passed along.
std::optional<uint32_t> parse_u32_plus(const std::optional<std::string>& v) {
    if (!v) return std::nullopt;
    auto n = parse_uint(*v, UINT32_MAX);
    if (!n) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

}  // namespace

// Finds one property in a list like that of a CSS style attribute. Names compare without ASCII
// case, the first match wins, and splitting at the first colon leaves later colons in the value.
// In width:200pt;height:60pt, asking for HEIGHT gives 60pt.
std::optional<std::string> style_prop(std::string_view style, std::string_view name) {
    std::string want = util::lower_ascii(name);
    size_t pos = 0;
    // pos may equal the size after a trailing semicolon; substr then yields an empty piece and the
    // loop ends.
    while (pos <= style.size()) {
        size_t semi = style.find(';', pos);
        std::string_view piece = style.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
        size_t colon = piece.find(':');
        if (colon != std::string_view::npos) {
            if (util::lower_ascii(util::trim_ws(piece.substr(0, colon))) == want)
                return std::string(util::trim_ws(piece.substr(colon + 1)));
        }
        if (semi == std::string_view::npos) break;
        pos = semi + 1;
    }
    return std::nullopt;
}

// Only a lower-case pt suffix is dropped, so 200pt and 200 read the same; whatever else follows
// the number is left for parse_num to judge.
std::optional<double> parse_pt(std::string_view v) {
    while (v.size() >= 2 && v.substr(v.size() - 2) == "pt") v.remove_suffix(2);
    return parse_num(v);
}

namespace {

// Depth-first search in document order. A shape is tested before its own descendants and counts
// only if a direct textpath child has a string attribute. The level limit bounds the recursion on
// deeply nested input.
const XmlElement* find_shape_rec(const XmlElement& e, int level) {
    if (level > kMaxSearchDepth) return nullptr;
    for (const auto& c : e.children) {
        if (c->name == "shape") {
            for (const auto& g : c->children)
                if (g->name == "textpath" && attr_of(*g, "string")) return c.get();
        }
        if (auto f = find_shape_rec(*c, level + 1)) return f;
    }
    return nullptr;
}

}  // namespace

const XmlElement* find_watermark_shape(const XmlElement& e) { return find_shape_rec(e, 1); }

// The text is the one required part; font, opacity, colour, rotation and size each fall back on
// their own when missing.
std::optional<DocWatermark> read_watermark(const XmlElement& root) {
    const XmlElement* shape = find_watermark_shape(root);
    if (!shape) return std::nullopt;
    const XmlElement* tp = first_child(*shape, "textpath");
    if (!tp) return std::nullopt;
    auto text = attr_of(*tp, "string");
    if (!text) return std::nullopt;
    DocWatermark w;
    w.text = *text;
    if (auto st = attr_of(*tp, "style")) {
        std::string_view s = *st;
        size_t pos = 0;
        while (pos <= s.size()) {
            size_t semi = s.find(';', pos);
            std::string_view piece = s.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
            size_t colon = piece.find(':');
            if (colon != std::string_view::npos && util::trim_ws(piece.substr(0, colon)) == "font-family") {
                // A family name may come quoted inside the style, so quotes are peeled off both
                // ends before it is stored.
                std::string_view f = util::trim_ws(piece.substr(colon + 1));
                while (!f.empty() && f.front() == '"') f.remove_prefix(1);
                while (!f.empty() && f.back() == '"') f.remove_suffix(1);
                w.font = std::string(f);
                break;
            }
            if (semi == std::string_view::npos) break;
            pos = semi + 1;
        }
    }
    if (auto fill = first_child(*shape, "fill")) {
        if (auto op = attr_of(*fill, "opacity")) {
            std::string_view o = util::trim_ws(*op);
            std::optional<double> v;
            // A trailing f marks a fraction in units of 1/65536, so 32768f gives 0.5. Without it
            // the number is the opacity itself. Both forms are clamped to 0..1 below.
            if (!o.empty() && o.back() == 'f') {
                if (auto n = parse_num(o.substr(0, o.size() - 1))) v = *n / 65536;
            } else {
                v = parse_num(o);
            }
            if (v) w.opacity = std::clamp(*v, 0.0, 1.0);
        }
    }
    if (auto c = parse_color(attr_of(*shape, "fillcolor"))) w.color = *c;
    std::string style = attr_of(*shape, "style").value_or("");
    // The fallback covers a missing property and an unparsable value alike, so a shape without a
    // style becomes 200 by 60 points, unrotated.
    auto prop = [&](std::string_view name, double def) {
        auto v = style_prop(style, name);
        if (!v) return def;
        return parse_pt(*v).value_or(def);
    };
    w.rotation = prop("rotation", 0);
    w.width = prop("width", 200);
    w.height = prop("height", 60);
    return w;
}

// Reads the sectPr that is a direct child of the body. Without one it returns early: m keeps its
// page defaults, and no header or footer is read.
void read_section(DocxArchive& a, DocxReadContext& ctx, const XmlElement& body, DocModel& m) {
    const XmlElement* sp = first_child(body, "sectPr");
    if (!sp) return;
    if (auto sz = first_child(*sp, "pgSz")) {
        // Sizes come in twentieths of a point, so 11906 becomes 595.3. Width and height are judged
        // separately, and one out of range leaves only its own default.
        auto dim = [&](std::string_view name, double& out) {
            auto v = attr_of(*sz, name);
            if (!v) return;
            auto n = parse_num(*v);
            if (n && *n / 20 >= kMinPagePt && *n / 20 <= kMaxPagePt) out = *n / 20;
        };
        dim("w", m.page.width);
        dim("h", m.page.height);
        auto o = attr_of(*sz, "orient");
        // Swapped only while the sides are still portrait, so a file that already stores the
        // longer side as its width is not turned a second time.
        if (o && *o == "landscape" && m.page.height > m.page.width) std::swap(m.page.width, m.page.height);
    }
    if (auto mar = first_child(*sp, "pgMar")) {
        // A negative top or bottom margin is stored by its size, -1440 giving 72 points, while the
        // other distances keep their sign. Values beyond kMaxPagePt in either direction are
        // dropped.
        auto side = [&](std::string_view name, double& out, bool absolute) {
            auto v = attr_of(*mar, name);
            if (!v) return;
            auto n = parse_num(*v);
            if (!n || std::fabs(*n / 20) > kMaxPagePt) return;
            out = absolute ? std::fabs(*n / 20) : *n / 20;
        };
        side("top", m.page.margin_top, true);
        side("right", m.page.margin_right, false);
        side("bottom", m.page.margin_bottom, true);
        side("left", m.page.margin_left, false);
        side("header", m.page.header_distance, false);
        side("footer", m.page.footer_distance, false);
    }
    if (auto tp = first_child(*sp, "titlePg")) m.title_page = on_off(*tp);
    if (auto pn = first_child(*sp, "pgNumType")) {
        if (auto n = parse_u32_plus(attr_of(*pn, "start"))) m.page_number_start = *n;
    }
    if (auto cols = first_child(*sp, "cols")) {
        if (auto n = parse_u32_plus(attr_of(*cols, "num")); n && *n >= 2) note(ctx, "分栏（按单栏排）");
    }
    for (const auto& c : sp->children) {
        if (c->name != "docGrid") continue;
        auto t = attr_of(*c, "type");
        if (t && *t != "default") note(ctx, "文档网格（docGrid，按字体行高排）");
        break;
    }

    std::vector<XmlChild> kids;
    for (const auto& c : sp->children) kids.push_back({c->name, c->attributes});
    // Relationship ids are local to a part, so ctx.rels is switched to each header or footer part
    // while its blocks are walked. The references themselves are looked up in this copy of the
    // main part's map, which is put back after the loop for the body walk.
    RelMap main = ctx.rels;
    for (const auto& ref : header_footer_refs(kids)) {
        auto it = main.find(ref.id);
        if (it == main.end()) continue;
        auto root = read_xml_part(a, it->second);
        if (!root) continue;
        ctx.rels = read_rels(a, it->second);
        std::vector<DocBlock> blocks;
        walk_blocks(ctx, *root, blocks, 0);
        // Read from whichever part is open, but kept only when that part is a header.
        auto wm = read_watermark(*root);
        bool header = ref.kind == "headerReference";
        if (ref.ref_type == "default") {
            if (header) {
                m.header_default = std::move(blocks);
                m.watermark_default = std::move(wm);
            } else {
                m.footer_default = std::move(blocks);
            }
        } else if (ref.ref_type == "first") {
            if (header) {
                m.header_first = std::move(blocks);
                m.watermark_first = std::move(wm);
            } else {
                m.footer_first = std::move(blocks);
            }
        } else {
            // Any other type leaves just this note; the blocks walked above are discarded.
            note(ctx, "奇偶页不同的页眉页脚（按缺省页眉页脚排）");
        }
    }
    ctx.rels = std::move(main);
    // Clears whatever count the header and footer parts left under this key, before the body is
    // walked.
    ctx.notes.erase("VML 图形 / 嵌入对象");
}

Result<DocModel> read_docx(std::string bytes) {
    auto arch = DocxArchive::open(std::move(bytes));
    if (!arch) return err("不是有效的 Word 文档（.docx 应当是一个 ZIP 包）");
    DocxArchive& a = *arch;
    auto doc = read_xml_part(a, "word/document.xml");
    if (!doc) return err("不是有效的 Word 文档（缺少 word/document.xml）");
    const XmlElement* body = first_child(*doc, "body");
    if (!body) return err("Word 文档缺少正文");

    DocxReadContext ctx;
    read_styles(a, ctx);
    read_numbering(a, ctx);
    ctx.rels = read_rels(a, "word/document.xml");
    // Points into arch, a local of this function, so ctx must not outlive the call.
    ctx.archive = &a;
    DocModel m;
    read_section(a, ctx, *body, m);
    if (auto settings = read_xml_part(a, "word/settings.xml")) {
        if (auto dt = first_child(*settings, "defaultTabStop")) {
            if (auto v = attr_of(*dt, "val")) {
                // A value of 420 becomes a 21-point interval; the floor of 1 point keeps zero and
                // negative intervals out of the layout.
                if (auto n = parse_num(*v)) m.default_tab = std::max(*n / 20, 1.0);
            }
        }
    }
    m.base_run = base_props(ctx, nullptr).run;
    ctx.notes.erase("VML 图形 / 嵌入对象");
    // Fields left open by a header or footer part must not swallow the body.
    ctx.field_stack.clear();
    ctx.toc_request.reset();
    walk_blocks(ctx, *body, m.body, 0);
    // Notes are counted per text, so a feature met many times makes one line with its count.
    for (const auto& [text, count] : ctx.notes) m.notes.push_back(text + "：" + std::to_string(count) + " 处");
    return m;
}

}  // namespace telka_desktop_lib::store::typeset::docx_in

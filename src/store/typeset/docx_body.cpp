/*
 * Turns the body of a Word document into blocks: walk_blocks sends paragraphs to read_paragraph
 * and tables to read_table, which calls walk_blocks again for its cells, while walk_inline and
 * read_run fill a paragraph with inline items. The state they share sits in DocxReadContext: list
 * counters, the stack of open fields, a pending table of contents and a pending section break.
 * Elements therefore have to be visited once and in document order. Much of what cannot be carried
 * over is counted through note instead of stopping the read.
 */
#include <algorithm>
#include <limits>

#include "store/typeset/docx_in.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::typeset::docx_in {

void note(DocxReadContext& ctx, const std::string& text) {
    auto& n = ctx.notes[text];
    if (n < std::numeric_limits<uint64_t>::max()) ++n;
}

// --- lists ---------------------------------------------------------------------

std::optional<NumRef> read_num_pr(const XmlElement& ppr) {
    auto np = first_child(ppr, "numPr");
    if (!np) return std::nullopt;
    auto ni = first_child(*np, "numId");
    if (!ni) return std::nullopt;
    auto id = attr_of(*ni, "val");
    if (!id) return std::nullopt;
    NumRef r{*id, 0};
    if (auto il = first_child(*np, "ilvl")) {
        if (auto v = attr_of(*il, "val")) r.level = parse_uint(*v, UINT32_MAX).value_or(0);
    }
    return r;
}

// Numbers past what a label can sensibly spell are written as digits.
inline constexpr int64_t kMaxRoman = 3999;
// 780 is 30 times 26, so the longest label is thirty letters: 780 gives z thirty times, and 781 is
// written as digits.
inline constexpr int64_t kMaxLetters = 780;

// Greedy from the largest value down. Subtractive pairs such as CM and IV are table steps of their
// own, so 1994 becomes M, CM, XC, IV. Zero passes the range check and gives an empty string.
std::string to_roman(int64_t n) {
    static const std::pair<int64_t, const char*> table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
                                                            {100, "C"},  {90, "XC"},  {50, "L"},  {40, "XL"},
                                                            {10, "X"},   {9, "IX"},   {5, "V"},   {4, "IV"},
                                                            {1, "I"}};
    if (n > kMaxRoman || n < 0) return std::to_string(n);
    std::string out;
    for (const auto& [v, s] : table) {
        while (n >= v) {
            out += s;
            n -= v;
        }
    }
    return out;
}

// Repeats one letter instead of counting in base 26: 28 gives m = 27, so 27 / 26 + 1 = 2 copies of
// letter 27 % 26 = 1, which is "bb". Zero is treated like 1 and gives "a".
std::string to_letters(int64_t n) {
    if (n > kMaxLetters || n < 0) return std::to_string(n);
    int64_t m = n == 0 ? 0 : n - 1;
    return std::string(static_cast<size_t>(m / 26 + 1), static_cast<char>('a' + m % 26));
}

namespace {

// 10 to 19 have their own cases because they leave out the leading 一: 15 is 十五, but 23 is 二十三. A
// round ten such as 20 ends at 十, and from 100 on the number is written in digits.
std::string chinese_counting(int64_t n) {
    static const char* digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 0 || n >= 100) return std::to_string(n);
    if (n < 10) return digits[n];
    if (n == 10) return "十";
    if (n < 20) return std::string("十") + digits[n % 10];
    std::string s = std::string(digits[n / 10]) + "十";
    if (n % 10) s += digits[n % 10];
    return s;
}

}  // namespace

// An unknown format falls through to decimal digits, and so do values outside the range a format
// covers; the result is empty only for a Roman zero.
std::string format_number(std::string_view fmt, int64_t n) {
    if (fmt == "decimalZero") {
        std::string s = std::to_string(n);
        if (n >= 0 && s.size() < 2) s = "0" + s;
        return s;
    }
    if (fmt == "upperRoman") return to_roman(n);
    if (fmt == "lowerRoman") return util::lower_ascii(to_roman(n));
    if (fmt == "lowerLetter") return to_letters(n);
    if (fmt == "upperLetter") {
        std::string s = to_letters(n);
        for (auto& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
    if (fmt == "chineseCounting" || fmt == "chineseCountingThousand" || fmt == "chineseLegalSimplified")
        return chinese_counting(n);
    if (fmt == "ideographTraditional") {
        static const char* stems[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
        if (n == 0) return stems[0];
        if (n >= 1 && n <= 10) return stems[n - 1];
        return std::to_string(n);
    }
    if (fmt == "decimalEnclosedCircle" || fmt == "decimalEnclosedCircleChinese") {
        if (n >= 1 && n <= 20) {
            std::string s;
            util::utf8_append(s, static_cast<char32_t>(0x2460 + n - 1));
            return s;
        }
        return std::to_string(n);
    }
    return std::to_string(n);
}

// Finds the list reference, advances its counters and spells the label. Each call that finds a
// list counts one item, so it has to run once per paragraph and in document order. It also writes
// the level's paragraph properties into para, which the caller then overlays with the direct ones.
std::optional<ListLabel> resolve_list(DocxReadContext& ctx, const XmlElement* ppr,
                                      const std::optional<std::string>& style_id, ParaProps& para,
                                      const RunProps& base_run) {
    // Later finds replace earlier ones: styles first, in the order style_chain gives them, then
    // the paragraph's own numPr, which therefore wins over the styles.
    std::optional<NumRef> ref;
    for (const auto* s : style_chain(ctx.styles, style_id)) {
        if (s->ppr)
            if (auto r = read_num_pr(*s->ppr)) ref = r;
    }
    if (ppr)
        if (auto r = read_num_pr(*ppr)) ref = r;
    // Number 0 is Word's way to switch off numbering that a style brings in. The test comes before
    // the fallback below, so that search cannot turn the list on again.
    if (ref && ref->num_id == "0") return std::nullopt;
    // A style can also be tied to a list from the other side, by a level that names it. The first
    // match in nums order supplies both the number and the level.
    if (!ref && style_id) {
        for (const auto& [nid, aid] : ctx.numbering.nums) {
            auto it = ctx.numbering.abstract_nums.find(aid);
            if (it == ctx.numbering.abstract_nums.end()) continue;
            for (size_t k = 0; k < 9 && !ref; ++k) {
                if (it->second[k].p_style && *it->second[k].p_style == *style_id) ref = NumRef{nid, k};
            }
            if (ref) break;
        }
    }
    if (!ref) return std::nullopt;
    auto n = ctx.numbering.nums.find(ref->num_id);
    if (n == ctx.numbering.nums.end()) return std::nullopt;
    auto a = ctx.numbering.abstract_nums.find(n->second);
    if (a == ctx.numbering.abstract_nums.end()) return std::nullopt;
    const auto& levels = a->second;
    size_t lv = static_cast<size_t>(std::min<uint64_t>(ref->level, 8));

    // Counters belong to the num_id, so two lists that share an abstract definition count apart. A
    // level's first item takes start and each later one adds 1. Deeper levels are then cleared, so
    // with starts of 1 the sub-item after 1.1, 1.2 and 2 is 2.1.
    auto& counters = ctx.list_counters[ref->num_id];
    if (!counters[lv]) counters[lv] = levels[lv].start;
    else if (*counters[lv] < std::numeric_limits<int64_t>::max()) *counters[lv] += 1;  // saturates
    for (size_t d = lv + 1; d < 9; ++d) counters[d].reset();

    const NumLevel& L = levels[lv];
    if (L.ppr) apply_ppr(para, *L.ppr);
    std::string text;
    if (L.num_fmt == "bullet") {
        text = L.lvl_text;
    } else if (L.num_fmt == "none") {
        text.clear();
    } else {
        text = L.lvl_text;
        // Each %k is replaced by the counter of level k in that level's own format: "%1.%2" with
        // decimal counters 2 and 3 gives "2.3". A parent level not used yet shows its start value,
        // but its counter stays unset.
        for (int k = 9; k >= 1; --k) {
            std::string ph = "%" + std::to_string(k);
            if (text.find(ph) == std::string::npos) continue;
            const NumLevel& K = levels[static_cast<size_t>(k - 1)];
            int64_t v = counters[static_cast<size_t>(k - 1)].value_or(K.start);
            text = util::replace_all(text, ph, format_number(K.num_fmt, v));
        }
    }
    // The counters have moved on by now, so an item whose label comes out empty still takes up a
    // number.
    if (text.empty()) return std::nullopt;
    ListLabel lab;
    lab.text = std::move(text);
    lab.props = base_run;
    if (L.rpr) apply_rpr(lab.props, *L.rpr);
    lab.suffix = L.suffix;
    return lab;
}

// --- fields --------------------------------------------------------------------

FieldKind field_kind(std::string_view instr) {
    size_t i = 0;
    std::string word;
    // skip leading white space
    while (i < instr.size()) {
        size_t j = i;
        char32_t c = util::utf8_next(instr, j);
        if (!util::is_white_space(c)) break;
        i = j;
    }
    // Only the first word decides, in any ASCII case: " page \* MERGEFORMAT" is Page. An
    // instruction of nothing but white space gives None, and an unknown word gives Other.
    while (i < instr.size()) {
        size_t j = i;
        char32_t c = util::utf8_next(instr, j);
        if (util::is_white_space(c)) break;
        word.append(instr.substr(i, j - i));
        i = j;
    }
    if (word.empty()) return FieldKind::None;
    std::string up = word;
    for (auto& ch : up)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (up == "PAGE") return FieldKind::Page;
    if (up == "NUMPAGES" || up == "SECTIONPAGES") return FieldKind::PageCount;
    if (up == "TOC") return FieldKind::Toc;
    return FieldKind::Other;
}

// Reads the heading range from the quoted part after \o: "1-3" gives {1, 3}. If the switch, the
// opening quote, the dash or a readable number is missing, the full range 1 to 9 is used. Both
// ends are held within 1 to 9, so "0-12" becomes {1, 9}.
std::pair<uint8_t, uint8_t> toc_levels(std::string_view instr) {
    std::pair<uint8_t, uint8_t> all{1, 9};
    size_t o = instr.find("\\o");
    if (o == std::string_view::npos) return all;
    std::string_view rest = instr.substr(o + 2);
    size_t q = rest.find('"');
    std::string_view inner;
    if (q != std::string_view::npos) {
        rest = rest.substr(q + 1);
        size_t q2 = rest.find('"');
        inner = q2 == std::string_view::npos ? rest : rest.substr(0, q2);
    }
    size_t dash = inner.find('-');
    if (dash == std::string_view::npos) return all;
    auto a = parse_uint(inner.substr(0, dash), 255);
    auto b = parse_uint(inner.substr(dash + 1), 255);
    if (!a || !b) return all;
    auto clamp = [](uint64_t v) { return static_cast<uint8_t>(v == 0 ? 1 : std::min<uint64_t>(v, 9)); };
    return {clamp(*a), clamp(*b)};
}

// Looks at the whole stack, not just the top, because a field nested in the cached result of a
// page number or contents field belongs to that result too. The callers skip such content, since
// apply_field has already put an item or a request in its place.
bool inside_live_result(const DocxReadContext& ctx) {
    for (const auto& f : ctx.field_stack) {
        bool live = f.kind == FieldKind::Page || f.kind == FieldKind::PageCount || f.kind == FieldKind::Toc;
        if (f.separated && live) return true;
    }
    return false;
}

// Here the top frame is enough: it is the innermost open field, and until its separate mark
// arrives the runs are still spelling its instruction.
bool inside_instruction(const DocxReadContext& ctx) {
    return !ctx.field_stack.empty() && !ctx.field_stack.back().separated;
}

namespace {

// Page fields become items on the spot; a contents field only leaves toc_request, which
// read_paragraph picks up after the paragraph's items. Other kinds add nothing here, so their
// cached result is read as ordinary text.
void apply_field(DocxReadContext& ctx, FieldKind kind, std::string_view instr, const RunProps& props,
                 std::vector<DocInline>& items) {
    switch (kind) {
        case FieldKind::Page: items.push_back(InPageNumber{props}); break;
        case FieldKind::PageCount: items.push_back(InPageCount{props}); break;
        case FieldKind::Toc: ctx.toc_request = toc_levels(instr); break;
        default: break;
    }
}

// Field stacks deeper than this are broken documents; further begins are
// still matched by their ends so the stack keeps its shape.
inline constexpr size_t kMaxFieldDepth = 64;

void read_drawing(DocxReadContext& ctx, const XmlElement& d, std::vector<DocInline>& items) {
    if (first_child(d, "anchor")) note(ctx, "浮动图片（按行内图片排）");
    const XmlElement* blip = find_descendant(d, "blip");
    if (!blip) {
        note(ctx, "没有图片数据的图形");
        return;
    }
    auto embed = attr_of(*blip, "embed");
    if (!embed || ctx.rels.empty() || !ctx.rels.count(*embed)) {
        note(ctx, "图片引用缺失");
        return;
    }
    const std::string& target = ctx.rels[*embed];
    auto bytes = ctx.archive ? ctx.archive->read_shared(target) : nullptr;
    if (!bytes) {
        note(ctx, "图片文件缺失");
        return;
    }
    const XmlElement* ext = find_descendant(d, "extent");
    double w = 0, h = 0;
    if (ext) {
        // Extents are in EMU, 12700 to the point, so 914400 gives 72. An unreadable number becomes
        // 0 and is turned away below, where the test is written as !(w > 0) so that a NaN fails it
        // too.
        if (auto v = attr_of(*ext, "cx")) w = parse_num(*v).value_or(0) / 12700;
        if (auto v = attr_of(*ext, "cy")) h = parse_num(*v).value_or(0) / 12700;
    }
    if (!ext || !(w > 0) || !(h > 0)) {
        note(ctx, "尺寸为 0 的图片");
        return;
    }
    size_t dot = target.rfind('.');
    std::string e = util::lower_ascii(dot == std::string::npos ? target : target.substr(dot + 1));
    if (e == "emf" || e == "wmf" || e == "emz" || e == "wmz" || e == "svg") {
        // Vector formats the painter cannot decode: left out, and said so.
        note(ctx, "无法显示的图片格式（" + e + "，已略去）");
        return;
    }
    items.push_back(InImage{std::move(bytes), std::move(e), w, h});
}

}  // namespace

// Formatting is layered from weak to strong: the incoming properties, the character style chain,
// then the run's own rPr. The field stack lives in ctx and not here, since the begin, separate and
// end marks of one field commonly sit in different runs.
void read_run(DocxReadContext& ctx, const XmlElement& r, const RunProps& in, const std::optional<std::string>& link,
              std::vector<DocInline>& items) {
    RunProps props = in;
    if (auto rpr = first_child(r, "rPr")) {
        if (auto rs = first_child(*rpr, "rStyle")) {
            if (auto v = attr_of(*rs, "val")) {
                for (const auto* s : style_chain(ctx.styles, *v))
                    if (s->rpr) apply_rpr(props, *s->rpr);
            }
        }
        apply_rpr(props, *rpr);
    }
    if (link) props.link = link;
    for (const auto& cp : r.children) {
        const XmlElement& c = *cp;
        const std::string& n = c.name;
        if (n == "fldChar") {
            auto t = attr_of(c, "fldCharType");
            if (!t) continue;
            if (*t == "begin") {
                if (ctx.field_stack.size() < kMaxFieldDepth) ctx.field_stack.push_back({});
                else ctx.field_stack.back().instr.clear();
            } else if (*t == "separate") {
                if (ctx.field_stack.empty()) continue;
                // A field inside the cached result of a live one is part of that result.
                bool outer_live = inside_live_result(ctx);
                auto& top = ctx.field_stack.back();
                top.kind = field_kind(top.instr);
                // Set only after outer_live was taken: with the order reversed, a page field would
                // count as live itself and never be applied.
                top.separated = true;
                std::string instr = top.instr;
                if (!outer_live) apply_field(ctx, top.kind, instr, props, items);
            } else if (*t == "end") {
                if (ctx.field_stack.empty()) continue;
                FieldFrame f = std::move(ctx.field_stack.back());
                ctx.field_stack.pop_back();
                // A field without a separate mark has no cached result, so it takes effect at its
                // end. The frame is popped first, so the test sees only the fields around it.
                if (!f.separated && !inside_live_result(ctx)) apply_field(ctx, field_kind(f.instr), f.instr, props, items);
            }
            continue;
        }
        if (n == "instrText") {
            if (!ctx.field_stack.empty() && !ctx.field_stack.back().separated) {
                auto& s = ctx.field_stack.back().instr;
                if (s.size() < 65536) s += c.text;
            }
            continue;
        }
        // Field marks are handled above even inside skipped content, or begins and ends would no
        // longer pair up. What follows is visible content, which is dropped within a live result
        // or an instruction.
        if (inside_live_result(ctx) || inside_instruction(ctx)) continue;
        if (n == "t") {
            if (!c.text.empty()) items.push_back(InText{c.text, props});
        } else if (n == "br") {
            auto t = attr_of(c, "type");
            if (t && *t == "page") {
                items.push_back(InPageBreak{});
            } else if (t && *t == "column") {
                note(ctx, "分栏符（按分页符处理）");
                items.push_back(InPageBreak{});
            } else {
                items.push_back(InLineBreak{props});
            }
        } else if (n == "cr") {
            items.push_back(InLineBreak{props});
        } else if (n == "tab" || n == "ptab") {
            items.push_back(InTab{props});
        } else if (n == "noBreakHyphen") {
            items.push_back(InText{"-", props});
        } else if (n == "sym") {
            auto ch = attr_of(c, "char");
            if (!ch) continue;
            // The value is a hexadecimal code point: "2022" is 0x2022, the bullet. Eight digits
            // are the most that fit 32 bits without overflow; values past 0x10FFFF and surrogates
            // are skipped because they are not characters.
            std::string_view s = util::trim_ws(*ch);
            if (s.empty() || s.size() > 8) continue;
            uint32_t v = 0;
            bool ok = true;
            for (char x : s) {
                int d = (x >= '0' && x <= '9') ? x - '0'
                        : (x >= 'a' && x <= 'f') ? x - 'a' + 10
                        : (x >= 'A' && x <= 'F') ? x - 'A' + 10
                                                 : -1;
                if (d < 0) {
                    ok = false;
                    break;
                }
                v = v * 16 + static_cast<uint32_t>(d);
            }
            if (!ok || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) continue;
            RunProps sp = props;
            if (auto f = attr_of(c, "font")) {
                sp.font_latin = *f;
                sp.font_east_asia = *f;
            }
            std::string t;
            util::utf8_append(t, static_cast<char32_t>(v));
            items.push_back(InText{std::move(t), std::move(sp)});
        } else if (n == "drawing") {
            read_drawing(ctx, c, items);
        } else if (n == "pict" || n == "object") {
            note(ctx, "VML 图形 / 嵌入对象");
        } else if (n == "footnoteReference" || n == "endnoteReference") {
            note(ctx, "脚注 / 尾注");
        } else if (n == "rPr" || n == "softHyphen" || n == "annotationRef" || n == "commentReference" ||
                   n == "lastRenderedPageBreak") {
        } else {
            note(ctx, "未支持的 run 元素 " + n);
        }
    }
}

// depth bounds the recursion through nested containers; past the limit the content is left out
// without a note. link is handed down so that runs in a wrapper inside a hyperlink keep its
// target.
void walk_inline(DocxReadContext& ctx, const XmlElement& container, const RunProps& props,
                 const std::optional<std::string>& link, std::vector<DocInline>& items, int depth) {
    if (depth > kMaxInlineDepth) return;
    for (const auto& cp : container.children) {
        const XmlElement& c = *cp;
        const std::string& n = c.name;
        if (n == "r") {
            read_run(ctx, c, props, link, items);
        } else if (n == "hyperlink") {
            // A relationship id found in rels wins over an anchor, which becomes "#" plus its
            // name; with neither, the link from outside stays in force.
            std::optional<std::string> l = link;
            auto id = attr_of(c, "id");
            if (id && ctx.rels.count(*id)) l = ctx.rels[*id];
            else if (auto anchor = attr_of(c, "anchor")) l = "#" + *anchor;
            walk_inline(ctx, c, props, l, items, depth + 1);
        } else if (n == "fldSimple") {
            std::string instr = attr_of(c, "instr").value_or("");
            FieldKind k = field_kind(instr);
            // The children of a live field are its cached result, so they stay unread; for other
            // fields they are the visible text.
            if (k == FieldKind::Page || k == FieldKind::PageCount || k == FieldKind::Toc) {
                apply_field(ctx, k, instr, props, items);
            } else {
                walk_inline(ctx, c, props, link, items, depth + 1);
            }
        } else if (n == "sdt") {
            if (auto sc = first_child(c, "sdtContent")) walk_inline(ctx, *sc, props, link, items, depth + 1);
        } else if (n == "ins" || n == "smartTag" || n == "customXml") {
            // Inserted text is read while deleted text (del, below) is dropped, so the paragraph
            // reads as if its tracked changes had been accepted.
            walk_inline(ctx, c, props, link, items, depth + 1);
        } else if (n == "del" || n == "pPr" || n == "proofErr" || n == "permStart" || n == "permEnd" ||
                   n == "bookmarkStart" || n == "bookmarkEnd" || n == "commentRangeStart" || n == "commentRangeEnd") {
        } else if (n == "oMath" || n == "oMathPara") {
            note(ctx, "公式（OMML）");
        } else {
            note(ctx, "未支持的段内元素 " + n);
        }
    }
}

void read_paragraph(DocxReadContext& ctx, const XmlElement& p, std::vector<DocBlock>& out) {
    const XmlElement* ppr = first_child(p, "pPr");
    BaseProps base = base_props(ctx, ppr);
    DocParagraph para;
    para.props = base.para;
    // Order matters: this overlays the list level's paragraph properties on the base ones, and the
    // direct properties are applied after it, so an indent set on the paragraph itself beats that
    // of the list level.
    para.label = resolve_list(ctx, ppr, base.style_id, para.props, base.run);
    para.mark = base.run;
    if (ppr) {
        if (auto mr = first_child(*ppr, "rPr")) apply_rpr(para.mark, *mr);
        apply_ppr(para.props, *ppr);
    }
    // An earlier paragraph raised this flag. It is read and cleared before the paragraph's own
    // sectPr may raise it again, because a sectPr closes the section with this paragraph and so
    // concerns the next block.
    const bool starts_section = ctx.section_page_break;
    if (starts_section) para.props.page_break_before = true;
    ctx.section_page_break = false;
    if (const XmlElement* sp = ppr ? first_child(*ppr, "sectPr") : nullptr) {
        note(ctx, "分节（多节文档按第一节的版面排）");
        // One page setup serves every section, but the next section still
        // starts on a new page unless its break is a continuous one.
        const XmlElement* type = first_child(*sp, "type");
        std::string kind = type ? attr_of(*type, "val").value_or("nextPage") : "nextPage";
        ctx.section_page_break = kind != "continuous";
    }
    // Sampled before walk_inline, which may open or close fields and so change the answer.
    bool began_in_result = inside_live_result(ctx);
    walk_inline(ctx, p, base.run, std::nullopt, para.items, 0);
    auto toc = ctx.toc_request;
    ctx.toc_request.reset();
    // A paragraph without items is kept as a blank line unless it began inside a cached result or
    // brought only a contents field. The contents request follows as a block of its own, after any
    // text of the same paragraph.
    if (!para.items.empty() || (!began_in_result && !toc)) out.push_back(DocBlock{std::move(para)});
    else if (starts_section) ctx.section_page_break = true;  // the next block starts the section
    if (toc) out.push_back(DocBlock{TocRequest{toc->first, toc->second}});
}

// --- blocks and tables ----------------------------------------------------------

namespace {

std::optional<Border> read_side(const XmlElement& borders, std::string_view name, std::string_view alt) {
    const XmlElement* e = first_child(borders, name);
    if (!e && !alt.empty()) e = first_child(borders, alt);
    if (!e) return std::nullopt;
    auto v = attr_of(*e, "val");
    if (v && (*v == "nil" || *v == "none")) return std::nullopt;
    Border b;
    // sz counts eighths of a point: 12 gives 1.5, while 1 gives 0.125 and is raised to the 0.25
    // minimum. Without a readable sz the width stays 0.5.
    double w = 0.5;
    if (auto sz = attr_of(*e, "sz"))
        if (auto n = parse_num(*sz)) w = *n / 8;
    b.width = std::max(w, 0.25);
    b.color = parse_color(attr_of(*e, "color")).value_or(Rgb{0, 0, 0});
    return b;
}

// The w attribute is in twentieths of a point, so 720 gives 36. The fallback, already in points,
// covers a missing element, attribute or number alike.
double twips_attr(const XmlElement* e, double fallback) {
    if (!e) return fallback;
    auto v = attr_of(*e, "w");
    if (!v) return fallback;
    auto n = parse_num(*v);
    return n ? *n / 20 : fallback;
}

DocTable read_table(DocxReadContext& ctx, const XmlElement& tbl, int depth) {
    DocTable t;
    if (auto pr = first_child(tbl, "tblPr")) {
        if (find_descendant(*pr, "tblStyle")) note(ctx, "表格样式（tblStyle，只按直接格式排）");
        if (auto tw = first_child(*pr, "tblW")) {
            std::string raw = attr_of(*tw, "w").value_or("");
            std::string_view s = util::trim_ws(raw);
            // Percent widths come in two spellings: "50%" gives 50 / 100, and "2500", in fiftieths
            // of a percent, gives 2500 / 5000, both 0.5. The sign is noted before it is stripped
            // for parsing.
            bool pct_sign = s.find('%') != std::string_view::npos;
            while (!s.empty() && s.back() == '%') s.remove_suffix(1);
            double w = parse_num(s).value_or(0);
            auto type = attr_of(*tw, "type");
            if (type && *type == "pct") {
                t.width = {WidthMode::Percent, pct_sign ? w / 100 : w / 5000};
            } else if (type && *type == "dxa" && w > 0) {
                t.width = {WidthMode::Fixed, w / 20};
            }
        }
        if (auto jc = first_child(*pr, "jc")) {
            auto v = attr_of(*jc, "val");
            if (v && *v == "center") t.align = TableAlign::Center;
            else if (v && (*v == "right" || *v == "end")) t.align = TableAlign::Right;
        }
        t.indent = twips_attr(first_child(*pr, "tblInd"), 0);
        if (auto cm = first_child(*pr, "tblCellMar")) {
            std::optional<double> l;
            if (auto le = first_child(*cm, "left"))
                if (auto v = attr_of(*le, "w")) l = parse_num(*v);
            if (!l)
                if (auto se = first_child(*cm, "start"))
                    if (auto v = attr_of(*se, "w")) l = parse_num(*v);
            t.cell_margin_left = l ? *l / 20 : 0.4;
            t.cell_margin_top = twips_attr(first_child(*cm, "top"), 0);
        }
        t.borders = read_borders(first_child(*pr, "tblBorders"));
    }
    if (auto g = first_child(tbl, "tblGrid")) {
        for (const auto& c : g->children)
            if (c->name == "gridCol") t.grid.push_back(std::max(twips_attr(c.get(), 0), 0.0));
    }
    for (const auto& rp : tbl.children) {
        if (rp->name != "tr") continue;
        DocRow row;
        if (auto tr = first_child(*rp, "trPr")) {
            if (auto e = first_child(*tr, "tblHeader")) row.header = on_off(*e);
            if (auto e = first_child(*tr, "cantSplit")) row.cant_split = on_off(*e);
            if (auto e = first_child(*tr, "trHeight"))
                if (auto v = attr_of(*e, "val"))
                    if (auto n = parse_num(*v)) row.height = std::max(*n / 20, 0.0);
        }
        for (const auto& cp : rp->children) {
            if (cp->name != "tc") continue;
            DocCell cell;
            if (auto tc = first_child(*cp, "tcPr")) {
                if (auto e = first_child(*tc, "gridSpan"))
                    if (auto v = attr_of(*e, "val"))
                        if (auto n = parse_uint(*v, 1000)) cell.grid_span = *n == 0 ? 1 : static_cast<uint32_t>(*n);
                if (auto e = first_child(*tc, "vMerge")) {
                    auto v = attr_of(*e, "val");
                    // A vMerge without a value means that the cell continues the one above, so
                    // only an explicit restart opens a new merged cell.
                    cell.v_merge = (v && *v == "restart") ? VMerge::Restart : VMerge::Continue;
                }
                if (auto e = first_child(*tc, "vAlign")) {
                    auto v = attr_of(*e, "val");
                    if (v && *v == "center") cell.v_align = VAlign::Center;
                    else if (v && *v == "bottom") cell.v_align = VAlign::Bottom;
                }
                if (auto e = first_child(*tc, "shd")) cell.shading = parse_color(attr_of(*e, "fill"));
                cell.borders = read_borders(first_child(*tc, "tcBorders"));
            }
            // depth keeps growing through tables, which is what lets walk_blocks stop at its limit
            // when tables nest inside cells.
            walk_blocks(ctx, *cp, cell.blocks, depth + 2);
            row.cells.push_back(std::move(cell));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

}  // namespace

// start and end are tried where left and right are missing. A side that is absent and one set to
// nil or none look the same afterwards: both are empty.
BorderSet read_borders(const XmlElement* e) {
    BorderSet b;
    if (!e) return b;
    b.top = read_side(*e, "top", "");
    b.left = read_side(*e, "left", "start");
    b.bottom = read_side(*e, "bottom", "");
    b.right = read_side(*e, "right", "end");
    b.inside_h = read_side(*e, "insideH", "");
    b.inside_v = read_side(*e, "insideV", "");
    return b;
}

// Appends to out and never clears it, so the contents of wrappers such as sdt land in line with
// the blocks around them.
void walk_blocks(DocxReadContext& ctx, const XmlElement& container, std::vector<DocBlock>& out, int depth) {
    if (depth > kMaxBlockDepth) {
        note(ctx, "嵌套过深的内容");
        return;
    }
    for (const auto& cp : container.children) {
        const XmlElement& c = *cp;
        const std::string& n = c.name;
        if (n == "p") {
            read_paragraph(ctx, c, out);
        } else if (n == "tbl") {
            // Paragraphs are still read inside a live result, since one of them may hold the mark
            // that ends the field; a table there is cached output and is skipped whole.
            if (inside_live_result(ctx)) continue;
            if (ctx.section_page_break) {
                // A table cannot start a page by itself: the section's last
                // paragraph ends with the break instead.
                ctx.section_page_break = false;
                if (!out.empty())
                    if (auto* last = std::get_if<DocParagraph>(&out.back().v)) last->items.push_back(InPageBreak{});
            }
            // Tables inside cells are measured but never drawn; say so once per table.
            if (container.name == "tc")
                note(ctx, "嵌套表格（只占位，不画出）");
            out.push_back(DocBlock{read_table(ctx, c, depth)});
        } else if (n == "sdt") {
            if (auto sc = first_child(c, "sdtContent")) walk_blocks(ctx, *sc, out, depth + 1);
        } else if (n == "ins" || n == "smartTag" || n == "customXml") {
            walk_blocks(ctx, c, out, depth + 1);
        } else if (n == "del" || n == "tcPr" || n == "sectPr" || n == "proofErr" || n == "permStart" ||
                   n == "permEnd" || n == "bookmarkStart" || n == "bookmarkEnd" || n == "commentRangeStart" ||
                   n == "commentRangeEnd") {
        } else if (n == "altChunk") {
            note(ctx, "嵌入的外部文档（altChunk）");
        } else {
            // The element name is part of the text, so each unsupported kind gets a count of its
            // own.
            note(ctx, "未支持的块元素 " + n);
        }
    }
}

}  // namespace telka_desktop_lib::store::typeset::docx_in

#include "store/word/body.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "store/bid/gen.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::word {

std::int32_t mm_to_twips(float mm) {
    float v = mm / 25.4f * 1440.0f;
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::round(v));
}

PageBox page_box(const DocLayout& l) {
    auto sub = [](std::int64_t total, std::int64_t a, std::int64_t b) {
        std::int64_t v = total - a - b;
        return static_cast<std::int32_t>(v < 721 ? 720 : v);
    };
    return {sub(11906, mm_to_twips(l.marginLeftMm), mm_to_twips(l.marginRightMm)),
            sub(16838, mm_to_twips(l.marginTopMm), mm_to_twips(l.marginBottomMm))};
}

unsigned body_half_points(const DocLayout& l) {
    double v = std::round(static_cast<double>(l.bodyFontPt) * 2.0);
    unsigned h = v > 0 && v < 1e6 ? static_cast<unsigned>(v) : 0;
    return h == 0 ? 1 : h;
}

unsigned heading_increment(unsigned level) {
    static const unsigned inc[] = {16, 10, 6, 4, 2};
    return level >= 1 && level <= 5 ? inc[level - 1] : 2;
}

std::string run_text(std::string_view s) {
    std::string t;
    t.reserve(s.size());
    for (char c : s)
        if (c != '\n' && c != '\r') t.push_back(c);
    return util::escape_xml(t);
}

std::string run_fonts(bool heading, const DocLayout& l) {
    return "<w:rFonts w:ascii=\"" + util::escape_xml(l.fontEn) + "\" w:hAnsi=\"" + util::escape_xml(l.fontEn) +
           "\" w:eastAsia=\"" + util::escape_xml(heading ? l.headingFontCn : l.bodyFontCn) + "\"/>";
}

std::string PackageSink::link_rel(const std::string& href) {
    std::string id = "rId" + std::to_string(next_rel++);
    links.emplace_back(id, href);
    return id;
}

std::string PackageSink::add_media(std::string bytes, std::string_view ext) {
    Media m;
    m.name = "image" + std::to_string(media.size() + 1) + "." + std::string(ext);
    m.bytes = std::move(bytes);
    m.rel_id = "rId" + std::to_string(next_rel++);
    media.push_back(std::move(m));
    return media.back().rel_id;
}

std::string styled_run(std::string_view text, const RunStyle& s, unsigned size, const std::string& fonts, bool bold) {
    // CT_RPr order: rFonts, b, bCs, i, iCs, strike, color, sz, szCs, highlight, u.
    std::string r = "<w:r><w:rPr>" + fonts;
    if (s.bold || bold) r += "<w:b/><w:bCs/>";
    if (s.italic) r += "<w:i/><w:iCs/>";
    if (s.strike) r += "<w:strike/>";
    std::string sz = std::to_string(size);
    r += "<w:sz w:val=\"" + sz + "\"/><w:szCs w:val=\"" + sz + "\"/>";
    if (s.highlight) r += "<w:highlight w:val=\"yellow\"/>";
    if (s.underline) r += "<w:u w:val=\"single\"/>";
    r += "</w:rPr><w:t xml:space=\"preserve\">" + run_text(text) + "</w:t></w:r>";
    return r;
}

void append_inline_run(std::string& para, const InlineRun& r, unsigned size, const std::string& fonts, bool bold,
                       PackageSink& sink) {
    switch (r.kind) {
        case InlineRun::Kind::Text: para += styled_run(r.text, r.style, size, fonts, bold); break;
        case InlineRun::Kind::Break: para += "<w:r><w:br w:type=\"textWrapping\"/></w:r>"; break;
        case InlineRun::Kind::Link: {
            std::string run = styled_run(r.text, r.style, size, fonts, bold);
            // Blue and underlined: color goes before sz, u at the end of rPr.
            auto sz_at = run.find("<w:sz ");
            run.insert(sz_at, "<w:color w:val=\"0563C1\"/>");
            if (!r.style.underline) run.insert(run.find("</w:rPr>"), "<w:u w:val=\"single\"/>");
            para += "<w:hyperlink r:id=\"" + sink.link_rel(r.href) + "\">" + run + "</w:hyperlink>";
            break;
        }
    }
}

namespace {

const char* jc_of(ParaAlign a) {
    switch (a) {
        case ParaAlign::Left: return "left";
        case ParaAlign::Center: return "center";
        case ParaAlign::Right: return "right";
        case ParaAlign::Justify: return "both";
        default: return nullptr;
    }
}

std::string line_spacing(const DocLayout& l, bool heading) {
    long line = std::lround(static_cast<double>(l.lineSpacing) * 240.0);
    std::string s = "<w:spacing";
    if (heading) s += " w:before=\"120\" w:after=\"60\"";
    return s + " w:line=\"" + std::to_string(line) + "\" w:lineRule=\"auto\"/>";
}

}  // namespace

std::string body_paragraph(const BlockInfo& info, const std::vector<InlineRun>& runs_in, const DocLayout& l,
                           ParaAlign align, PackageSink& sink) {
    const bool heading = info.kind == BlockKind::Heading;
    unsigned e = info.level == 0 ? 1 : std::min(info.level, 5u);
    unsigned H = body_half_points(l);
    unsigned size = heading ? H + heading_increment(e) : H;
    std::string fonts = run_fonts(heading, l);
    std::vector<InlineRun> runs = runs_in;
    bool own_number = false;
    if (heading && l.headingNumbering) {
        if (l.stripChapterPrefix) {
            for (auto& r : runs) {
                if (r.kind != InlineRun::Kind::Text) continue;
                std::string stripped = info.level <= 2 ? store::gen::strip_chapter_prefix(r.text)
                                                       : store::gen::strip_heading_number(r.text);
                if (!stripped.empty() && stripped != r.text) r.text = stripped;
                break;
            }
        }
        // A number the writer kept stays the heading's only one ("1.1 一、工程概况" otherwise).
        std::string text;
        for (const auto& r : runs)
            if (r.kind == InlineRun::Kind::Text) text += r.text;
        own_number = store::gen::has_own_number(text);
    }
    // CT_PPr order: pStyle, keepNext, pageBreakBefore, numPr, spacing, ind, jc, outlineLvl.
    std::string p = "<w:p><w:pPr>";
    if (heading) p += "<w:pStyle w:val=\"Heading" + std::to_string(e) + "\"/>";
    if (heading && info.level <= 2 && l.chapterNewPage) p += "<w:pageBreakBefore/>";
    if (heading && l.headingNumbering && !own_number)
        p += "<w:numPr><w:ilvl w:val=\"" + std::to_string(e - 1) + "\"/><w:numId w:val=\"103\"/></w:numPr>";
    if (info.kind == BlockKind::ListItem) {
        unsigned num = info.ordered ? (info.num_id ? info.num_id : 102) : 101;
        p += "<w:numPr><w:ilvl w:val=\"" + std::to_string(std::min(info.level, 3u)) + "\"/><w:numId w:val=\"" +
             std::to_string(num) + "\"/></w:numPr>";
    }
    p += line_spacing(l, heading);
    if (info.kind == BlockKind::Paragraph || info.kind == BlockKind::LooseText) {
        long ind = std::lround(static_cast<double>(l.bodyFontPt) * l.firstLineIndentChars * 20.0);
        if (ind > 0) p += "<w:ind w:firstLine=\"" + std::to_string(ind) + "\"/>";
    }
    if (const char* jc = jc_of(align)) p += std::string("<w:jc w:val=\"") + jc + "\"/>";
    if (heading) p += "<w:outlineLvl w:val=\"" + std::to_string(e - 1) + "\"/>";
    p += "</w:pPr>";
    for (const auto& r : runs) append_inline_run(p, r, size, fonts, heading, sink);
    p += "</w:p>";
    return p;
}

std::string page_break_paragraph() { return "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"; }

std::string body_table(const std::vector<TableRow>& rows, const DocLayout& l, PackageSink& sink) {
    const std::int64_t Wc = page_box(l).width;
    // Placement: each cell's start column; slots marked by rowspans from above.
    struct Placed {
        std::size_t col;
    };
    std::vector<std::vector<Placed>> placed(rows.size());
    std::vector<std::vector<unsigned>> marks(rows.size());  // per column: 0 or the remembered span
    std::size_t C = 1;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::size_t col = 0;
        for (const auto& cell : rows[r]) {
            while (col < marks[r].size() && marks[r][col]) ++col;
            unsigned cs = std::max(1u, cell.colspan);
            placed[r].push_back({col});
            if (cell.rowspan > 1)
                for (std::size_t rr = r + 1; rr < rows.size() && rr < r + cell.rowspan; ++rr) {
                    if (marks[rr].size() < col + cs) marks[rr].resize(col + cs, 0);
                    for (std::size_t k = col; k < col + cs; ++k) marks[rr][k] = k == col ? cs : 1;
                }
            col += cs;
            C = std::max(C, col);
        }
    }
    for (const auto& m : marks)
        for (std::size_t k = 0; k < m.size(); ++k)
            if (m[k]) C = std::max(C, k + 1);
    // Weights from the average text length of single-column cells.
    std::vector<double> sum(C, 0), count(C, 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            const auto& cell = rows[r][i];
            if (std::max(1u, cell.colspan) != 1) continue;
            std::size_t chars = 0;
            for (const auto& p : cell.paragraphs)
                for (const auto& run : p.runs)
                    if (run.kind != InlineRun::Kind::Break) chars += util::utf8_length(run.text);
            sum[placed[r][i].col] += static_cast<double>(chars);
            count[placed[r][i].col] += 1;
        }
    std::vector<std::int64_t> width(C);
    double m = 0.07 * static_cast<double>(Wc);
    if (static_cast<double>(C) * m >= static_cast<double>(Wc)) {
        for (auto& w : width) w = std::max<std::int64_t>(1, Wc / static_cast<std::int64_t>(C));
    } else {
        std::vector<double> weight(C, 1.0);
        double total = 0;
        for (std::size_t c = 0; c < C; ++c) {
            if (count[c] > 0) weight[c] = std::sqrt(std::max(1.0, sum[c] / count[c]));
            total += weight[c];
        }
        for (std::size_t c = 0; c < C; ++c)
            width[c] = std::max<std::int64_t>(
                1, static_cast<std::int64_t>(
                       std::floor(weight[c] * (static_cast<double>(Wc) - static_cast<double>(C) * m) / total + m)));
    }
    auto span_width = [&](std::size_t from, std::size_t n) {
        std::int64_t w = 0;
        for (std::size_t k = from; k < from + n && k < C; ++k) w += width[k];
        return std::max<std::int64_t>(1, w);
    };
    std::int64_t tbl_w = 0;
    for (auto w : width) tbl_w += w;
    std::string t = "<w:tbl><w:tblPr><w:tblW w:w=\"" + std::to_string(tbl_w) +
                    "\" w:type=\"dxa\"/><w:jc w:val=\"left\"/><w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        t += std::string("<w:") + side + " w:val=\"single\" w:sz=\"2\" w:space=\"0\" w:color=\"000000\"/>";
    t += "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
         "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/>"
         "<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
    for (auto w : width) t += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
    t += "</w:tblGrid>";
    const std::string fonts = run_fonts(false, l);
    bool header_run = true;  // every row so far non-empty and all header cells
    for (std::size_t r = 0; r < rows.size(); ++r) {
        bool all_th = !rows[r].empty() &&
                      std::all_of(rows[r].begin(), rows[r].end(), [](const TableCell& c) { return c.header; });
        header_run = header_run && all_th;
        t += "<w:tr>";
        if (header_run) t += "<w:trPr><w:cantSplit/></w:trPr>";
        std::size_t next = 0;
        std::size_t col = 0;
        while (col < C) {
            unsigned mark = col < marks[r].size() ? marks[r][col] : 0;
            if (mark) {
                unsigned cs = mark;
                t += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(span_width(col, cs)) + "\" w:type=\"dxa\"/>";
                if (cs > 1) t += "<w:gridSpan w:val=\"" + std::to_string(cs) + "\"/>";
                t += "<w:vMerge w:val=\"continue\"/></w:tcPr><w:p/></w:tc>";
                col += cs;
            } else if (next < rows[r].size() && placed[r][next].col == col) {
                const TableCell& cell = rows[r][next++];
                unsigned cs = std::max(1u, cell.colspan);
                t += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(span_width(col, cs)) + "\" w:type=\"dxa\"/>";
                if (cs > 1) t += "<w:gridSpan w:val=\"" + std::to_string(cs) + "\"/>";
                if (cell.rowspan > 1) t += "<w:vMerge w:val=\"restart\"/>";
                if (cell.valign != CellVAlign::Unset)
                    t += std::string("<w:vAlign w:val=\"") +
                         (cell.valign == CellVAlign::Top ? "top" : cell.valign == CellVAlign::Middle ? "center" : "bottom") +
                         "\"/>";
                t += "</w:tcPr>";
                auto para_open = [&](ParaAlign a) {
                    const char* jc = jc_of(a);
                    return jc ? std::string("<w:p><w:pPr><w:jc w:val=\"") + jc + "\"/></w:pPr>" : std::string("<w:p>");
                };
                if (cell.paragraphs.empty()) t += para_open(cell.align) + "</w:p>";
                for (const auto& p : cell.paragraphs) {
                    std::string para = para_open(p.align != ParaAlign::Unset ? p.align : cell.align);
                    for (const auto& run : p.runs) append_inline_run(para, run, 20, fonts, cell.header, sink);
                    t += para + "</w:p>";
                }
                t += "</w:tc>";
                col += cs;
            } else {
                t += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width[col]) + "\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>";
                col += 1;
            }
        }
        t += "</w:tr>";
    }
    t += "</w:tbl>";
    return t;
}

}  // namespace telka_desktop_lib::store::word

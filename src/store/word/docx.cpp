/*
 * Builds a Word package in memory from bid metadata, an HTML body, a layout and an optional
 * watermark, then zips it. build_docx runs build_docx_parts, which writes the parts as XML text,
 * and hands the result to pack_docx, which turns it into one byte string. The HTML conversion
 * fills a PackageSink with links and pictures and reports the list numberings it used, so it has
 * to run before the relationships and numbering parts are written. A watermark goes in two steps:
 * page_header leaves a marker run, and put_watermark later swaps that marker for VML shapes.
 * Relationship ids, content types and the part list are written separately and must agree on which
 * optional parts exist.
 */
#include "store/word/docx.hpp"

#include <zip.h>

#include <cmath>
#include <memory>

#include "store/word/body.hpp"
#include "store/word/html_body.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::word {

namespace {

constexpr std::string_view kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Shared by the root elements of the document, styles, numbering, settings, header and footer
// parts. The v and o prefixes are needed by the watermark shapes and r by the header and footer
// references; a prefix used without its declaration makes the part malformed for a namespace-aware
// reader.
constexpr std::string_view kNs =
    " xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
// Placeholder text that page_header writes and put_watermark searches for. The invisible separator
// U+2063 at both ends makes a clash with ordinary header text unlikely.
constexpr std::string_view kMarker = "\u2063TELKA-WATERMARK\u2063";
// Base that rel() puts before a short type such as "styles". The core-properties relationship has
// a different base, so the root relationships write that one out by hand.
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Takes half-points, so 21 means 10.5 pt. The szCs twin gives complex-script text the same size.
std::string sz(unsigned v) {
    std::string s = std::to_string(v);
    return "<w:sz w:val=\"" + s + "\"/><w:szCs w:val=\"" + s + "\"/>";
}

// One centred cover paragraph with a single run. The heading flag picks the heading font and also
// turns on bold. Text goes through run_text, so line breaks in a project name vanish and markup
// characters are escaped.
std::string cover_line(std::string_view text, unsigned size, bool heading, const doclayout::DocLayout& l) {
    std::string r = "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr>" + run_fonts(heading, l);
    if (heading) r += "<w:b/><w:bCs/>";
    r += sz(size) + "</w:rPr><w:t xml:space=\"preserve\">" + run_text(text) + "</w:t></w:r></w:p>";
    return r;
}

// Style for heading level n, counted from 1, where H is the body size in half-points. The outline
// level is zero-based, hence n - 1, and n = 0 would wrap around because n is unsigned.
std::string heading_style(unsigned n, unsigned H, const doclayout::DocLayout& l) {
    // With lineRule "auto" the line value is in 240ths of a line, so a spacing of 1.5 becomes 360.
    long line = std::lround(static_cast<double>(l.lineSpacing) * 240.0);
    std::string N = std::to_string(n);
    return "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + N + "\"><w:name w:val=\"heading " + N +
           "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:uiPriority w:val=\"" +
           std::to_string(n + 9) +
           "\"/><w:qFormat/><w:pPr><w:spacing w:before=\"120\" w:after=\"60\" w:line=\"" + std::to_string(line) +
           "\" w:lineRule=\"auto\"/><w:outlineLvl w:val=\"" + std::to_string(n - 1) + "\"/></w:pPr><w:rPr>" +
           run_fonts(true, l) + "<w:b/><w:bCs/>" + sz(H + heading_increment(n)) + "</w:rPr></w:style>";
}

// Contents entry styles for the levels the contents field lists, with Word's
// own spacing for them (5 pt after, 10.5 pt more indent per level), so that
// Word lays its entries out as before, and programs that bring their own
// contents styles (LibreOffice's "Contents n") take these instead.
std::string contents_style(unsigned n) {
    std::string N = std::to_string(n);
    return "<w:style w:type=\"paragraph\" w:styleId=\"TOC" + N + "\"><w:name w:val=\"toc " + N +
           "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:uiPriority w:val=\"39\"/>"
           "<w:unhideWhenUsed/><w:pPr><w:spacing w:before=\"0\" w:after=\"100\" w:line=\"240\" "
           "w:lineRule=\"auto\"/><w:ind w:left=\"" +
           std::to_string((n - 1) * 210) + "\" w:right=\"0\" w:firstLine=\"0\"/></w:pPr></w:style>";
}

// Shared definition of a four-level list, bulleted or decimal. The loop bound must not exceed the
// number of entries in marks. The lvlText "%2." at the second level shows only that level's own
// count, unlike the heading numbering, which chains its levels.
std::string list_abstract(unsigned id, bool bullets) {
    static const char* marks[] = {"\u2022", "\u25E6", "\u25AA", "\u00B7"};
    std::string a = "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) +
                    "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
    for (unsigned lvl = 0; lvl < 4; ++lvl) {
        a += "<w:lvl w:ilvl=\"" + std::to_string(lvl) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" +
             (bullets ? "bullet" : "decimal") + "\"/><w:lvlText w:val=\"" +
             (bullets ? std::string(marks[lvl]) : "%" + std::to_string(lvl + 1) + ".") +
             "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + std::to_string(840 + 420 * lvl) +
             "\" w:hanging=\"420\"/></w:pPr></w:lvl>";
    }
    return a + "</w:abstractNum>";
}

// Multilevel numbering for headings. Each level names its style through pStyle, so the five levels
// here have to match the Heading1 to Heading5 styles written into the styles part.
std::string heading_abstract() {
    std::string a = "<w:abstractNum w:abstractNumId=\"103\"><w:multiLevelType w:val=\"multilevel\"/>";
    for (unsigned lvl = 0; lvl < 5; ++lvl) {
        std::string text;
        // Builds the chained number pattern: level index 0 gives "%1", index 1 gives "%1.%2" and
        // index 2 gives "%1.%2.%3".
        for (unsigned k = 0; k <= lvl; ++k) text += (k ? ".%" : "%") + std::to_string(k + 1);
        a += "<w:lvl w:ilvl=\"" + std::to_string(lvl) +
             "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:pStyle w:val=\"Heading" +
             std::to_string(lvl + 1) + "\"/><w:lvlText w:val=\"" + text + " \"/><w:lvlJc w:val=\"left\"/></w:lvl>";
    }
    return a + "</w:abstractNum>";
}

// Either content may be absent: the first-page header passes no text and carries the marker alone.
// The marker sits in a run of its own because put_watermark replaces that run's whole text
// element, and header text sharing it would be lost.
std::string page_header(const std::optional<std::string>& text, bool watermark, const doclayout::DocLayout& l) {
    std::string p = "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>";
    if (watermark) p += "<w:r><w:t xml:space=\"preserve\">" + std::string(kMarker) + "</w:t></w:r>";
    if (text)
        p += "<w:r><w:rPr>" + run_fonts(false, l) + "<w:color w:val=\"808080\"/>" + sz(18) +
             "</w:rPr><w:t xml:space=\"preserve\">" + run_text(*text) + "</w:t></w:r>";
    return std::string(kXmlDecl) + "<w:hdr" + std::string(kNs) + ">" + p + "</w:p></w:hdr>";
}

// Turns the footer template into runs. Literal pieces become grey 9 pt text, while page and total
// become PAGE and NUMPAGES fields. The fields store no result between "separate" and "end", so the
// number comes from the program that lays out the document.
std::string page_footer(const doclayout::DocLayout& l) {
    std::string p = "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>";
    for (const auto& piece : footer_pieces(l.footerText)) {
        if (piece.kind == FooterPiece::Kind::Literal) {
            p += "<w:r><w:rPr>" + run_fonts(false, l) + "<w:color w:val=\"808080\"/>" + sz(18) +
                 "</w:rPr><w:t xml:space=\"preserve\">" + run_text(piece.text) + "</w:t></w:r>";
        } else {
            p += std::string("<w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\">") +
                 (piece.kind == FooterPiece::Kind::Page ? "PAGE" : "NUMPAGES") +
                 "</w:instrText><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:fldChar "
                 "w:fldCharType=\"end\"/></w:r>";
        }
    }
    return std::string(kXmlDecl) + "<w:ftr" + std::string(kNs) + ">" + p + "</w:p></w:ftr>";
}

// One shape type followed by three shapes that refer to it by "#_x0000_t136". The result holds no
// run of its own and is meant to stand inside an existing w:r.
std::string watermark_pict(std::string_view text) {
    WatermarkBox b = watermark_box(text);
    std::string p =
        "<w:pict><v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
        "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:formulas>";
    // The formulas refer to each other, and are referred to by the path and connection points, by
    // position as @0, @1 and so on. Reordering or removing one changes the outline.
    for (const char* f : {"sum #0 0 10800", "prod #0 2 1", "sum 21600 0 @1", "sum 0 0 @2", "sum 21600 0 @3",
                          "if @0 @3 0", "if @0 21600 @1", "if @0 0 @2", "if @0 @4 21600", "mid @5 @6", "mid @8 @5",
                          "mid @7 @8", "mid @6 @7", "sum @6 0 @5"})
        p += std::string("<v:f eqn=\"") + f + "\"/>";
    p += "</v:formulas><v:path textpathok=\"t\" o:connecttype=\"custom\" "
         "o:connectlocs=\"@9,0;@10,10800;@11,21600;@12,10800\" o:connectangles=\"270,180,90,0\"/>"
         "<v:textpath on=\"t\" fitshape=\"t\"/><v:handles><v:h position=\"#0,bottomRight\" "
         "xrange=\"6629,14971\"/></v:handles></v:shapetype>";
    // Each shape needs its own id and spid: TelkaWatermark, TelkaWatermark1, TelkaWatermark2 with
    // 2049 to 2051. The negative z-index places them behind the text. With fitshape on, the text
    // is stretched to the width and height of the box, so the 1pt font size does not set the
    // visible size.
    for (int n = 0; n < 3; ++n) {
        p += "<v:shape id=\"TelkaWatermark" + (n ? std::to_string(n) : std::string()) + "\" o:spid=\"_x0000_s" +
             std::to_string(2049 + n) +
             "\" type=\"#_x0000_t136\" style=\"position:absolute;margin-left:0;margin-top:" +
             std::to_string(b.offsets[n]) +
             "pt;mso-position-horizontal:center;mso-position-horizontal-relative:page;mso-position-vertical:absolute;"
             "mso-position-vertical-relative:page;width:" +
             std::to_string(b.width) + "pt;height:" + std::to_string(b.height) +
             "pt;rotation:315;z-index:-251658752\" o:allowincell=\"f\" fillcolor=\"#9a9a9a\" stroked=\"f\">"
             "<v:fill opacity=\".45\"/><v:textpath style=\"font-family:&quot;黑体&quot;;font-size:1pt\" string=\"" +
             util::escape_attr_any(text) + "\"/></v:shape>";
    }
    return p + "</w:pict>";
}

// Replaces the marker run's text element in a header part; answers the count.
std::size_t put_watermark(std::string& part, std::string_view text) {
    // A part that is not valid UTF-8 is left untouched and counts as no replacement, which the
    // caller can turn into an error.
    if (!util::utf8_valid(part)) return 0;
    std::size_t count = 0;
    std::size_t from = 0;
    const std::string pict = watermark_pict(text);
    while (true) {
        std::size_t m = part.find(kMarker, from);
        if (m == std::string::npos) break;
        // Widens the match from the marker to the whole text element around it, since a w:pict may
        // not stand inside w:t. The surrounding w:r stays and becomes the parent of the picture;
        // the 6 below is the length of "</w:t>".
        std::size_t open = part.rfind("<w:t", m);
        std::size_t close = part.find("</w:t>", m);
        if (open == std::string::npos || close == std::string::npos) break;
        part.replace(open, close + 6 - open, pict);
        // Resumes after the inserted picture, so a watermark text that itself contained the marker
        // would not be replaced again without end.
        from = open + pict.size();
        ++count;
    }
    return count;
}

// Adds tblHeader after each cantSplit element, so every row that carries cantSplit also repeats at
// the top of following pages. Code that writes table rows therefore decides on repetition by
// writing cantSplit.
void repeat_header_rows(std::string& doc) {
    if (!util::utf8_valid(doc)) return;
    std::size_t at = 0;
    while ((at = doc.find("<w:cantSplit", at)) != std::string::npos) {
        std::size_t end = doc.find("/>", at);
        if (end == std::string::npos) break;
        doc.insert(end + 2, "<w:tblHeader />");
        // Continues at the inserted element, which does not contain the search text, so each row
        // is handled once.
        at = end + 2;
    }
}

// Targets are attribute-escaped, because a link address may hold an ampersand or a quote. External
// must be set for targets outside the package; otherwise a reader looks for a part of that name.
std::string rel(std::string_view id, std::string_view type, std::string_view target, bool external = false) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kRelNs) + std::string(type) +
           "\" Target=\"" + util::escape_attr_any(target) + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

}  // namespace

// Linear search by exact part name, such as "word/document.xml". The pointer refers into parts and
// is valid only until that vector or its entry changes; an unknown name gives null.
const std::string* DocxParts::find(std::string_view name) const {
    for (const auto& [n, b] : parts)
        if (n == name) return &b;
    return nullptr;
}

// Splits the template at {page} and {total}. "- {page}/{total}" gives the literal "- ", Page, the
// literal "/", and Total. Adjacent literal stretches are gathered in pending, so no empty literal
// is produced, and an empty template gives an empty list.
std::vector<FooterPiece> footer_pieces(std::string_view t) {
    std::vector<FooterPiece> out;
    std::string pending;
    std::size_t i = 0;
    while (true) {
        std::size_t open = t.find('{', i);
        if (open == std::string_view::npos) {
            pending.append(t.substr(i));
            break;
        }
        pending.append(t.substr(i, open - i));
        // An opening brace pairs with the next closing brace, without nesting: "{a{page}" has the
        // inner text "a{page" and stays literal. Without a closing brace the rest of the template
        // is literal too.
        std::size_t close = t.find('}', open + 1);
        if (close == std::string_view::npos) {
            pending.append(t.substr(open));
            break;
        }
        std::string_view inner = t.substr(open + 1, close - open - 1);
        if (inner == "page" || inner == "total") {
            if (!pending.empty()) out.push_back({FooterPiece::Kind::Literal, std::move(pending)});
            // A moved-from string has an unspecified value, so it is cleared before it collects
            // the next literal.
            pending.clear();
            out.push_back({inner == "page" ? FooterPiece::Kind::Page : FooterPiece::Kind::Total, {}});
        } else {
            // An unknown name is kept with its braces, so "{x}" prints as written.
            pending.append(t.substr(open, close - open + 1));
        }
        i = close + 1;
    }
    if (!pending.empty()) out.push_back({FooterPiece::Kind::Literal, std::move(pending)});
    return out;
}

// Sizes the text box in points. Width is estimated in em units, half for an ASCII character and
// one for any other, with a minimum of one so that empty text neither divides by zero nor gives an
// empty box. "DRAFT" counts 2.5 units and gives 150 by 60.
WatermarkBox watermark_box(std::string_view text) {
    double u = 0;
    std::size_t i = 0;
    while (i < text.size()) u += util::utf8_next(text, i) < 0x80 ? 0.5 : 1.0;
    u = std::max(u, 1.0);
    double s = std::min(460.0 / u, 60.0);
    auto u32 = [](double v) {
        // Rounds and clamps before the cast, because converting a double outside the range of
        // uint32 is undefined.
        double r = std::round(v);
        return static_cast<std::uint32_t>(std::clamp(r, 0.0, 4294967295.0));
    };
    WatermarkBox b;
    b.width = u32(u * s);
    b.height = u32(s);
    // Caps the width at 400 and shrinks the height in proportion. Ten Chinese characters give 460
    // by 46, which becomes 400 by 40. For very long text the height can round to 0, so at least 1
    // is kept.
    if (b.width >= 401) {
        b.height = std::max<std::uint32_t>(1, u32(static_cast<double>(b.height) * 400.0 / b.width));
        b.width = 400;
    }
    // Centres the three boxes at a quarter, half and three quarters of the page height; 841.9 pt
    // is the 16838 twips of the page size below. A height of 40 gives top offsets of 190, 401 and
    // 611.
    const double f[3] = {0.25, 0.5, 0.75};
    for (int n = 0; n < 3; ++n) b.offsets[n] = std::llround(f[n] * 841.9 - b.height / 2.0);
    return b;
}

Result<DocxParts> build_docx_parts(const ExportMeta& meta, std::string_view html,
                                   const std::optional<std::string>& watermark, bool showcase,
                                   const doclayout::DocLayout& layout_in) {
    // Everything below reads the clamped copy; layout_in should not be used past this point.
    const doclayout::DocLayout l = doclayout::clamp_layout(layout_in);
    const unsigned H = body_half_points(l);
    // A watermark text alone is not enough: showcase must be set too. This flag and has_footer
    // govern the section references, relationships, content types and part list alike, and a
    // mismatch would leave a reference without its part.
    const bool draw_mark = watermark.has_value() && showcase;
    const bool has_footer = !util::is_blank(l.footerText);

    // Cover.
    std::string body;
    body += "<w:p/><w:p/>";
    // Cover sizes are offsets in half-points from the body size: with H at 21 the project name
    // gets 44, which is 22 pt.
    body += cover_line(meta.projectName, H + 23, true, l);
    std::string code(util::trim_ws(meta.projectCode));
    if (!code.empty()) body += cover_line("采购编号：" + code, H + 3, false, l);
    body += "<w:p/>";
    body += cover_line(meta.docTypeLabel, H + 11, true, l);
    body += "<w:p/><w:p/><w:p/>";
    // An anonymous bid drops the bidder and signature lines altogether. Otherwise an empty company
    // name prints a prompt to fill it in.
    if (!meta.anonymous) {
        body += cover_line("投标人：" + (meta.companyName.empty() ? std::string("（请在企业信息库维护）") : meta.companyName) +
                               "（盖章）",
                           H + 3, false, l);
        body += cover_line("法定代表人或其委托代理人：（签字）", H + 3, false, l);
    }
    body += cover_line("日    期：      年    月    日", H + 3, false, l);
    body += page_break_paragraph();

    // Contents field, filled when the export refreshes it or the user updates fields.
    if (l.toc) {
        body += "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/><w:docPartUnique/>"
                "</w:docPartObj></w:sdtPr><w:sdtContent>";
        body += "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr>" + run_fonts(true, l) + "<w:b/><w:bCs/>" +
                sz(H + 10) + "</w:rPr><w:t xml:space=\"preserve\">目  录</w:t></w:r></w:p>";
        // The field is written without entries and marked dirty, so that Word refreshes it on
        // opening. The range "1-N" uses tocLevels, the same bound as the contents styles written
        // below.
        body += "<w:p><w:r><w:fldChar w:fldCharType=\"begin\" w:dirty=\"true\"/></w:r><w:r><w:instrText "
                "xml:space=\"preserve\"> TOC \\o \"1-" +
                std::to_string(l.tocLevels) +
                "\" \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:fldChar "
                "w:fldCharType=\"end\"/></w:r></w:p>";
        body += page_break_paragraph();
        body += "</w:sdtContent></w:sdt>";
    }

    // The conversion records links and pictures here while it writes the body. Their ids start at
    // 10, clear of the fixed rId1 to rId6 used below.
    PackageSink sink;
    BodyConversion conv = html_to_body(html, l, sink);
    for (const auto& item : conv.items) body += item.xml;

    // Section.
    std::string sect = "<w:sectPr>";
    // titlePg gives the cover its own header and footer. The cover never shows the header text: it
    // gets the watermark-only header when one is drawn and none otherwise. The footer is
    // referenced for both page types, so it appears on the cover too.
    sect += "<w:headerReference w:type=\"default\" r:id=\"rId4\"/>";
    if (draw_mark) sect += "<w:headerReference w:type=\"first\" r:id=\"rId5\"/>";
    if (has_footer)
        sect += "<w:footerReference w:type=\"default\" r:id=\"rId6\"/><w:footerReference w:type=\"first\" r:id=\"rId6\"/>";
    sect += "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"" + std::to_string(mm_to_twips(l.marginTopMm)) +
            "\" w:right=\"" + std::to_string(mm_to_twips(l.marginRightMm)) + "\" w:bottom=\"" +
            std::to_string(mm_to_twips(l.marginBottomMm)) + "\" w:left=\"" +
            std::to_string(mm_to_twips(l.marginLeftMm)) +
            "\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/><w:pgNumType w:start=\"1\"/><w:titlePg/></w:sectPr>";

    std::string document = std::string(kXmlDecl) + "<w:document" + std::string(kNs) + "><w:body>" + body + sect +
                           "</w:body></w:document>";
    // Works on the assembled text, so it reaches tables from every converted item at once.
    repeat_header_rows(document);

    std::string styles = std::string(kXmlDecl) + "<w:styles" + std::string(kNs) + "><w:docDefaults><w:rPrDefault><w:rPr>" +
                         run_fonts(false, l) + sz(H) +
                         "</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>"
                         "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                         "<w:qFormat/></w:style>";
    for (unsigned n = 1; n <= 5; ++n) styles += heading_style(n, H, l);
    if (l.toc)
        for (unsigned n = 1; n <= l.tocLevels; ++n) styles += contents_style(n);
    styles += "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
              "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
              "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" "
              "w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style></w:styles>";

    // Abstract definitions first, then the numbering instances (schema order).
    std::string numbering = std::string(kXmlDecl) + "<w:numbering" + std::string(kNs) + ">" + list_abstract(101, true) +
                            list_abstract(102, false);
    if (l.headingNumbering) numbering += heading_abstract();
    numbering += "<w:num w:numId=\"101\"><w:abstractNumId w:val=\"101\"/></w:num>"
                 "<w:num w:numId=\"102\"><w:abstractNumId w:val=\"102\"/></w:num>";
    if (l.headingNumbering) numbering += "<w:num w:numId=\"103\"><w:abstractNumId w:val=\"103\"/></w:num>";
    // Each restarted list is a separate instance of the decimal definition 102. The start
    // overrides make it count from 1 again instead of continuing the previous list, one for each
    // of the four levels in list_abstract.
    for (unsigned id : conv.restart_nums) {
        numbering += "<w:num w:numId=\"" + std::to_string(id) + "\"><w:abstractNumId w:val=\"102\"/>";
        for (unsigned lvl = 0; lvl < 4; ++lvl)
            numbering += "<w:lvlOverride w:ilvl=\"" + std::to_string(lvl) + "\"><w:startOverride w:val=\"1\"/></w:lvlOverride>";
        numbering += "</w:num>";
    }
    numbering += "</w:numbering>";

    std::string settings = std::string(kXmlDecl) + "<w:settings" + std::string(kNs) +
                           "><w:defaultTabStop w:val=\"420\"/><w:characterSpacingControl w:val=\"compressPunctuation\"/>"
                           "<w:compat><w:compatSetting w:name=\"compatibilityMode\" "
                           "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat></w:settings>";

    std::string header_text = meta.projectName + " · " + meta.docTypeLabel;
    std::string header_default = page_header(header_text, draw_mark, l);
    std::string header_first = draw_mark ? page_header(std::nullopt, true, l) : std::string();
    if (draw_mark) {
        // The marker must be replaced before the headers are moved into the result. A sum of zero
        // means neither header took the watermark, and the export fails rather than deliver a
        // document without it.
        std::size_t n = put_watermark(header_default, *watermark) + put_watermark(header_first, *watermark);
        if (n == 0) return err("生成 Word 失败：水印未能写入页眉");
    }

    // rId4 to rId6 are the ids the section properties refer to, so they have to change together.
    std::string doc_rels = std::string(kXmlDecl) +
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                           rel("rId1", "styles", "styles.xml") + rel("rId2", "numbering", "numbering.xml") +
                           rel("rId3", "settings", "settings.xml") + rel("rId4", "header", "header1.xml");
    if (draw_mark) doc_rels += rel("rId5", "header", "header2.xml");
    if (has_footer) doc_rels += rel("rId6", "footer", "footer1.xml");
    for (const auto& [id, href] : sink.links) doc_rels += rel(id, "hyperlink", href, true);
    for (const auto& m : sink.media) doc_rels += rel(m.rel_id, "image", "media/" + m.name);
    doc_rels += "</Relationships>";

    // Pictures have no override of their own and rely on the png and jpeg defaults. A media name
    // with another extension would need its own Default entry.
    std::string types =
        std::string(kXmlDecl) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "<Override PartName=\"/word/numbering.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
        "<Override PartName=\"/word/header1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
    if (draw_mark)
        types += "<Override PartName=\"/word/header2.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
    if (has_footer)
        types += "<Override PartName=\"/word/footer1.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
    types += "<Override PartName=\"/docProps/core.xml\" "
             "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
             "<Override PartName=\"/docProps/app.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>";

    std::string root_rels =
        std::string(kXmlDecl) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
        rel("rId1", "officeDocument", "word/document.xml") +
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
        "Target=\"docProps/core.xml\"/>" +
        rel("rId3", "extended-properties", "docProps/app.xml") + "</Relationships>";
    // The properties name no author, company or user: an anonymous bid must not
    // carry the bidder in its metadata either.
    std::string core = std::string(kXmlDecl) +
                       "<cp:coreProperties "
                       "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>";
    std::string app = std::string(kXmlDecl) +
                      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                      "</Properties>";

    DocxParts out;
    out.parts.emplace_back("[Content_Types].xml", std::move(types));
    out.parts.emplace_back("_rels/.rels", std::move(root_rels));
    out.parts.emplace_back("docProps/core.xml", std::move(core));
    out.parts.emplace_back("docProps/app.xml", std::move(app));
    out.parts.emplace_back("word/document.xml", std::move(document));
    out.parts.emplace_back("word/_rels/document.xml.rels", std::move(doc_rels));
    out.parts.emplace_back("word/styles.xml", std::move(styles));
    out.parts.emplace_back("word/numbering.xml", std::move(numbering));
    out.parts.emplace_back("word/settings.xml", std::move(settings));
    out.parts.emplace_back("word/header1.xml", std::move(header_default));
    if (draw_mark) out.parts.emplace_back("word/header2.xml", std::move(header_first));
    if (has_footer) out.parts.emplace_back("word/footer1.xml", page_footer(l));
    // Moves the picture bytes out of the sink, so this has to come after the relationships have
    // read its entries.
    for (auto& m : sink.media) out.parts.emplace_back("word/media/" + m.name, std::move(m.bytes));
    out.notes = std::move(conv.notes);
    return out;
}

// Writes the archive into a growable libzip buffer instead of a file, then reads it back. Entries
// keep the order of parts.
Result<std::string> pack_docx(const DocxParts& parts) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!src) return err(std::string("生成 Word 失败: ") + zip_error_strerror(&ze));
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    if (!za) {
        std::string m = zip_error_strerror(&ze);
        // A failed open does not take over the source, so it is released here. The message is
        // copied first, while the error object still holds it.
        zip_source_free(src);
        return err("生成 Word 失败: " + m);
    }
    // The archive owns the source once opened, and closing or discarding the archive drops that
    // reference. The extra one keeps the buffer alive for reading afterwards, and each later exit
    // has to release it.
    zip_source_keep(src);
    auto fail = [&](std::string m) -> Result<std::string> {
        zip_discard(za);
        zip_source_free(src);
        return err("生成 Word 失败: " + m);
    };
    for (const auto& [name, bytes] : parts.parts) {
        // The 0 tells libzip not to take over the memory, and it does not copy it either. The
        // bytes are read during zip_close, so parts must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!s) return fail(zip_strerror(za));
        zip_int64_t idx = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            // zip_file_add takes over the entry source only on success; on failure it still
            // belongs to this function.
            zip_source_free(s);
            return fail(zip_strerror(za));
        }
        // Media is already compressed; the XML parts deflate fast at level 1.
        bool media = name.rfind("word/media/", 0) == 0;
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), media ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 media ? 0 : 1);
        // A constant stamp keeps entry times independent of the moment of export. It lies one day
        // after the earliest date a ZIP entry can hold, so conversion to a local time behind UTC
        // does not fall below that limit.
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), 315532800 + 86400, 0);
    }
    // Compression and writing happen here, so errors in the entry data can surface this late. A
    // failed close leaves the archive open, which is why fail may still discard it.
    if (zip_close(za) != 0) return fail(zip_strerror(za));
    std::string out;
    zip_stat_t st;
    if (zip_source_stat(src, &st) != 0 || zip_source_open(src) != 0) {
        zip_source_free(src);
        return err("生成 Word 失败: 读取压缩结果失败");
    }
    out.resize(static_cast<std::size_t>(st.size));
    zip_int64_t got = zip_source_read(src, out.data(), out.size());
    zip_source_close(src);
    zip_source_free(src);
    // A short read counts as failure as well, since a truncated archive would not open.
    if (got < 0 || static_cast<std::size_t>(got) != out.size()) return err("生成 Word 失败: 读取压缩结果失败");
    return out;
}

Result<DocxResult> build_docx(const ExportMeta& meta, std::string_view html, const std::optional<std::string>& watermark,
                              bool showcase, const doclayout::DocLayout& layout) {
    VORLA_TRY(DocxParts parts, build_docx_parts(meta, html, watermark, showcase, layout));
    VORLA_TRY(std::string bytes, pack_docx(parts));
    // The notes can be moved out because pack_docx only reads the parts and has finished with
    // them.
    return DocxResult{std::move(bytes), std::move(parts.notes)};
}

}  // namespace telka_desktop_lib::store::word

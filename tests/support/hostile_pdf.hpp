// Hand-made hostile PDFs for the reader tests: raw objects with a classic
// cross-reference table (hostile files are hand-made by nature).
#pragma once

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace hostile_pdf {

// A PDF from object bodies: object k + 1 is bodies[k]; object 1 is the catalog.
inline std::string raw_pdf(const std::vector<std::string>& bodies) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offs;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offs.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offs) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline std::string stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Appends eight nested forms as objects `first` … `first` + 7, each drawing
// the next `fan` times; the innermost shows a letter in the font `font_obj`.
inline void nested_forms(std::vector<std::string>& b, int first, int font_obj, int fan) {
    for (int k = 0; k < 8; ++k) {
        std::string body;
        std::string res;
        if (k < 7) {
            for (int i = 0; i < fan; ++i) body += "/X Do ";
            res = "/Resources << /XObject << /X " + std::to_string(first + k + 1) + " 0 R >> >>";
        } else {
            body = "BT /F1 12 Tf 72 700 Td (A) Tj ET";
            res = "/Resources << /Font << /F1 " + std::to_string(font_obj) + " 0 R >> >>";
        }
        b.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] " + res, body));
    }
}

// Eight nested forms, each drawing the next `fan` times; the innermost shows a letter.
inline std::string form_bomb(int pages = 1, int fan = 40) {
    std::vector<std::string> b;
    b.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int p = 0; p < pages; ++p) kids += std::to_string(14 + p) + " 0 R ";
    b.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    b.push_back(stream("", "BT /F1 12 Tf 72 760 Td (Cover text) Tj ET q /X0 Do Q"));            // 3
    b.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");  // 4
    nested_forms(b, 5, 4, fan);  // 5 .. 12
    b.push_back("<< >>");  // 13: unused
    for (int p = 0; p < pages; ++p) {
        b.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 3 0 R /Resources << /Font << /F1 4 0 R >> "
                    "/XObject << /X0 5 0 R >> >> >>");
    }
    return raw_pdf(b);
}

// The bomb of form_bomb() entered not from the page's content but from
// `entry`: "annotation" (an appearance stream), "pattern" (a tiling pattern's
// cell), "type3" (a Type3 glyph's procedure) or "smask" (a soft mask's group).
inline std::string form_bomb_via(const std::string& entry, int fan = 40) {
    std::vector<std::string> b;
    b.push_back("<< /Type /Catalog /Pages 2 0 R >>");                                                   // 1
    b.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");                                            // 2
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R";
    std::string content = "BT /F1 12 Tf 72 760 Td (Cover text) Tj ET ";
    const std::string reach = "/Resources << /XObject << /X0 6 0 R >> >>";
    std::string via;  // object 14
    if (entry == "annotation") {
        page += " >> >> /Annots [<< /Type /Annot /Subtype /Square /Rect [0 0 200 200] /AP << /N 14 0 R >> >>] >>";
        via = stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + reach, "/X0 Do");
    } else if (entry == "pattern") {
        page += " >> /Pattern << /P1 14 0 R >> >> >>";
        content += "/Pattern cs /P1 scn 0 0 595 842 re f";
        via = stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 600 800] /XStep 600 /YStep 800 " + reach,
                     "/X0 Do");
    } else if (entry == "type3") {
        page += " /T3 15 0 R >> >> >>";
        content += "BT /T3 12 Tf 72 600 Td (a) Tj ET";
        via = stream("", "1000 0 d0 /X0 Do");
    } else {  // smask
        page += " >> /ExtGState << /G1 << /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 14 0 R >> >> >> >> >>";
        content += "/G1 gs 0 0 100 100 re f";
        via = stream("/Type /XObject /Subtype /Form /Group << /S /Transparency /CS /DeviceGray >> /BBox [0 0 600 800] " +
                         reach,
                     "/X0 Do");
    }
    b.push_back(page);                                                                                   // 3
    b.push_back(stream("", content));                                                                    // 4
    b.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");   // 5
    nested_forms(b, 6, 5, fan);  // 6 .. 13
    b.push_back(via);  // 14
    // 15: the Type3 font (used only by "type3"); its glyph draws the chain.
    b.push_back("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs "
                "<< /a 14 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths "
                "[1000] " + reach + " >>");
    return raw_pdf(b);
}

// One page showing `text` in a simple font whose width entries are `font_extra`.
inline std::string widths_pdf(const std::string& font_extra, const std::string& text, bool type0 = false) {
    std::vector<std::string> b;
    b.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    b.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
    b.push_back(stream("", "BT /F1 12 Tf 72 700 Td " + text + " Tj ET"));
    if (!type0) {
        b.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding " + font_extra + " >>");
    } else {
        b.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /UniGB-UCS2-H /DescendantFonts [6 0 R] >>");
        b.push_back("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) "
                    "/Supplement 2 >> " + font_extra + " >>");
    }
    return raw_pdf(b);
}

// `pages` pages, each a line of text ("Predictor page N") in one content stream
// and a second, Flate-compressed one whose PNG predictor declares rows of
// 2147483647 columns of 255 16-bit colours: a decoder that trusts the
// parameters allocates its row buffers (about a terabyte) before the first byte.
inline std::string predictor_pages(int pages) {
    std::string plain(64, '\0');
    std::string packed(compressBound(plain.size()), '\0');
    uLongf len = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &len, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
    packed.resize(len);
    std::vector<std::string> b;
    b.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int p = 0; p < pages; ++p) kids += std::to_string(6 + 2 * p) + " 0 R ";
    b.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    b.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");  // 3
    b.push_back(stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2147483647 /Colors 255 "
                       "/BitsPerComponent 16 >>",
                       packed));  // 4
    b.push_back("<< >>");          // 5: unused
    for (int p = 0; p < pages; ++p) {
        b.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents [" + std::to_string(7 + 2 * p) +
                    " 0 R 4 0 R] /Resources << /Font << /F1 3 0 R >> >> >>");
        b.push_back(stream("", "BT /F1 12 Tf 72 760 Td (Predictor page " + std::to_string(p + 1) + ") Tj ET"));
    }
    return raw_pdf(b);
}

}  // namespace hostile_pdf

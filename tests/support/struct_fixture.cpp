#include "support/struct_fixture.hpp"

#include <algorithm>
#include <fstream>

#include "store/reading/extract.hpp"
#include "support/pdf_maker.hpp"

namespace vorla_test {

namespace {

// A text between two kUnderline marks is underlined, its spaces kept as written (an underlined blank).
std::string esc(const std::string& s) {
    std::string o;
    bool under = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == vorla_test::kUnderline) {
            o += under ? "</text:span>" : "<text:span text:style-name=\"U\">";
            under = !under;
        } else if (under && c == ' ') {
            std::size_t n = 1;
            while (i + 1 < s.size() && s[i + 1] == ' ') ++n, ++i;
            o += "<text:s text:c=\"" + std::to_string(n) + "\"/>";
        } else if (c == '&') o += "&amp;";
        else if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else if (c == '\t') o += "<text:tab/>";
        else o += c;
    }
    return o;
}

std::string fodt(const FixtureCase& c) {
    std::string body;
    int tables = 0;
    for (const auto& p : c.paras) {
        if (!p.table.empty()) {
            std::size_t cols = 0;
            for (const auto& r : p.table) cols = std::max(cols, r.size());
            body += "<table:table table:name=\"T" + std::to_string(++tables) + "\"><table:table-column table:number-columns-repeated=\"" +
                    std::to_string(cols) + "\"/>";
            for (std::size_t ri = 0; ri < p.table.size(); ++ri) {
                const auto& r = p.table[ri];
                // Header rows stand in their own element: Writer repeats them on every page the table runs onto.
                if (ri == 0 && p.header_rows > 0) body += "<table:table-header-rows>";
                body += "<table:table-row>";
                for (std::size_t k = 0; k < cols; ++k) {
                    // A "\n" in a cell ends one of its paragraphs.
                    std::string cell = k < r.size() ? r[k] : "", paras;
                    for (std::size_t from = 0;;) {
                        std::size_t nl = cell.find('\n', from);
                        paras += "<text:p>" + esc(cell.substr(from, nl == std::string::npos ? std::string::npos : nl - from)) + "</text:p>";
                        if (nl == std::string::npos) break;
                        from = nl + 1;
                    }
                    body += "<table:table-cell table:style-name=\"TC\" office:value-type=\"string\">" + paras + "</table:table-cell>";
                }
                body += "</table:table-row>";
                if (p.header_rows > 0 && ri + 1 == static_cast<std::size_t>(p.header_rows)) body += "</table:table-header-rows>";
            }
            body += "</table:table>\n";
            continue;
        }
        if (p.heading > 0) {
            // A heading after a page break takes the break from a style over its heading style, so Word keeps "Heading N".
            std::string level = std::to_string(p.heading);
            std::string style = p.page_break ? " text:style-name=\"PBH" + level + "\"" : "";
            body += "<text:h" + style + " text:outline-level=\"" + level + "\">" + esc(p.text) + "</text:h>\n";
        } else {
            const char* style = p.bold ? (p.page_break ? " text:style-name=\"PBB\"" : " text:style-name=\"BP\"")
                                       : (p.page_break ? " text:style-name=\"PB\"" : "");
            body += std::string("<text:p") + style + ">" + esc(p.text) + "</text:p>\n";
        }
    }
    std::string furniture;
    if (!c.header.empty()) furniture += "<style:header><text:p>" + esc(c.header) + "</text:p></style:header>";
    if (c.page_numbers) furniture += "<style:footer><text:p><text:page-number text:select-page=\"current\">1</text:page-number></text:p></style:footer>";
    const std::string master = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"PL\">" + furniture + "</style:master-page>";
    std::string headings, breaks;
    for (int n = 1; n <= 6; ++n) {
        std::string l = std::to_string(n);
        headings += "<style:style style:name=\"Heading_20_" + l + "\" style:display-name=\"Heading " + l +
                    "\" style:family=\"paragraph\" style:default-outline-level=\"" + l + "\"/>";
        breaks += "<style:style style:name=\"PBH" + l + "\" style:family=\"paragraph\" style:parent-style-name=\"Heading_20_" + l +
                  "\"><style:paragraph-properties fo:break-before=\"page\"/></style:style>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Noto Serif CJK SC" svg:font-family="'Noto Serif CJK SC'"/></office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name="Noto Serif CJK SC" style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt" style:font-size-asian="12pt" fo:language="zh" fo:country="CN" style:language-asian="zh" style:country-asian="CN"/></style:default-style>
)" + headings + R"(
</office:styles>
<office:automatic-styles>
<style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:style style:name="BP" style:family="paragraph"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
<style:style style:name="PBB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
<style:style style:name="U" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="TC" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
)" + breaks + R"(
<style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles>)" + master + R"(</office:master-styles>
<office:body><office:text>
)" + body + "</office:text></office:body></office:document>\n";
}

}  // namespace

std::vector<FixtureFiles> make_fixture_tenders(const std::vector<FixtureCase>& cases, const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::vector<FixtureFiles> out(cases.size());
    int st = 0;
    run_cmd("command -v soffice >/dev/null 2>&1", &st);
    if (st != 0) return out;
    fs::create_directories(dir);
    std::string inputs;
    for (const auto& c : cases) {
        fs::path src = dir / (c.name + ".fodt");
        std::ofstream(src, std::ios::binary) << fodt(c);
        inputs += " '" + src.string() + "'";
    }
    for (const char* fmt : {"docx", "pdf"})
        run_cmd("timeout 300 soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                    " --headless --norestore --convert-to " + fmt + " --outdir '" + dir.string() + "'" + inputs +
                    " >/dev/null 2>&1",
                &st);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        fs::path d = dir / (cases[i].name + ".docx"), p = dir / (cases[i].name + ".pdf");
        if (fs::exists(d)) out[i].docx = d;
        if (fs::exists(p)) out[i].pdf = p;
    }
    return out;
}

std::string read_fixture_tenders(
    const std::vector<FixtureCase>& cases, const std::filesystem::path& dir,
    const std::function<void(std::size_t, const std::string&, const telka_desktop_lib::store::extract::ExtractedDoc&)>& each) {
    auto files = make_fixture_tenders(cases, dir);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (files[i].docx.empty() || files[i].pdf.empty())
            return cases[i].name + ": LibreOffice (libreoffice-writer-nogui) did not write it";
        for (const auto& [kind, path] : {std::pair{"docx", files[i].docx}, std::pair{"pdf", files[i].pdf}}) {
            auto doc = telka_desktop_lib::store::extract::extract_document(path);
            if (!doc.ok()) return cases[i].name + " (" + kind + "): " + doc.error();
            each(i, kind, *doc);
        }
    }
    return "";
}

}  // namespace vorla_test

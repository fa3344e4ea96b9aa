// The reading of a real LibreOffice PDF against pdftotext -raw.
#include <gtest/gtest.h>

#include <regex>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "support/lo_tender.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace {

// Markdown table markup out, white space out.
std::string plain(const std::string& s) {
    std::string o;
    size_t start = 0;
    while (start <= s.size()) {
        size_t nl = s.find('\n', start);
        std::string line = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (line.find("| ---") == std::string::npos) {
            for (char c : line) if (c != '|') o.push_back(c);
            o.push_back('\n');
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return no_ws(o);
}

// pdftotext's page without its first (header) and last (footer) line.
std::string body_of(const std::string& page) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < page.size()) {
        size_t nl = page.find('\n', start);
        if (nl == std::string::npos) nl = page.size();
        if (nl > start) lines.push_back(page.substr(start, nl - start));
        start = nl + 1;
    }
    std::string o;
    for (size_t i = 1; i + 1 < lines.size(); ++i) o += lines[i] + "\n";
    return no_ws(o);
}

}  // namespace

TEST(LibreOfficeTender, PdfiumTextMatchesPdftotext) {
    CommandEnv env;
    const auto& th = env;
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    fs::path pdf = make_libreoffice_tender(th.root());
    ASSERT_FALSE(pdf.empty()) << "LibreOffice (libreoffice-writer-nogui) is needed: scripts/install-deps.sh --test";
    auto want = pdftotext_raw_pages(pdf);
    auto r = extract::extract_document(pdf);
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& d = r.value();
    ASSERT_EQ(d.page_count, want.size());
    ASSERT_EQ(d.pages.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(plain(d.pages[i].text), body_of(want[i])) << "page " << i + 1 << ":\n" << d.pages[i].text;
        EXPECT_EQ(d.pages[i].text.find("某某市政道路工程施工招标文件"), std::string::npos);
        EXPECT_EQ(d.pages[i].text.find("第 " + std::to_string(i + 1) + " 页"), std::string::npos);
    }
    EXPECT_EQ(d.layout.dropped_count, 2 * want.size());
    EXPECT_GE(d.layout.tables, 1u);
    EXPECT_NE(d.pages[1].text.find("| 序号 | 材料名称 | 数量 |"), std::string::npos) << d.pages[1].text;
    EXPECT_TRUE(d.ocr_pages.empty());

    ::setenv("VORLA_PDF_LAYOUT", "off", 1);
    auto off = extract::extract_document(pdf);
    ::unsetenv("VORLA_PDF_LAYOUT");
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(off.value().layout.tables, 0u);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(no_ws(off.value().pages[i].text), no_ws(want[i]));

    // The same through the command, then from the cache.
    int64_t id = env.add_tender_file(pdf);
    auto first = env.call("tender_extract_text", {{"fileId", id}});
    ASSERT_TRUE(first.ok) << first.body;
    auto j = nlohmann::json::parse(first.body);
    ASSERT_EQ(j["doc"]["pages"].size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(j["doc"]["pages"][i]["text"], d.pages[i].text);
    EXPECT_FALSE(j["fromCache"].get<bool>());
    auto second = env.call("tender_extract_text", {{"fileId", id}});
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(nlohmann::json::parse(second.body)["fromCache"].get<bool>());

    // Without its ToUnicode maps the text cannot be recovered: every page needs OCR.
    fs::path stripped = th.root() / "stripped.pdf";
    fs::path qdf = th.root() / "tender.qdf";
    int st = 0;
    run_cmd("qpdf --qdf --object-streams=disable " + pdf.string() + " " + qdf.string(), &st);
    ASSERT_EQ(st, 0);
    std::string q = read_file(qdf);
    q = std::regex_replace(q, std::regex("/ToUnicode [0-9]+ 0 R"), "");
    write_file(qdf, q);
    run_cmd("fix-qdf " + qdf.string() + " > " + stripped.string(), &st);
    ASSERT_EQ(st, 0);
    auto s = extract::extract_document(stripped);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s.value().ocr_pages.size(), want.size());
}

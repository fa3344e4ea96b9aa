// Lines a PDF page broke at the right margin, read back as the paragraphs the writer wrote: LibreOffice
// writes each case as .docx and PDF; in the PDF the reader marks the lines whose last glyph reaches their
// block's right margin, and the tender's structure runs those on into the next line whatever their length. A
// line the reader did not see reach the margin keeps the text's rule: nearly as wide as the page's widest, it
// reads on (a hard break in mid-phrase); well short of it, it ends its paragraph.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/tender_lines.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
namespace st = telka_desktop_lib::store::structure;
namespace util = telka_desktop_lib::util;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;
using vorla_test::kUnderline;

namespace {

std::string squeeze(const std::string& s) { return util::remove_white_space(s); }

FixturePara p(const std::string& t) { return {t, 0, false}; }

struct Case {
    FixtureCase doc;
    std::vector<std::string> whole;              // each stands in one block, as written
    std::vector<std::pair<std::string, std::string>> apart;  // the first ends a block, the second starts the next
    bool pdf_only = false;  // a shape of the PDF's lines: in Word each line is a paragraph the writer ended
};

std::string under(int spaces) { return std::string(1, kUnderline) + std::string(static_cast<std::size_t>(spaces), ' ') + kUnderline; }

std::vector<Case> cases() {
    std::vector<Case> out;
    // A label's value longer than the line: a name with digits and a dash in it runs over the margin.
    const std::string name = "青禾县2027—2028年度县直机关办公楼物业管理及保洁绿化综合服务外包采购项目（第二次）";
    out.push_back({{"label-value",
                    {p("第一章 采购邀请"), p("一、项目基本情况"), p("1、采购项目名称：" + name), p("2、采购项目编号：QHCG-2027-FW-0318"),
                     p("3、最高限价：1860000.00元")}},
                   {"1、采购项目名称：" + name},
                   {{"2、采购项目编号：QHCG-2027-FW-0318", "3、最高限价"}}});
    // A form's sentence with a long underlined blank: the words after the blank go on over the next line.
    out.push_back({{"form-blank",
                    {p("投标函"), p("致：青禾县政府采购中心"),
                     p("我方愿以" + under(36) + "元（大写）的投标总价承担本项目的全部服务内容，并在合同约定的服务期内完成交接和考核。"),
                     p("投标人名称：" + under(24)), p("法定代表人或授权代表（签字）：" + under(16))}},
                   {"我方愿以元（大写）的投标总价承担本项目的全部服务内容，并在合同约定的服务期内完成交接和考核。"},
                   {{"投标人名称：", "法定代表人或授权代表（签字）："}}});
    // A paragraph inside a ruled table's cell wraps at the cell's own right side.
    out.push_back({{"cell-paragraph",
                    {p("供应商须知前附表"),
                     {"", 0, false,
                      {{"条款", "内容"},
                       {"响应文件递交", "供应商应在递交截止时间前通过青禾县公共资源交易平台上传加密的电子响应文件，逾期上传或未按要求加密的，平台将拒收。"},
                       {"联系方式", "联系人：周女士"}}},
                     p("本表未尽事宜以采购文件正文为准。")}},
                   {"供应商应在递交截止时间前通过青禾县公共资源交易平台上传加密的电子响应文件，逾期上传或未按要求加密的，平台将拒收。"},
                   {}});
    // Lines the writer ended well short of the margin, without a closing mark, over lines that read on: each
    // stays a paragraph of its own.
    out.push_back({{"short-ends",
                    {p("第四章 服务需求"), p("物业服务范围包括日常保洁与垃圾清运"), p("绿化养护范围包括草坪修剪和施肥"),
                     p("服务期限为合同签订之日起十二个月，期满经考核合格可续签，续签以一年为限。")}},
                   {},
                   {{"物业服务范围包括日常保洁与垃圾清运", "绿化养护范围"}, {"绿化养护范围包括草坪修剪和施肥", "服务期限为"}}});
    // A clause typed with hard breaks in mid-phrase (text pasted with its line breaks): each line ends a little
    // short of the margin, yet the clause reads on, and its consequence must stay with it.
    out.push_back({{"hard-breaks",
                    {p("第三章 磋商须知"), p("供应商存在下列情形之一的，其响应文件按无效响应处理，但报价文件"),
                     p("中个别非实质性的文字错漏经书面澄清后予以更正的，不因此作无效响"),
                     p("应处理；响应文件未按磋商文件要求签署盖章的，按无效响应处理。")}},
                   {"供应商存在下列情形之一的，其响应文件按无效响应处理，但报价文件中个别非实质性的文字错漏经书面澄清后予以更正的，"
                    "不因此作无效响应处理；响应文件未按磋商文件要求签署盖章的，按无效响应处理。"},
                   {}});
    out.back().pdf_only = true;
    return out;
}

void check(const Case& c, const std::string& kind, const extract::ExtractedDoc& doc) {
    const std::string where = c.doc.name + " (" + kind + ")";
    if (c.pdf_only && kind != "pdf") return;
    auto lines = clauses::tender_lines_of(doc);
    for (const auto& from : {st::read_structure(doc), st::read_structure(lines)}) {
        std::vector<std::string> blocks;
        for (const auto& b : from.blocks) blocks.push_back(squeeze(b.text));
        std::string all;
        for (const auto& b : blocks) all += "\n  " + b;
        for (const auto& w : c.whole) {
            bool found = false;
            for (const auto& b : blocks) found = found || b.find(squeeze(w)) != std::string::npos;
            EXPECT_TRUE(found) << where << ": not one paragraph: " << w << all;
        }
        for (const auto& [end, start] : c.apart) {
            bool ends = false, starts = false;
            for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
                if (blocks[i].ends_with(squeeze(end))) {
                    ends = true;
                    starts = blocks[i + 1].starts_with(squeeze(start));
                }
            EXPECT_TRUE(ends && starts) << where << ": " << end << " / " << start << all;
        }
    }
    if (kind != "pdf") return;
    // The reader measured the PDF's lines: a mark for each line of each page's text.
    std::size_t marked = 0, reaching = 0;
    for (const auto& pg : doc.pages) {
        if (pg.wraps.empty()) continue;
        ++marked;
        EXPECT_EQ(pg.wraps.size(), std::count(pg.text.begin(), pg.text.end(), '\n') + 1) << where;
        reaching += static_cast<std::size_t>(std::count(pg.wraps.begin(), pg.wraps.end(), '1'));
    }
    EXPECT_GT(marked, 0u) << where;
    if (c.doc.name == "short-ends") EXPECT_EQ(reaching, 0u) << where;
    if (c.doc.name == "label-value" || c.doc.name == "form-blank") EXPECT_GE(reaching, 1u) << where;
}

}  // namespace

TEST(LineWraps, LinesBrokenAtTheMarginRunOnAndShortOnesEnd) {
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    auto dir = vorla_test::make_temp_dir("vorla-line-wraps");
    auto all = cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    std::string failed = vorla_test::read_fixture_tenders(docs, dir, [&](std::size_t i, const std::string& kind,
                                                                         const extract::ExtractedDoc& doc) {
        check(all[i], kind, doc);
    });
    EXPECT_EQ(failed, "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A page's marks go with it wherever the page is kept: one per line, or none when they do not match its lines.
TEST(LineWraps, MarksMatchThePagesLines) {
    extract::ExtractedPage page{3, "第一行\n第二行\n| a | b |\n| --- | --- |", 0, "10?0"};
    EXPECT_EQ(st::wrap_mark(page, 4, 0), 1);
    EXPECT_EQ(st::wrap_mark(page, 4, 1), 0);
    EXPECT_EQ(st::wrap_mark(page, 4, 2), -1);
    EXPECT_EQ(st::wrap_mark(page, 5, 0), -1);  // marks of other lines
    page.wraps.clear();
    EXPECT_EQ(st::wrap_mark(page, 4, 0), -1);
}

// The tree of a tender is read once; a second reading (an unnumbered heading naming the format, forms numbered
// by a word of the buyer's own, the loose reading of a format chapter's forms) goes on from the last block where
// it cannot yet differ from the first instead of reading every block again. These tests hold that shortcut to the
// reading from the first block: on small tenders LibreOffice writes in the shapes that ask for each second
// reading (as .docx and as PDF), and on the shared published tenders, every line, block, node and form is the same.
#include <gtest/gtest.h>

#include <sstream>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/structure_detail.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"
#include "support/tender_key.hpp"

using namespace telka_desktop_lib::store;
namespace st = telka_desktop_lib::store::structure;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

namespace structure_readings_test {

FixturePara h(const std::string& t, int level = 1) { return {t, level, true}; }
FixturePara p(const std::string& t) { return {t, 0, false}; }
FixturePara pb(const std::string& t) { return {t, 0, true}; }

// Everything the readers of the tree use, one line each.
std::string dump(const st::TenderStructure& t) {
    std::ostringstream o;
    auto num = [&](const st::Numbering& n) {
        o << static_cast<int>(n.scheme) << ':';
        for (int v : n.values) o << v << ',';
        o << n.label << ':' << n.title_at << ':' << n.title_end;
    };
    for (const auto& b : t.blocks) {
        o << "block " << b.first << '-' << b.end << " p" << b.page << ' ' << b.text << " | ";
        num(b.num);
        o << " | node " << b.node << " owner " << b.owner << " contents " << b.contents << '\n';
    }
    for (const auto& n : t.nodes) {
        o << "node " << static_cast<int>(n.kind) << " parent " << n.parent << " block " << n.block << '-' << n.title_end
          << '-' << n.end << " depth " << n.depth << ' ' << n.title << " | ";
        num(n.num);
        o << " | children";
        for (int c : n.children) o << ' ' << c;
        o << '\n';
    }
    if (t.format) {
        o << "format " << t.format->node << ' ' << t.format->first << '-' << t.format->end << '\n';
        for (const auto& f : t.format->forms)
            o << "form " << f.title << " | " << f.group << " | " << f.node << ' ' << f.first << '-' << f.end << '\n';
    }
    return o.str();
}

std::vector<FixturePara> chapters_before() {
    return {h("第一章 招标公告"), p("本项目采用公开招标方式，欢迎符合条件的供应商参加投标。"), p("一、项目名称：某区智慧路灯改造"),
            p("二、预算金额：人民币肆佰万元"), h("第二章 投标人须知"), p("1.投标人应具备独立法人资格。"),
            p("2.投标人有下列情形之一的，其投标无效："), p("（1）未按要求密封的；"), p("（2）未提交投标保证金的；"),
            h("第三章 采购需求"), p("1.路灯控制器：支持远程调光。"), p("2.质保期：三年。")};
}

std::vector<FixtureCase> cases() {
    std::vector<FixtureCase> out;
    // Forms numbered by a word and a counter: the chapter's blocks get those numbers and the tree is read again.
    auto counted = chapters_before();
    for (const auto& x : std::vector<FixturePara>{
             h("第四章 投标文件格式"), pb("文件一：投标函"), p("致：某区城市管理局"), p("我方愿按招标文件的要求承担本项目。"),
             pb("文件二：法定代表人授权书"), p("本授权书声明：我单位授权下述人员为我方代理人。"), pb("文件三：开标一览表"),
             p("投标总价（大写）：          "), pb("文件四：资格证明文件"), p("营业执照复印件。")})
        counted.push_back(x);
    out.push_back({"counted-forms", counted});
    // No numbered heading names the format: an unnumbered one does, and the tree is read again with it.
    auto titled = chapters_before();
    for (const auto& x : std::vector<FixturePara>{
             pb("附件（投标文件模板）"), p("一、投标函"), p("致：某区城市管理局"), p("我方承诺投标有效期为九十天。"), p("二、报价一览表"),
             p("投标总价：          元"), p("三、法定代表人身份证明"), p("姓名：        职务：        ")})
        titled.push_back(x);
    out.push_back({"titled-format", titled});
    // Forms as short lines of their own in a file without heading styles: the loose reading is tried.
    auto loose = chapters_before();
    for (const auto& x : std::vector<FixturePara>{
             p("第四章 响应文件格式"), pb("响应函"), p("致：某区城市管理局"), p("我方已详细阅读全部采购文件。"), pb("报价一览表"),
             p("总价：          元"), pb("法定代表人授权书"), p("兹授权          为我方代理人。"), pb("服务承诺书"),
             p("我方承诺按期完成全部服务。")})
        loose.push_back(x);
    out.push_back({"loose-forms", loose});
    // A format chapter whose numbered parts hold no form's name: the loose reading is tried and loses.
    auto volumes = chapters_before();
    for (const auto& x : std::vector<FixturePara>{
             h("第四章 投标文件格式"), p("一、资格部分"), p("投标人应按本章的要求编制资格部分的全部内容。"), p("二、商务部分"),
             p("投标人应按本章的要求编制商务部分的全部内容。"), p("三、技术部分"), p("技术部分按采购需求逐项编写。")})
        volumes.push_back(x);
    out.push_back({"volumes-only", volumes});
    return out;
}

}  // namespace structure_readings_test

namespace srt = structure_readings_test;

TEST(StructureReadings, TakenUpHalfwayReadAsFromTheStart) {
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    auto dir = vorla_test::make_temp_dir("vorla-structure-readings");
    auto all = srt::cases();
    std::size_t read = 0;
    std::string failed = vorla_test::read_fixture_tenders(all, dir, [&](std::size_t i, const std::string& kind,
                                                                         const extract::ExtractedDoc& doc) {
        auto once = st::read_structure(doc);
        EXPECT_EQ(srt::dump(once), srt::dump(st::detail::read_from_start(doc))) << all[i].name << " (" << kind << ")";
        // The shapes do ask for the second readings: each finds its format chapter.
        EXPECT_TRUE(once.format.has_value()) << all[i].name << " (" << kind << ")";
        ++read;
    });
    ASSERT_EQ(failed, "");
    EXPECT_EQ(read, all.size() * 2);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(StructureReadings, SharedTendersReadAsFromTheStart) {
    auto dir = vorla_test::shared_tenders_dir();
    if (dir.empty()) GTEST_SKIP() << "shared/fixtures/tenders is not there";
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    for (const auto& key : vorla_test::tender_keys()) {
        if (!key.readable) continue;
        auto doc = extract::extract_document(dir / key.file);
        ASSERT_TRUE(doc.ok()) << key.file << ": " << doc.error();
        EXPECT_EQ(srt::dump(st::read_structure(*doc)), srt::dump(st::detail::read_from_start(*doc))) << key.file;
    }
}

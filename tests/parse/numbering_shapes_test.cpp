// The numbering schemes buyers number their headings, forms and list items
// with beyond 一、 / 1. / （1）: the financial numerals (壹、), the heavenly stems
// (甲、), Roman numerals (Ⅱ. / (iv)), letters in brackets (（A）), the glyphs that
// carry their own mark (⒈ ⑴ ㈠ ❶), bullets, a number in lenticular brackets
// (【附件7】), a two-level attachment number (附件3.1) and a form's number written
// behind its name (磋商响应函（附件1）); and the English translation after a
// heading. Veto lists whose items are bullets are read as lists, head and every
// item, like a numbered run (LibreOffice .docx and PDF).
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
namespace sx = telka_desktop_lib::store::structure;
namespace util = telka_desktop_lib::util;

TEST(NumberingShapes, SchemesValuesAndTitles) {
    struct Row {
        const char* text;
        sx::Scheme scheme;
        std::vector<int> values;
        const char* title;  // what follows (or precedes) the number
    };
    const Row rows[] = {
        {"壹、投标函", sx::Scheme::Han, {1}, "投标函"},
        {"叁、法定代表人身份证明", sx::Scheme::Han, {3}, "法定代表人身份证明"},
        {"拾、设计方案", sx::Scheme::Han, {10}, "设计方案"},
        {"拾贰．资格审查资料", sx::Scheme::Han, {12}, "资格审查资料"},
        {"甲、响应函", sx::Scheme::Stem, {1}, "响应函"},
        {"丙．资格声明", sx::Scheme::Stem, {3}, "资格声明"},
        {"Ⅱ. 投标人资质等级不满足要求的；", sx::Scheme::Roman, {2}, "投标人资质等级不满足要求的；"},
        {"ⅳ、报价单", sx::Scheme::Roman, {4}, "报价单"},
        {"(iv) 投标有效期不足的；", sx::Scheme::Roman, {4}, "投标有效期不足的；"},
        {"II. 报价表", sx::Scheme::Roman, {2}, "报价表"},
        {"iii、未按规定签署的；", sx::Scheme::Roman, {3}, "未按规定签署的；"},
        {"I. 投标函", sx::Scheme::Roman, {1}, "投标函"},
        {"V. 授权书", sx::Scheme::Latin, {22}, "授权书"},
        {"（ii）未按要求签署的；", sx::Scheme::Roman, {2}, "未按要求签署的；"},
        {"（C）最后报价超过预算的；", sx::Scheme::Latin, {3}, "最后报价超过预算的；"},
        {"⒊ 报价函未盖章的。", sx::Scheme::Dotted, {3}, "报价函未盖章的。"},
        {"⑵未按规定提交保证金的；", sx::Scheme::ParenDigit, {2}, "未按规定提交保证金的；"},
        {"㈢授权委托书", sx::Scheme::ParenHan, {3}, "授权委托书"},
        {"❷ 分项报价表", sx::Scheme::Circled, {2}, "分项报价表"},
        {"◆ 下浮率低于15%的；", sx::Scheme::Bullet, {1}, "下浮率低于15%的；"},
        {"➢未加盖公章的；", sx::Scheme::Bullet, {1}, "未加盖公章的；"},
        {"【附件7】全过程咨询服务方案", sx::Scheme::Attachment, {7}, "全过程咨询服务方案"},
        {"〔附表2〕：费率报价表", sx::Scheme::Attachment, {2}, "费率报价表"},
        {"附件3.1 投标函", sx::Scheme::Attachment, {3, 1}, "投标函"},
        {"附表 2.4 报价表（二标段）", sx::Scheme::Attachment, {2, 4}, "报价表（二标段）"},
        {"磋商响应函（附件1）", sx::Scheme::Attachment, {1}, "磋商响应函"},
        {"报价一览表 (附表二)", sx::Scheme::Attachment, {2}, "报价一览表"},
        {"授权书（格式3）", sx::Scheme::Attachment, {3}, "授权书"},
        // No number: amounts, parties, notes in brackets, a sentence's note, a checkbox.
        {"壹佰贰拾万元整", sx::Scheme::None, {}, ""},
        {"甲方：某某公司", sx::Scheme::None, {}, ""},
        {"甲、乙双方应当按合同约定履行义务。", sx::Scheme::None, {}, ""},
        {"（PDF版）", sx::Scheme::None, {}, ""},
        {"详见投标人须知（附件2）", sx::Scheme::None, {}, ""},
        {"见投标函（附件1）", sx::Scheme::None, {}, ""},
        {"未提交授权委托书（附件3）", sx::Scheme::None, {}, ""},
        {"供应商须按附件格式填写，否则无效（附件1）", sx::Scheme::None, {}, ""},
        {"□ 中型企业  □ 小型企业", sx::Scheme::None, {}, ""},
        {"【项目名称】", sx::Scheme::None, {}, ""},
    };
    for (const auto& r : rows) {
        auto n = sx::read_numbering(r.text);
        EXPECT_EQ(n.scheme, r.scheme) << r.text << " read as " << sx::scheme_name(n.scheme);
        if (r.scheme == sx::Scheme::None) continue;
        EXPECT_EQ(n.values, r.values) << r.text;
        std::string_view t = r.text;
        const std::size_t from = std::min(n.title_at, t.size());
        std::string_view title = t.substr(from, n.title_end == std::string::npos ? std::string_view::npos : n.title_end - from);
        EXPECT_EQ(util::trim_ws_copy(title), r.title) << r.text;
    }
}

TEST(NumberingShapes, EnglishAfterATitle) {
    const std::pair<const char*, const char*> rows[] = {
        {"投标书 Bid Form", "投标书"},
        {"第五章 投标文件格式 Section V Bidding Forms", "第五章 投标文件格式"},
        {"开标一览表 Bid Summary Sheet", "开标一览表"},
        {"法定代表人授权书 / POWER OF ATTORNEY", "法定代表人授权书"},
        {"制造商授权书 Manufacturer's Authorization", "制造商授权书"},
        // Codes and notes stay.
        {"投标函 PDF", "投标函 PDF"},
        {"CA证书", "CA证书"},
        {"ISO9001认证证书", "ISO9001认证证书"},
        {"投标人须知 5", "投标人须知 5"},
        {"Bid Form", "Bid Form"},
    };
    for (const auto& [in, want] : rows) EXPECT_EQ(sx::strip_translation(in), want) << in;
    EXPECT_TRUE(sx::names_bid_format("第五章 投标文件格式 Section V Bidding Forms"));
    EXPECT_TRUE(sx::names_bid_format("响应文件格式 Forms of Response"));
}

namespace numbering_shapes_test {

vorla_test::FixturePara p(const std::string& t) { return {t, 0, false, {}}; }

}  // namespace numbering_shapes_test

// A veto list whose items are bullets keeps its head with every item, whatever the bullet; a bullet list
// without a word of invalidity in its head is no veto list; failing a review stage is the list's consequence.
TEST(NumberingShapes, BulletedVetoListsAsWordAndPdf) {
    using numbering_shapes_test::p;
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    struct Case {
        vorla_test::FixtureCase doc;
        std::string head;
        std::vector<std::string> items;
        std::vector<std::string> never;
    };
    const std::vector<Case> cases = {
        {{"diamonds",
          {p("三、评审"), p("评审小组对响应文件进行审查，有下列情形之一的，不予通过资格审查："),
           p("◆ 未提供有效营业执照副本的；"), p("◆ 拟派项目负责人无相应注册证书的；"), p("◆ 近三年有重大违法记录的。"),
           p("资格审查合格的响应人进入详细评审。")}},
         "不予通过资格审查",
         {"未提供有效营业执照副本", "无相应注册证书", "有重大违法记录"},
         {"进入详细评审"}},
        {{"dots",
          {p("投标文件有下列情况之一的，按无效投标处理："), p("● 投标报价高于最高限价的；"), p("● 未按要求提交投标保证金的；"),
           p("● 投标文件未加盖公章的；"), p("● 交货期超过60天的。"), p("上述以外的细微偏差不影响投标的有效性。")}},
         "按无效投标处理",
         {"投标报价高于最高限价", "未按要求提交投标保证金", "未加盖公章", "交货期超过60天"},
         {"细微偏差"}},
        {{"arrows",
          {p("出现以下任一情形的，其响应文件无效："), p("➢报价函未经法定代表人签字的；"), p("➢服务期限短于两年的；"),
           p("➢联合体未提交联合体协议的。"), p("■ 供应商应当自行承担参加本次采购的全部费用。"),
           p("■ 供应商应当遵守廉洁规定。")}},
         "其响应文件无效",
         {"报价函未经法定代表人签字", "服务期限短于两年", "联合体未提交联合体协议"},
         {"全部费用", "廉洁规定"}},
        // Roman numerals in Latin letters, "V." going on from "IV." though it reads as a letter alone.
        {{"latin-roman",
          {p("评审委员会发现投标人有下列情形之一的，其投标作否决处理："), p("I. 投标文件未按规定签字盖章的；"),
           p("II. 投标报价超过招标控制价的；"), p("III. 项目经理不具备相应执业资格的；"), p("IV. 工期超过招标文件要求的；"),
           p("V. 投标人存在串通投标行为的。"), p("评标委员会可以要求投标人对细微偏差作出澄清。")}},
         "其投标作否决处理",
         {"未按规定签字盖章", "超过招标控制价", "不具备相应执业资格", "工期超过招标文件要求", "存在串通投标行为"},
         {"细微偏差"}},
    };
    std::vector<vorla_test::FixtureCase> docs;
    for (const auto& c : cases) docs.push_back(c.doc);
    auto dir = vorla_test::make_temp_dir("vorla-numbering-shapes");
    auto squeeze = [](const std::string& s) { return util::remove_white_space(s); };
    EXPECT_EQ(vorla_test::read_fixture_tenders(
                  docs, dir,
                  [&](std::size_t i, const std::string& kind, const extract::ExtractedDoc& doc) {
                      const auto& c = cases[i];
                      const std::string where = c.doc.name + " (" + kind + ")";
                      auto clauses = rules::scan_invalid_clauses(doc);
                      std::vector<std::string> texts;
                      for (const auto& cl : clauses) texts.push_back(squeeze(cl.text));
                      for (const auto& item : c.items) {
                          bool kept = false;
                          for (const auto& cl : clauses)
                              kept = kept || (squeeze(cl.text).find(squeeze(item)) != std::string::npos &&
                                              squeeze(cl.head).find(squeeze(c.head)) != std::string::npos && cl.mark_kind == "veto");
                          EXPECT_TRUE(kept) << where << ": " << item << "\n" << ::testing::PrintToString(texts);
                      }
                      for (const auto& no : c.never)
                          for (const auto& t : texts) EXPECT_EQ(t.find(squeeze(no)), std::string::npos) << where << ": " << t;
                  }),
              "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

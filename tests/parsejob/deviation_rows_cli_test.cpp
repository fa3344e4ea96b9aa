// The business rows of the deviation table as a tender gives them, taken through vorla-cli on a fresh data
// folder up to the exported Word file. A tender written by LibreOffice: a short 商务要求 list with a ★ clause
// that holds a time limit and a table whose row states the warranty ("质保期 | 不少于3年"), a format chapter
// whose 商务部分 holds blank forms (投标函, 授权委托书) with numbered sentences of their own, and a bid letter
// as an annex after the contract.
//   - a form is no clause: none of its sentences becomes a row, in the list or in the 偏离说明表;
//   - the ★ clause stays ★ after the import and after `deviation_rebuild`;
//   - the table row's warranty is a service commitment: a body that promises 质保期2年 breaks it.
#include <gtest/gtest.h>

#include "support/cli_fixture.hpp"
#include "support/exported_text.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"

namespace deviation_rows_cli_test {

namespace fs = std::filesystem;
using nlohmann::json;

using P = vorla_test::FixturePara;

vorla_test::FixtureCase tender() {
    return {"deviation-rows",
            {P{"第一章 招标公告", 1},
             P{"一、项目名称：城区路灯维护服务"},
             P{"二、采购人：某某市城市管理局"},
             P{"第三章 采购需求", 1, true},
             P{"一、商务要求"},
             P{"1. 付款方式：合同签订后按季度支付服务费。"},
             P{"2. ★售后服务：接到报修后2小时内到达现场。"},
             P{"二、售后服务要求"},
             P{"", 0, false, {{"序号", "服务项目", "要求"}, {"1", "质保期", "不少于3年"}}},
             P{"第六章 投标文件格式", 1, true},
             P{"商务部分", 2},
             P{"格式一 投标函", 3},
             P{"致：某某市城市管理局"},
             P{"1. 我方已仔细研究了招标文件的全部内容，愿意以人民币______元的投标总报价提供服务。"},
             P{"2. 我方承诺在投标有效期内不修改、撤销投标文件。"},
             P{"3. 如我方中标，我方将按照招标文件的规定签订合同并提交履约保证金。"},
             P{"格式二 法定代表人授权委托书", 3},
             P{"本人______（姓名）系______（投标人名称）的法定代表人，现委托______为我方代理人。"},
             P{"1. 代理人根据授权，以我方名义签署、澄清、递交投标文件。"},
             P{"2. 委托期限：自本委托书签署之日起至投标有效期届满。"},
             P{"技术部分", 2},
             P{"格式三 技术方案", 3},
             P{"（投标人按采购需求自行编制）"},
             P{"第七章 合同条款", 1, true},
             P{"一、合同双方"},
             P{"甲方为采购人，乙方为中标人。"},
             // A bid letter headed outside the format part, its own numbered sentences after it.
             P{"附件一 投标函", 2, true},
             P{"1. 我方已仔细研究了招标文件的全部内容。"},
             P{"2. 我方承诺在投标有效期内不修改、撤销投标文件。"}},
            ""};
}

// Words of the forms' sentences: none may stand in a row.
const char* const kFormWords[] = {"我方已仔细研究", "不修改、撤销投标文件", "签订合同并提交履约保证金", "代理人根据授权",
                                  "委托期限", "法定代表人"};

class DeviationRowsCli : public vorla_test::CliFixture {};

TEST_F(DeviationRowsCli, FormsAreNoClausesTheStarStaysAndTheTablesWarrantyIsChecked) {
    auto dir = vorla_test::make_temp_dir("deviation-rows");
    auto files = vorla_test::make_fixture_tenders({tender()}, dir);
    if (files.empty() || files[0].docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";

    auto project = ok("tender_create_project", {{"input", vorla_test::project_input("路灯维护")}});
    ASSERT_TRUE(project.is_number());
    auto saved = ok("tender_save_file", {{"projectId", project}, {"fileKind", "tender"}, {"srcPath", files[0].docx.string()}});
    ASSERT_TRUE(saved.is_object());
    ok("tender_parse_file", {{"fileId", saved["file"]["id"]}, {"confirmScanned", true}, {"confirmCost", true},
                             {"onProgress", "__CHANNEL__:1"}});
    auto doc = ok("bid_get_or_create", {{"projectId", project}, {"docType", "business"}});
    ok("bid_save_content", {{"id", doc["id"]},
                            {"content", "<h2>商务响应</h2><p>我方承诺：质保期2年，接到报修后1小时内到达现场。</p>"}});

    auto check_rows = [&](const char* step) {
        SCOPED_TRACE(step);
        auto rows = ok("deviation_list", {{"projectId", project}, {"dtype", "business"}});
        ASSERT_TRUE(rows.is_array());
        bool star = false, warranty = false, payment = false;
        for (const auto& r : rows) {
            const std::string clause = r["tenderClause"];
            for (const char* w : kFormWords) EXPECT_EQ(clause.find(w), std::string::npos) << "a form's sentence: " << clause;
            if (clause.find("付款方式") != std::string::npos) payment = true;
            if (clause.find("2小时内到达现场") != std::string::npos) {
                star = true;
                EXPECT_EQ(r["isStar"], 1) << clause;
            }
            if (clause.find("质保期") != std::string::npos && clause.find("3年") != std::string::npos) {
                warranty = true;
                EXPECT_EQ(r["result"], "negative") << clause;
                EXPECT_NE(r["bidResponse"].get<std::string>().find("质保期2年"), std::string::npos) << r.dump();
            }
        }
        EXPECT_TRUE(payment) << rows.dump(1);
        EXPECT_TRUE(star) << rows.dump(1);
        EXPECT_TRUE(warranty) << rows.dump(1);
    };
    ok("deviation_import_from_parse", {{"projectId", project}, {"dtype", "business"}});
    check_rows("import");
    ok("deviation_rebuild", {{"projectId", project}, {"dtype", "business"}});
    check_rows("rebuild");

    // The exported bid: the 偏离说明表 carries the clause rows, none of the forms' sentences, the ★ kept.
    const fs::path docx = dir / "business.docx";
    ok("bid_export_word", {{"projectId", project}, {"docType", "business"}, {"savePath", docx.string()}, {"draft", true}});
    ASSERT_TRUE(fs::exists(docx));
    std::vector<std::string> cells;
    for (const auto& p : vorla_test::docx_paragraphs(docx))
        if (p.in_table) cells.push_back(p.text);
    ASSERT_FALSE(cells.empty());
    bool star_row = false, warranty_row = false;
    for (const auto& c : cells) {
        for (const char* w : kFormWords) EXPECT_EQ(c.find(w), std::string::npos) << "a form's sentence in the table: " << c;
        if (c.find("2小时内到达现场") != std::string::npos && c.find("★") != std::string::npos) star_row = true;
        if (c.find("质保期") != std::string::npos && c.find("3年") != std::string::npos) warranty_row = true;
    }
    EXPECT_TRUE(star_row);
    EXPECT_TRUE(warranty_row);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace deviation_rows_cli_test

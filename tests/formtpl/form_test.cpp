// Rendering a tender form's lines, and finding the form for a chapter title.
#include <gtest/gtest.h>

#include "store/formtpl/form.hpp"

namespace formtpl_form_test {

namespace formtpl = telka_desktop_lib::store::formtpl;
using telka_desktop_lib::store::company::CompanyProfile;

formtpl::FormContext ctx() {
    CompanyProfile co;
    co.name = "甲公司";
    co.legal_person = "张三";
    formtpl::FormContext c;
    c.project_name = "滨河路改造工程";
    c.project_code = "ZB-1";
    c.company = co;
    return c;
}

using telka_desktop_lib::store::deviation::Deviation;

Deviation dev(std::string clause, std::string response, std::string result, std::optional<int64_t> page = std::nullopt,
              bool star = false) {
    Deviation d;
    d.deviation_type = "business";
    d.tender_clause = std::move(clause);
    d.bid_response = std::move(response);
    d.result = std::move(result);
    d.material_page = page;
    d.is_star = star ? 1 : 0;
    return d;
}

const std::vector<Deviation> kBusiness = {
    dev("付款方式：按月结算", "同意", "none"),
    dev("交货期30天", "25天", "positive", 3, true),
    dev("质保期2年", "1年", "negative"),
};

const std::vector<std::string> kDeviationForm = {
    "| 序号 | 招标要求 | 投标响应 | 偏离 |", "| --- | :---: | --- | --- |", "| 1 | | | |", "| … | | | |",
    "投标人名称：  （盖章）"};

TEST(FormRender, DeviationFormGetsOneRowPerRecord) {
    std::string html = formtpl::render_form(ctx(), "商务偏离表", kDeviationForm, kBusiness);
    EXPECT_EQ(html,
              "<table><tr><th>序号</th><th>招标要求</th><th>投标响应</th><th>偏离</th></tr>"
              "<tr><td>1</td><td>付款方式：按月结算</td><td>同意</td><td>无偏离</td></tr>"
              "<tr><td>2</td><td>★ 交货期30天</td><td>25天</td><td>正偏离（P.3）</td></tr>"
              "<tr><td>3</td><td>质保期2年</td><td>1年</td><td>负偏离</td></tr></table>"
              "<p>投标人名称：甲公司（盖章）</p>");
    // Without records the template rows are written as they stand, stubs included.
    std::string plain = formtpl::render_form(ctx(), "商务偏离表", kDeviationForm, {});
    EXPECT_EQ(plain,
              "<table><tr><td>序号</td><td>招标要求</td><td>投标响应</td><td>偏离</td></tr>"
              "<tr><td>1</td><td></td><td></td><td></td></tr><tr><td>…</td><td></td><td></td><td></td></tr></table>"
              "<p>投标人名称：甲公司（盖章）</p>");
    // Records are only placed into a business or technical deviation form.
    EXPECT_EQ(formtpl::render_form(ctx(), "偏离表", kDeviationForm, kBusiness), plain);
}

TEST(FormRender, DeviationFormKeepsAnsweredTemplateRowsAndUnknownHeaders) {
    std::vector<std::string> lines = {"| 序号 | 招标要求 | 投标响应 | 偏离 | 备注 |", "| 1 | 工期 | 60天 | | |",
                                      "| 2 | 质量 | | | 合格 |", "| 三 | | | | |"};
    std::string html = formtpl::render_form(ctx(), "技术偏离表", lines, {dev("参数A", "满足", "none", 7)});
    EXPECT_EQ(html,
              "<table><tr><th>序号</th><th>招标要求</th><th>投标响应</th><th>偏离</th><th>备注</th></tr>"
              "<tr><td>1</td><td>工期</td><td>60天</td><td></td><td></td></tr>"
              "<tr><td>1</td><td>参数A</td><td>满足</td><td>无偏离</td><td>P.7</td></tr></table>");
    // A header that is no deviation header: every non-stub row and the standard five cells.
    std::vector<std::string> odd = {"| 序号 | 内容 |", "| 1 | 说明文字 |", "| 2 | |"};
    EXPECT_EQ(formtpl::render_form(ctx(), "商务偏离表", odd, {dev("条款", "应答", "pending")}),
              "<table><tr><th>序号</th><th>内容</th></tr><tr><td>1</td><td>说明文字</td></tr>"
              "<tr><td>1</td><td>条款</td><td>应答</td><td>待应答</td><td></td></tr></table>");
}

TEST(FormRender, NotesHeadingsInstructionsAndPasteAreas) {
    std::vector<std::string> lines = {
        "注：1. 本表由投标人填写",
        "投标人应当按照招标文件的要求如实填写本表中的每一项内容，不得遗漏。",
        "短说明",
        "投标人名称：    日期：",
        "2.1 技术参数",
        "2.2 技术参数（附图）",
        "2.1 技术参数：见附件",
        "【此处粘贴营业执照】",
        "| 营业执照粘贴处 |",
        "（说明：以下内容仅供参考，不必照抄到投标文件中去。）",
        "法定代表人签字",
        "致：<采购人> & 代理机构",
    };
    std::string html = formtpl::render_form(ctx(), "资格证明文件", lines, {});
    EXPECT_EQ(html,
              "<p>投标人名称：甲公司　　日期：__________</p>"
              "<h3 data-keep-no=\"1\">2.1 技术参数</h3>"
              "<h3 data-keep-no=\"1\">2.2 技术参数</h3>"
              "<p>2.1 技术参数：见附件</p>"
              "<table><tr><td>营业执照粘贴处<br><br><br><br><br><br><br><br></td></tr></table>"
              "<p>法定代表人签字</p>"
              "<p>致：&lt;采购人&gt; &amp; 代理机构</p>");
}

TEST(FormRender, FillableForms) {
    EXPECT_FALSE(formtpl::is_fillable_form({"投标人名称：", "其余为说明文字"}));
    EXPECT_TRUE(formtpl::is_fillable_form({"投标人名称：", "日期："}));
    EXPECT_TRUE(formtpl::is_fillable_form({"说明", "| 序号 | 内容 |"}));
    EXPECT_FALSE(formtpl::is_fillable_form({"| 序号 | 内容 |", "本表格式自定"}));
    EXPECT_FALSE(formtpl::is_fillable_form({"联系电话：010-1", "传真：010-2"}));
    // Blanks drawn as placeholders or hints in square brackets count like drawn lines.
    EXPECT_TRUE(formtpl::is_fillable_form({"致：×××（采购人名称）", "投标人名称（盖章）：×××"}));
    EXPECT_TRUE(formtpl::is_fillable_form({"本人【法定代表人姓名】系【投标人名称】的法定代表人"}));
    EXPECT_TRUE(formtpl::is_fillable_form({"我方已仔细研究…………（项目名称）招标文件", "投标人：…………（盖单位章）"}));
    EXPECT_FALSE(formtpl::is_fillable_form({"【附件】营业执照", "【此处粘贴营业执照】", "尺寸30cm×40cm"}));
    // A form drawn with its hints alone, or with empty brackets.
    EXPECT_TRUE(formtpl::is_fillable_form({"本人（姓名）系（投标人名称）的法定代表人。", "特此证明。"}));
    EXPECT_TRUE(formtpl::is_fillable_form({"兹授权（          ）为我方代理人，参加（          ）项目的投标。"}));
    EXPECT_FALSE(formtpl::is_fillable_form({"（盖章）", "本表一式两份（签字后生效）。"}));
}

TEST(FormLookup, ChapterTitlesFindTheirForms) {
    std::vector<formtpl::FormPart> parts = {
        {"投标函（格式）", {}, "商务部分"},     {"法定代表人授权委托书", {}, ""}, {"开标一览报价表", {}, ""},
        {"投 标 函", {"second"}, ""},          {"【资格】声明", {}, ""},
    };
    auto title_of = [&](std::string_view chapter) -> std::string {
        auto* f = formtpl::find_form(parts, chapter);
        return f ? f->title + (f->lines.empty() ? "" : "#2") : "-";
    };
    EXPECT_EQ(title_of("第三章 投标函"), "投标函（格式）");
    EXPECT_EQ(title_of("授权委托书"), "法定代表人授权委托书");
    EXPECT_EQ(title_of("法定代表人授权书"), "-");
    EXPECT_EQ(title_of("报价表"), "-");
    EXPECT_EQ(title_of("第2部分 资格声明"), "【资格】声明");
    EXPECT_EQ(title_of("第一章"), "-");
    EXPECT_EQ(formtpl::form_key("第六章 投标函 (格式)（格式）[附]"), "投标函附");
}

// A chapter title that keeps the tender's number (pasted from its contents, renamed, imported) still finds its
// form, and the one form it names, never a longer form that only contains the name.
TEST(FormLookup, NumberedChapterTitlesFindTheirOwnForm) {
    std::vector<formtpl::FormPart> parts = {
        {"投标函附录", {}, ""}, {"投标函", {}, ""},           {"法定代表人身份证明", {}, ""},
        {"授权委托书", {}, ""}, {"分项报价表", {}, ""},       {"报价表", {}, ""},
        {"开标一览表", {}, ""}, {"投标保证金退还申请", {}, ""},
    };
    const std::vector<formtpl::FormPart> no_plain = {{"投标函附录", {}, ""}, {"分项报价表", {}, ""}, {"法定代表人身份证明", {}, ""}};
    struct Case {
        std::string_view chapter, form;  // "-" for none
    };
    const Case cases[] = {
        // Chinese numerals, with and without a mark or blank
        {"一、投标函", "投标函"}, {"二. 授权委托书", "授权委托书"}, {"三．报价表", "报价表"}, {"四 开标一览表", "开标一览表"},
        // Arabic numbers
        {"3.开标一览表", "开标一览表"}, {"1、投标函", "投标函"}, {"2 授权委托书", "授权委托书"}, {"５．报价表", "报价表"},
        // brackets, full and half width
        {"（一）法定代表人身份证明", "法定代表人身份证明"}, {"(2)报价表", "报价表"}, {"（3） 投标函", "投标函"},
        // a word that numbers: 附件 / 格式 / 表 / 第N部分
        {"附件1 投标函", "投标函"}, {"附件一：报价表", "报价表"}, {"格式2：授权委托书", "授权委托书"},
        {"格式三 投标函", "投标函"}, {"表3 报价表", "报价表"}, {"第二部分 报价表", "报价表"}, {"第3部分：投标函", "投标函"},
        // a letter and a number
        {"A-1 投标函", "投标函"}, {"B-2：授权委托书", "授权委托书"}, {"C.3 报价表", "报价表"}, {"Ａ－１ 投标函", "投标函"},
        // the longer form keeps its own name; a name is not its neighbour's
        {"一、投标函附录", "投标函附录"}, {"附件2 分项报价表", "分项报价表"}, {"二、授权委托书", "授权委托书"},
        {"（四）投标保证金退还申请", "投标保证金退还申请"},
        // a number alone, or a number before a name no form has
        {"一、", "-"}, {"附件1", "-"}, {"三、商务条款", "-"}, {"A-1", "-"},
    };
    for (const auto& c : cases) {
        const auto* f = formtpl::find_form(parts, c.chapter);
        EXPECT_EQ(f ? f->title : "-", c.form) << c.chapter;
    }
    // Where only the longer forms are listed, the short name takes none of them.
    for (std::string_view chapter : {"一、投标函", "附件3 报价表", "A-2 报价表", "格式1：投标函"})
        EXPECT_EQ(formtpl::find_form(no_plain, chapter), nullptr) << chapter;
}

}  // namespace formtpl_form_test

namespace formtpl_form_test {

TEST(DeviationTablesFromRecords, RecordsAreReadThroughTheirDisplayTexts) {
    const std::string html = "<table><tr><th>序号</th><th>招标要求</th><th>投标响应</th><th>偏离</th><th>证明材料页</th></tr>"
                             "<tr><td>1</td><td>★交货期30天</td><td></td><td>待应答</td><td></td></tr>"
                             "<tr><td>2</td><td>付款方式：按月结算</td><td>同意</td><td></td><td></td></tr></table>";
    EXPECT_EQ(formtpl::fill_deviation_tables(html, kBusiness),
              "<table><tr><th>序号</th><th>招标要求</th><th>投标响应</th><th>偏离</th><th>证明材料页</th></tr>"
              "<tr><td>1</td><td>★交货期30天</td><td>25天</td><td>正偏离</td><td>P.3</td></tr>"
              "<tr><td>2</td><td>付款方式：按月结算</td><td>同意</td><td>无偏离</td><td></td></tr></table>");
    EXPECT_EQ(formtpl::fill_deviation_tables(html, std::vector<Deviation>{}), html);
}

}  // namespace formtpl_form_test

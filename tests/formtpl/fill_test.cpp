// Form lines, table rows and cells filled from the project and the company.
#include <gtest/gtest.h>

#include "store/formtpl/fill.hpp"
#include "store/formtpl/form.hpp"

namespace formtpl_fill_test {

namespace formtpl = telka_desktop_lib::store::formtpl;
using telka_desktop_lib::store::company::CompanyProfile;

const std::string kBlank10 = "__________";
const std::string kWide = "\u3000\u3000";
const std::string kMissing = "（请在企业信息库维护）";

formtpl::FormContext context_with_company() {
    CompanyProfile co;
    co.name = " 甲公司 ";
    co.legal_person = "张三";
    co.credit_code = "91110000MA01ABCD2X";
    co.address = "北京市海淀区中关村大街1号";
    formtpl::FormContext ctx;
    ctx.project_name = "滨河路改造工程";
    ctx.project_code = "ZB-2026-017";
    ctx.company = co;
    return ctx;
}

TEST(FormFill, ExampleLines) {
    auto ctx = context_with_company();
    struct Case {
        std::string line, want;
    } cases[] = {
        {"投标人名称：  （盖章）", "投标人名称：甲公司（盖章）"},
        {"法定代表人（签字）：  日期：  年  月  日", "法定代表人（签字）：" + kBlank10 + kWide + "日期：" + kWide + "年" + kWide + "月" + kWide + "日"},
        {"本人（姓名）系（投标人名称）的法定代表人", "本人张三系甲公司的法定代表人"},
        {"联系电话：  传真：", "联系电话：" + kBlank10 + kWide + "传真：" + kBlank10},
        // A note right after a colon is set apart first.
        {"投标人名称：（盖章）", "投标人名称：甲公司（盖章）"},
        // A bidder asked for with its seal is the company, and so is the bare label alone on its line (below).
        {"投标人：（盖章）", "投标人：甲公司（盖章）"},
        // Introducing colons get no blank.
        {"我方承诺如下：", "我方承诺如下："},
        {"详见附件：", "详见附件："},
        {"根据贵方《招标文件》：", "根据贵方《招标文件》："},
        // Letter-spaced label.
        {"地  址：", "地址：北京市海淀区中关村大街1号"},
        {"项目名称：\u3000项目编号：", "项目名称：滨河路改造工程" + kWide + "项目编号：ZB-2026-017"},
        {"统一社会信用代码：", "统一社会信用代码：91110000MA01ABCD2X"},
        {"投标人代表（签字）：", "投标人代表（签字）：" + kBlank10},
        {"法定代表人授权代表：", "法定代表人授权代表：" + kBlank10},
        {"被授权人（签字）：", "被授权人（签字）：" + kBlank10},
        // The bidder's word alone on its line is where it signs with its name.
        {"投标人：", "投标人：甲公司"},
        // Text between two pieces gets a short blank; a note after text too.
        {"委托期限  至今", "委托期限______至今"},
        {"金额  （大写）", "金额______（大写）"},
        {"没有空可填的一句话。", "没有空可填的一句话。"},
    };
    for (const auto& c : cases) EXPECT_EQ(formtpl::fill_line(ctx, c.line), c.want) << c.line;
}

TEST(FormFill, WithoutCompanyEveryCompanyValueIsThePlaceholder) {
    formtpl::FormContext ctx;
    ctx.project_name = "滨河路改造工程";
    EXPECT_EQ(formtpl::fill_line(ctx, "本人（姓名）系（投标人名称）的法定代表人"), "本人" + kMissing + "系" + kMissing + "的法定代表人");
    EXPECT_EQ(formtpl::fill_line(ctx, "统一社会信用代码：  地址："),
              "统一社会信用代码：" + kMissing + kWide + "地址：" + kMissing);
    EXPECT_EQ(formtpl::fill_line(ctx, "项目名称：  项目编号："), "项目名称：滨河路改造工程" + kWide + "项目编号：" + kBlank10);
    // A blank company field counts as missing too.
    auto with_blank = context_with_company();
    with_blank.company->legal_person = "  ";
    EXPECT_EQ(formtpl::field_value(with_blank, "法定代表人"), kMissing);
    // The person marker is only filled in a sentence about the legal representative.
    EXPECT_EQ(formtpl::fill_line(context_with_company(), "授权（姓名）为代理人"), "授权（姓名）为代理人");
}

TEST(FormFill, FieldValuesAndLabels) {
    auto ctx = context_with_company();
    EXPECT_EQ(formtpl::field_value(ctx, "投标人名称（签章）"), "甲公司");
    EXPECT_EQ(formtpl::field_value(ctx, "供应商 名 称"), "甲公司");
    EXPECT_EQ(formtpl::field_value(ctx, "单位全称"), "甲公司");
    EXPECT_EQ(formtpl::field_value(ctx, "授权单位"), "甲公司");
    EXPECT_EQ(formtpl::field_value(ctx, "法人代表"), "张三");
    EXPECT_EQ(formtpl::field_value(ctx, "采购编号"), "ZB-2026-017");
    EXPECT_FALSE(formtpl::field_value(ctx, "法定代表人（签字）"));
    EXPECT_FALSE(formtpl::field_value(ctx, "签字人名称"));
    EXPECT_FALSE(formtpl::field_value(ctx, "备注"));
    EXPECT_FALSE(formtpl::field_value(ctx, " \u3000"));
    EXPECT_EQ(formtpl::label_of("我方已阅读，投标人名称："), "投标人名称");
    EXPECT_EQ(formtpl::label_of("（投标人名称：:"), "投标人名称");
    EXPECT_EQ(formtpl::label_of("法定代表人（签字）："), "法定代表人（签字）");
    EXPECT_EQ(formtpl::label_of("盖章(单位名称："), "单位名称");
}

TEST(FormFill, TableRowsAndCells) {
    auto ctx = context_with_company();
    EXPECT_EQ(formtpl::fill_table_row(ctx, {"投标人名称", ""}), "<tr><td>投标人名称</td><td>甲公司</td></tr>");
    EXPECT_EQ(formtpl::fill_table_row(ctx, {"备注", ""}), "<tr><td>备注</td><td></td></tr>");
    EXPECT_EQ(formtpl::fill_table_row(ctx, {"地址：", "", "项目名称", ""}),
              "<tr><td>地址：</td><td>北京市海淀区中关村大街1号</td><td>项目名称</td><td>滨河路改造工程</td></tr>");
    // A label whose next cell is taken is filled as a line; text is escaped.
    EXPECT_EQ(formtpl::fill_table_row(ctx, {"联系人：", "李四 <a&b>"}),
              "<tr><td>联系人：" + kBlank10 + "</td><td>李四 &lt;a&amp;b&gt;</td></tr>");
    EXPECT_EQ(formtpl::form_cell_html("营业执照复印件粘贴处"),
              "<td>营业执照复印件粘贴处<br><br><br><br><br><br><br><br></td>");
    EXPECT_EQ(formtpl::form_cell_html("资质证书放置处"), "<td>资质证书放置处<br><br><br><br><br><br><br><br></td>");
    EXPECT_EQ(formtpl::form_cell_html(""), "<td></td>");
}

// The lot's blank of the standard templates beside the filled name: a name that names its lot holds
// it, else the lot is left for the bidder in brackets, never run into the name. A date line drawn
// from its first blank is spaced as every date is.
TEST(FormFill, LotBesideTheNameAndDateLinesDrawnFromTheirFirstBlank) {
    const std::string kSix = "______";
    struct Case {
        std::string name, line, want;
    } cases[] = {
        {"滨河路改造工程", "我方已仔细研究了______（项目名称）______标段勘察招标文件的全部内容",
         "我方已仔细研究了滨河路改造工程（" + kSix + "标段）勘察招标文件的全部内容"},
        {"滨河路改造工程施工第二标段", "递交、撤回______（项目名称）______标段投标文件",
         "递交、撤回滨河路改造工程施工第二标段投标文件"},
        {"城区供水管网改造KC1标段", "我方已仔细研究了____（项目名称）____标段施工招标文件",
         "我方已仔细研究了城区供水管网改造KC1标段施工招标文件"},
        {"中心医院检验试剂采购第3包", "我方参加______（项目名称）______包的投标", "我方参加中心医院检验试剂采购第3包的投标"},
        {"中心医院检验试剂采购A包", "我方参加______（项目名称）______包的投标", "我方参加中心医院检验试剂采购A包的投标"},
        // A name that only ends in a lot's word names no lot.
        {"市政务云运维服务外包", "我方参加______（项目名称）______包的投标",
         "我方参加市政务云运维服务外包（" + kSix + "包）的投标"},
        {"环城公路养护工程", "参加______（项目名称）______合同段的投标。", "参加环城公路养护工程（" + kSix + "合同段）的投标。"},
        // The lot's word closing the line.
        {"环城公路养护工程", "参加______（项目名称）______标段", "参加环城公路养护工程（" + kSix + "标段）"},
        {"环城公路养护工程", "参加______（项目名称）______批次的采购", "参加环城公路养护工程（" + kSix + "批次）的采购"},
        {"办公用品定点采购第二批次", "参加______（项目名称）______批次的采购", "参加办公用品定点采购第二批次的采购"},
        // The lot's blank named by a hint of its own.
        {"滨河路改造工程", "我方已仔细研究了______（项目名称）______（标段）招标文件",
         "我方已仔细研究了滨河路改造工程（标段：" + kSix + "）招标文件"},
        {"滨河路改造工程", "我方参加______（项目名称）______（包号）的投标", "我方参加滨河路改造工程（包号：" + kSix + "）的投标"},
        {"滨河路改造工程", "递交______（项目名称）______（标段名称）的投标文件",
         "递交滨河路改造工程（标段名称：" + kSix + "）的投标文件"},
        {"滨河路改造工程施工二标段", "递交______（项目名称）______（标段名称）的投标文件", "递交滨河路改造工程施工二标段的投标文件"},
        // A hint that names something else beside the name keeps its blank.
        {"滨河路改造工程", "我方参加______（项目名称）______（分包内容）的投标", "我方参加滨河路改造工程______（分包内容）的投标"},
        // Words that begin with 包 are no lot.
        {"环城公路养护工程", "______（项目名称）______包括以下内容", "环城公路养护工程包括以下内容"},
        // Dates.
        {"滨河路改造工程", "______年______月______日", kWide + "年" + kWide + "月" + kWide + "日"},
        {"滨河路改造工程", "___年___月___日", kWide + "年" + kWide + "月" + kWide + "日"},
        {"滨河路改造工程", "日期：______年______月______日", "日期：" + kWide + "年" + kWide + "月" + kWide + "日"},
        // A line drawn from its first blank that is no date keeps it.
        {"滨河路改造工程", "______（签字）", "______（签字）"},
    };
    for (const auto& c : cases) {
        auto ctx = context_with_company();
        ctx.project_name = c.name;
        EXPECT_EQ(formtpl::fill_line(ctx, c.line), c.want) << c.line;
    }
}

// The tender's one lot fills the lot's blank beside the name; a tender that names none, or more than
// one, leaves it.
TEST(FormFill, TheTendersOneLotFillsItsBlank) {
    auto ctx = context_with_company();
    struct Fill {
        std::string lot, line, want;
    } fills[] = {
        {"KC1", "我方已仔细研究了______（项目名称）______标段勘察招标文件", "我方已仔细研究了滨河路改造工程KC1标段勘察招标文件"},
        {"施工二标段", "递交______（项目名称）______标段投标文件", "递交滨河路改造工程施工二标段投标文件"},
        {"A包", "我方参加______（项目名称）______包的投标", "我方参加滨河路改造工程A包的投标"},
        {"KC1", "我方参加______（项目名称）______（标段）的投标", "我方参加滨河路改造工程（KC1）的投标"},
    };
    for (const auto& c : fills) {
        ctx.lot = c.lot;
        EXPECT_EQ(formtpl::fill_line(ctx, c.line), c.want) << c.line;
    }
    using Line = telka_desktop_lib::store::clauses::TenderLine;
    auto lines = [](std::vector<std::string> texts) {
        std::vector<Line> out;
        for (auto& t : texts) out.push_back(Line{.page = 1, .text = t});
        return out;
    };
    struct Stated {
        std::vector<std::string> lines;
        std::string want;
    } stated[] = {
        {{"城北污水厂扩建工程勘察", "标段：KC1", "1.2 本次招标共1个勘察标段（KC1）。", "______（项目名称）______标段"}, "KC1"},
        {{"| 1.1.4 | 标段名称：监理一标段 |", "标段名称：监理一标段", "本标段为监理一标段。"}, "监理一标段"},
        {{"包 号：A包", "投标人须知"}, "A包"},
        // None, or more than one.
        {{"标段：______", "我方参加______标段的投标"}, ""},
        {{"标段：一标段", "标段：二标段"}, ""},
        {{"标段：一标段、二标段"}, ""},
        {{"标段：KC1", "本项目共划分为2个标段，投标人可兼投。"}, ""},
        {{"标段名称：施工一标段", "二标段的投标人须另行递交投标文件。"}, ""},
        {{"标段：见投标人须知前附表"}, ""},
    };
    for (const auto& c : stated) EXPECT_EQ(formtpl::stated_lot(lines(c.lines)), c.want) << c.lines.front();
}

}  // namespace formtpl_fill_test

// The rule layer on lines as buyers write them in published tenders: amounts
// whose unit stands in the label, labels that end their line, fee rules and
// unit prices beside budgets and ceilings, dates wrapped after their year,
// names that end at the next field, veto headings broken by the PDF layout,
// veto wording and its denials, quotes as they stand on the page, and lines
// of a table of contents.
#include <gtest/gtest.h>

#include <map>

#include "store/rules/requirement_split.hpp"
#include "store/rules/rules.hpp"
#include "support/page_doc.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
namespace util = telka_desktop_lib::util;

namespace tender_rules_test {

extract::ExtractedDoc tr_doc(const std::vector<std::string>& pages, const std::string& kind = "pdf") {
    return vorla_test::page_doc(pages, kind);
}

std::string tr_fact(const rules::KeyFacts& kf, const std::string& key) {
    for (const auto& f : kf.facts)
        if (f.key == key) return f.value;
    return "<none>";
}

struct FactRow {
    const char* name;
    const char* page;
    const char* key;
    const char* expected;  // "<none>": no fact of that key
};

TEST(TenderRules, KeyFactsAsBuyersWriteThem) {
    const FactRow rows[] = {
        {"unit in the label, yuan", "一、项目基本情况\n预算金额（元）：1860000.00\n", "budgetYuan", "1860000"},
        {"unit in the label, ceiling", "最高限价（元）：1850000.00\n", "priceCapYuan", "1850000"},
        {"unit in the label, ten thousand", "采购预算（万元）：186\n", "budgetYuan", "1860000"},
        {"unit after the number still read", "预算金额：人民币 1,200 万元\n", "budgetYuan", "12000000"},
        {"no unit anywhere gives none", "预算金额：1200万\n", "budgetYuan", "<none>"},
        {"fee rule is no budget",
         "招标代理服务费：由中标人支付，以预算金额为计费基数，按差额定率累进法收取，不足2000元按2000元计取。\n",
         "budgetYuan", "<none>"},
        {"fee rule before the budget line",
         "以预算金额为计费基数，不足2000元按2000元计取。\n预算金额（元）：1860000.00\n", "budgetYuan", "1860000"},
        {"unit price is no ceiling", "单价控制价：8.60元/条\n", "priceCapYuan", "<none>"},
        {"unit price then the ceiling", "耗材单价控制价：8.60元/条。\n最高限价：人民币185万元\n", "priceCapYuan",
         "1850000"},
        {"deposit in words and figures", "投标保证金：人民币贰万元整（¥20000.00）\n", "depositYuan", "20000"},
        {"label ending its line takes no next line", "有下列情形之一的，招标人应当拒收：\n①未按要求加密的投标文件；\n",
         "purchaser", "<none>"},
        {"招标单位 is a purchaser label", "招标单位：某某市水务集团有限公司\n", "purchaser", "某某市水务集团有限公司"},
        {"采购单位 is a purchaser label", "采购单位：某某县教育局\n", "purchaser", "某某县教育局"},
        {"招标人（采购人） is a purchaser label", "招标人（采购人）：某某市第一人民医院\n地址：某某市健康路8号\n",
         "purchaser", "某某市第一人民医院"},
        {"名称 after the label", "采购人：名称：某某大学 地址：某路1号\n", "purchaser", "某某大学"},
        {"data-sheet row", "| 条款号 | 条款名称 | 编列内容 |\n| --- | --- | --- |\n| 1.1.2 | 招标人 | 名称：某某市水务集团有限公司 地址：某某路6号 |\n",
         "purchaser", "某某市水务集团有限公司"},
        {"data-sheet row for the agency is no purchaser", "| 1.1.3 | 招标代理机构 | 名称：某某招标咨询有限公司 |\n",
         "purchaser", "<none>"},
        {"date wrapped after its year",
         "递交投标文件截止时间（投标截止时间，下同）为2026年\n03月18日14时00分，逾期送达的投标文件将被拒收。\n",
         "bidDeadline", "2026-03-18T14:00:00"},
        {"date wrapped with layout blanks",
         "递交投标文件截止时间（投标截止时间，下同）为 2026 年\n03 月 18 日 14 时 00 分，逾期送达的将被拒收。\n",
         "bidDeadline", "2026-03-18T14:00:00"},
        {"label then date on the next line", "开标时间：\n2026年5月10日9:30\n", "openTime", "2026-05-10T09:30:00"},
        {"heading words do not reach into the sentence below",
         "二、提交投标文件截止时间、开标时间和地点\n投标文件递交截止时间（下同）为2026年\n03月18日14时00分。\n", "openTime",
         "<none>"},
        {"project name ends before the next label", "项目名称：某某学校食堂改造工程 投标人：某某建设有限公司\n",
         "projectName", "某某学校食堂改造工程"},
        {"project name ends before the seal note", "项目名称：某某学校食堂改造工程（加盖单位章）\n", "projectName",
         "某某学校食堂改造工程"},
        {"a blank to fill in is no name", "项目名称：____________________ 投标人：____________（加盖单位章）\n",
         "projectName", "<none>"},
        {"timetable row keeps its label",
         "| 获取招标文件时间 | 2026 年 02 月 25 日至 2026 年 03 月 03 日 |\n| --- | --- |\n"
         "| 投标保证金递交截止时间 | 2026 年 03 月 17 日 17 时 00 分 |\n| 投标截止时间 | 2026 年 03 月 18 日 14 时 00 分 |\n"
         "| 开标时间 | 2026 年 03 月 18 日 14 时 30 分 |\n",
         "bidDeadline", "2026-03-18T14:00:00"},
        {"timetable open time",
         "| 投标保证金递交截止时间 | 2026年03月17日17时00分 |\n| 投标截止时间 | 2026年03月18日14时00分 |\n"
         "| 开标时间 | 2026年03月18日14时30分 |\n",
         "openTime", "2026-03-18T14:30:00"},
        {"a bare label cell above its value", "投标截止时间\n2026年03月18日14时00分\n", "bidDeadline",
         "2026-03-18T14:00:00"},
        // A way of buying's word with a field's word.
        {"征集编号", "征集编号：CJ-KJ-2026-021\n", "projectCode", "CJ-KJ-2026-021"},
        {"遴选编号 in a cell", "| 遴选编号 | LX〔2026〕3号 |\n", "projectCode", "LX〔2026〕3号"},
        {"征集单位", "征集单位：某某市卫生健康委员会\n", "purchaser", "某某市卫生健康委员会"},
        {"遴选人 spaced", "遴  选  人：某某市机关事务管理局\n", "purchaser", "某某市机关事务管理局"},
        {"遴选申请人 is the supplier", "遴选申请人：某某物业服务有限公司\n", "purchaser", "<none>"},
        {"应征人 is the supplier", "应征人：某某物业服务有限公司\n", "purchaser", "<none>"},
        {"竞价人 is no purchaser", "竞价人：某某科技有限公司\n", "purchaser", "<none>"},
        {"征集人代表 is a person", "征集人代表：王某\n", "purchaser", "<none>"},
        {"征集保证金", "征集保证金：人民币壹万元整\n", "depositYuan", "10000"},
        // One label, two fields.
        {"name and code, code first", "| 项目编号及名称 | HB-ZC-2026-9 某某县第一中学教学设备采购 |\n", "projectName",
         "某某县第一中学教学设备采购"},
        {"name and code, code first: the code", "| 项目编号及名称 | HB-ZC-2026-9 某某县第一中学教学设备采购 |\n",
         "projectCode", "HB-ZC-2026-9"},
        {"name and code after a comma", "项目名称、编号：某某区智慧食堂改造项目，SH2026-118\n", "projectCode", "SH2026-118"},
        {"the code's own label in the value", "采购项目名称及编号：某某街道环卫保洁服务（采购编号：JD-2026-05）\n", "projectName",
         "某某街道环卫保洁服务"},
        {"a name's label going on to 编号 keeps no bracket as the name",
         "项目名称及编号：某某中学（2026）改造\n", "projectName", "<none>"},
        {"a code's words are no code", "项目名称及编号：某某街道环卫保洁服务，项目编号为JD-2026-05\n", "projectCode", "<none>"},
        {"a code's label beside 名称 takes no name", "项目名称及项目编号：某某系统（HIS）升级改造\n", "projectCode", "<none>"},
        // A code ends where its brackets stop pairing.
        {"a code inside the name's bracket", "项目名称：某某街道环卫保洁服务（项目编号：JD-2026-05）\n", "projectCode", "JD-2026-05"},
        {"a code before another number's note", "项目编号：JD-2026-05（采购计划号：2026-118）\n", "projectCode", "JD-2026-05"},
        {"a code's own brackets", "招标编号：JXZB（2026）018\n", "projectCode", "JXZB（2026）018"},
        // Currency marks, breakdowns.
        {"¥ without 元", "投标保证金：¥5,000，须从基本账户转出\n", "depositYuan", "5000"},
        {"人民币 then the figure", "预算金额：人民币 5,000.00\n", "budgetYuan", "5000"},
        {"¥ and 万", "最高限价：¥98.5万\n", "priceCapYuan", "985000"},
        {"a rate after ¥ is no amount", "最高限价：¥0.03/条\n", "priceCapYuan", "<none>"},
        {"a figure the layout split after ¥", "预算金额：¥4000 00\n", "budgetYuan", "<none>"},
        {"commas out of place are no thousands", "投标保证金：¥50,00\n", "depositYuan", "<none>"},
        {"a breakdown in brackets is not the ceiling",
         "招标控制价：人民币4386.27万元（其中设计费148.50万元）\n", "priceCapYuan", "43862700"},
        {"a breakdown alone is no ceiling", "最高投标限价：（其中设计费148.50万元）\n", "priceCapYuan", "<none>"},
        {"the amount in words after the figure", "最高投标限价：人民币1286000元（大写：壹佰贰拾捌万陆仟元整）\n", "priceCapYuan",
         "1286000"},
    };
    for (const auto& r : rows) {
        auto kf = rules::scan_key_facts(tr_doc({r.page}));
        EXPECT_EQ(tr_fact(kf, r.key), r.expected) << r.name;
    }
}

TEST(TenderRules, AmountBelongsToItsLabel) {
    const std::pair<const char*, bool> rows[] = {
        {"1860000.00", true},
        {"人民币 1,200 万元", true},
        {"人民币贰万元整（¥20000.00）", true},
        {"为计费基数，按差额定率累进法收取，不足2000元按2000元计取", false},
        {"8.60元/条", false},
        {"本项目不足2000元按2000元计取", false},
    };
    for (const auto& [text, sound] : rows) EXPECT_EQ(rules::amount_belongs_to_label(text), sound) << text;
}

// The veto items of a document, as "mark|text" for the rows below.
std::vector<rules::InvalidClause> tr_vetoes(const extract::ExtractedDoc& d) {
    std::vector<rules::InvalidClause> out;
    for (auto& c : rules::scan_invalid_clauses(d))
        if (c.mark_kind == "veto") out.push_back(std::move(c));
    return out;
}

// A page as the PDF reader gives it: lines broken at the right margin.
const char* kWrappedPage =
    "二、评审\n"
    "评标委员会将对投标文件进行初步评审与详细评审。出现下列情形之一的，评审委员\n"
    "会应否决其投标：\n"
    "（1）投标文件未经投标单位盖章和单位负责人签字；\n"
    "（2）投标联合体没有提交共同投标协议；\n"
    "（3）投标人不符合国家或者招标文件规定的资格条件；\n"
    "（4）同一投标人提交两个以上不同的投标文件或者投标报价，但招标文件要求提交备\n"
    "选投标的除外；\n"
    "（5）投标报价低于成本或者高于招标文件设定的最高投标限价；\n"
    "（6）投标文件没有对招标文件的实质性要求和条件作出响应；\n"
    "（7）投标人有串通投标、弄虚作假、行贿等违法行为；\n"
    "（8）投标文件载明的货物包装方式、检验标准和方法等不符合招标文件的要求；\n"
    "（9）投标文件附有招标人不能接受的条件；\n"
    "（10）投标有效期不足九十日历天；\n"
    "（11）未按规定提交投标保证金；\n"
    "（12）法律、法规和招标文件规定的其他情形。\n"
    "本项目采用综合评分法，技术部分满分五十分。\n";

TEST(TenderRules, WrappedVetoHeadingKeepsEveryItem) {
    struct Row {
        const char* name;
        std::string kind;
        std::string page;
    };
    std::string one_line = kWrappedPage;
    one_line.replace(one_line.find("评审委员\n会"), std::string("评审委员\n会").size(), "评审委员会");
    const Row rows[] = {{"pdf lines broken at the margin", "pdf", kWrappedPage}, {"word paragraphs", "docx", one_line}};
    for (const auto& r : rows) {
        auto v = rules::scan_invalid_clauses(tr_doc({r.page}, r.kind));
        ASSERT_EQ(v.size(), 12u) << r.name;  // the twelve conditions, each with its head (the head alone is none)
        for (std::size_t i = 0; i < v.size(); ++i) {
            // An item with a keyword of its own keeps it (6: 实质性要求).
            EXPECT_EQ(v[i].mark, i == 5 ? "实质性要求" : "否决其投标") << r.name << i;
            EXPECT_TRUE(v[i].text.starts_with("评标委员会将对投标文件进行初步评审与详细评审。出现下列情形之一的，评审委员会应否决其投标：（" +
                                              std::to_string(i + 1) + "）"))
                << r.name << v[i].text;
        }
        EXPECT_NE(v[3].text.find("备选投标的除外"), std::string::npos) << r.name;  // a wrapped item stays whole
    }
}

TEST(TenderRules, ShortHeadingLinesStillEndTheirSegment) {
    // Short lines of their own are headings, not wrapped text: each stays apart.
    auto v = tr_vetoes(tr_doc({"本节所列投标无效的情形\n第一条 本章适用于全部标段的投标人和联合体成员以及其他各方\n"}));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].text, "本节所列投标无效的情形");
}

TEST(TenderRules, VetoWordingAndItsDenials) {
    struct Row {
        const char* line;
        const char* mark;  // "" when the line is no veto clause
    };
    const Row rows[] = {
        {"投标人以他人名义投标或者以其他方式弄虚作假骗取中标的，其投标将被否决。", "投标将被否决"},
        {"投标人不满足本章规定的资格条件的，评标委员会应当否决其投标。", "否决其投标"},
        {"未按招标文件要求提交投标保证金的，作无效标处理。", "无效标"},
        {"投标文件未按规定密封和标记的，投标无效。", "投标无效"},
        {"投标文件未按规定密封和标记的，投 标 无 效。", "投标无效"},
        {"投标人的报价超过最高限价的，其投标将 被否决。", "投标将被否决"},
        {"投标报价大写金额与小写金额不一致的，以大写金额为准，但不做废标处理。", ""},
        {"投标文件个别页码缺失的，不作为废标处理，由投标人澄清。", ""},
        {"评标委员会成员打分超出评分标准规定范围的，该张打分表无效。", ""},
        {"业绩证明材料不全或者无法辨认的，该项评分无效。", ""},
    };
    for (const auto& r : rows) {
        auto v = tr_vetoes(tr_doc({std::string("第二章 投标人须知\n") + r.line + "\n"}, "docx"));
        if (*r.mark == 0) {
            EXPECT_TRUE(v.empty()) << r.line << " -> " << (v.empty() ? "" : v[0].mark);
        } else {
            ASSERT_EQ(v.size(), 1u) << r.line;
            EXPECT_EQ(v[0].mark, r.mark) << r.line;
        }
    }
}

TEST(TenderRules, ASheetInvalidityInAListIsSkippedAndTheListGoesOn) {
    auto v = tr_vetoes(tr_doc({"有下列情形之一的，投标无效：\n（1）投标文件未按规定加盖投标人公章的；\n"
                               "（2）评委打分超出评分范围的，该张打分表无效；\n（3）未按规定提交投标保证金的。\n"},
                              "docx"));
    std::vector<std::string> texts;
    for (const auto& c : v) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"有下列情形之一的，投标无效：（1）投标文件未按规定加盖投标人公章的；",
                                               "有下列情形之一的，投标无效：（3）未按规定提交投标保证金的。"}));
}

TEST(TenderRules, QuotesStandWordForWordOnTheirPage) {
    std::string long_cell;
    for (int i = 0; i < 12; ++i) long_cell += "投标人应按招标文件要求提供完整的资格证明材料和业绩证明材料。";
    long_cell += "未提供的，按无效投标处理。";
    const std::vector<std::string> pages = {
        kWrappedPage,
        "| 序号 | 审查因素 | 审查标准 |\n| --- | --- | --- |\n| 1 | 投标报价 | 投标报价超过最高限价的，按无效投标处理 |\n",
        "| 资格审查 | " + long_cell + " |\n",
        std::string(300, 'x') + "。逾期送达的投标文件，招标人不予受理。\n",
    };
    auto d = tr_doc(pages);
    auto clauses = rules::scan_invalid_clauses(d);
    ASSERT_GE(clauses.size(), 15u);
    for (const auto& c : clauses) {
        ASSERT_GE(c.page, 1u);
        const std::string& text = pages[c.page - 1];
        EXPECT_NE(text.find(c.quote), std::string::npos) << "page " << c.page << ": " << c.quote;
        EXPECT_LE(util::utf8_length(c.quote), 240u) << c.quote;
    }
}

TEST(TenderRules, ContentsLinesAreNoItems) {
    const std::pair<const char*, bool> rows[] = {
        {"第六章 投标文件格式\t39", true},
        {"第一章 招标公告.......................................................................................1", true},
        {"资格审查表……………………………………5", true},
        {"一、总则 ………… - 3 -", true},
        {"第3章 评标办法\t第12页", true},
        {"（10）投标有效期不足九十日历天；", false},
        {"投标有效期为90", false},
        {"2.整机保修期不少于五年", false},
        {"| 1 | 投标报价 | 30 |", false},
    };
    for (const auto& [line, toc] : rows) EXPECT_EQ(rules::is_contents_line(line), toc) << line;

    // The business terms under their heading skip the contents lines among them.
    std::vector<clauses::TenderLine> lines;
    uint32_t page = 1;
    for (const char* t : {"商务要求", "1.交货期\t5", "2.付款方式……………………6", "1.交货期：合同签订后30日内交货。",
                          "2.付款方式：验收合格后支付合同总价的95%。"})
        lines.push_back({page, t});
    auto items = reqsplit::requirement_items_of(lines, true);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "1.交货期：合同签订后30日内交货。");
    EXPECT_EQ(items[1].text, "2.付款方式：验收合格后支付合同总价的95%。");
}

}  // namespace tender_rules_test

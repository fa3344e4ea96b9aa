// Veto and invalid-bid lists that stand in tables the way real tenders set
// them, and sentences that name invalidity only to say how the review goes on.
// A data sheet's row whose content cell holds the head and items (1)…(n) that
// run on over a page break (running header, page number and the repeated
// column heads between), or the items in the rows under the head's row; a
// table whose rows are the cases, under a sentence that says they void the bid
// (序号 / 类别 / 情形 columns, a row marked as not applying, the table running
// over pages), in a Word table or as tab-separated lines. Each case is written
// by LibreOffice as .docx and as PDF and read by the product's readers.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
namespace util = telka_desktop_lib::util;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

namespace veto_tables_test {

std::string flat(const std::string& s) { return util::remove_white_space(s); }

FixturePara p(const std::string& t, int heading = 0) { return {t, heading, false, {}}; }
FixturePara table(std::vector<std::vector<std::string>> rows, int header_rows = 0) {
    FixturePara f{"", 0, false, std::move(rows)};
    f.header_rows = header_rows;
    return f;
}

// Data-sheet rows before the veto row, so that its cell starts low on the first page and runs onto the next.
std::vector<std::vector<std::string>> sheet_rows(std::size_t n) {
    std::vector<std::vector<std::string>> rows{{"条款号", "内 容"}};
    for (std::size_t i = 1; i <= n; ++i)
        rows.push_back({"1." + std::to_string(i), "本条款所列事项按投标人须知正文第" + std::to_string(i) +
                                                       "条的规定执行，投标人应仔细阅读并在编制投标文件时逐项落实，未尽事宜以正文为准。"});
    return rows;
}

struct Case {
    FixtureCase doc;
    std::string head;                // a phrase of the list's head, in every item
    std::vector<std::string> items;  // a phrase of each item that must be kept under the head
    std::vector<std::string> never;  // phrases no stored item may hold (page furniture, column heads, a category cell)
    bool docx_only = false;          // tab-separated lines: a text export's table, not laid out as one in a PDF
};

const std::vector<std::string> kTwelve = {
    "未按招标文件规定的格式编制投标文件的", "投标文件未按规定加盖投标人电子签章的", "投标报价超过本项目最高限价的",
    "未按要求足额提交投标保证金的",       "投标有效期不足九十日历天的",         "投标文件附有采购人不能接受的条件的",
    "提供虚假材料谋取中标的",             "同一投标人提交两个以上不同投标报价的", "投标人之间相互串通投标的",
    "投标文件含有选择性报价的",           "不满足招标文件技术和商务实质性要求的", "法律法规规定的其他无效投标情形"};

std::string numbered_cell(const std::string& head, const std::vector<std::string>& items, const char* sep) {
    std::string cell = head;
    for (std::size_t i = 0; i < items.size(); ++i)
        cell += sep + std::string("（") + std::to_string(i + 1) + "）" + items[i] + (i + 1 < items.size() ? "；" : "。");
    return cell;
}

std::vector<Case> cases() {
    const std::string sheet_head = "符合性审查中，投标文件出现下列情形之一的，按无效投标处理：";
    std::vector<Case> out;
    // The head and its items in one cell of the data sheet, one paragraph each, the cell broken by a page.
    {
        auto rows = sheet_rows(14);
        rows.push_back({"27.8", numbered_cell(sheet_head, kTwelve, "\n")});
        rows.push_back({"27.9", "评标方法：综合评分法，评标办法详见第三章。"});
        // The procurement called off: its grounds void no bid.
        rows.push_back({"27.10", "本次政府采购活动中，出现下列情况之一的，应予以废标：\n（1）符合专业条件的投标人或者对招标文件作实质响应的投标人不足三家的；"
                                 "\n（2）出现影响采购公正的违法、违规行为的；\n（3）因重大变故，采购任务取消的。"});
        out.push_back({{"sheet-cell-list", {p("第二章 投标人须知", 1), p("投标人须知前附表"), table(rows, 1), p("第三章 评标办法", 1)},
                        "某市第一中学智慧校园平台建设项目", true},
                       "按无效投标处理",
                       kTwelve,
                       {"某市第一中学智慧校园平台建设项目", "条款号", "内容", "不足三家", "采购任务取消"}});
    }
    // The same on two pages only: the running header is not known as one and stands between the cell's parts.
    {
        auto rows = sheet_rows(8);
        rows.push_back({"27.8", numbered_cell(sheet_head, kTwelve, "\n")});
        rows.push_back({"27.9", "评标方法：综合评分法，评标办法详见第三章。"});
        out.push_back({{"sheet-cell-two-pages", {p("第二章 投标人须知", 1), p("投标人须知前附表"), table(rows, 1)}, "某县图书馆数字资源采购项目", true},
                       "按无效投标处理",
                       kTwelve,
                       {"某县图书馆数字资源采购项目", "条款号", "内容"}});
    }
    // The head in a row of its own over the clause's row, whose cell holds the items and runs onto the next page.
    {
        auto rows = sheet_rows(15);
        rows.push_back({"", sheet_head});
        std::string items;
        for (std::size_t i = 0; i < kTwelve.size(); ++i)
            items += (i ? "\n" : "") + std::string("（") + std::to_string(i + 1) + "）" + kTwelve[i] + (i + 1 < kTwelve.size() ? "；" : "。");
        rows.push_back({"27.8", items});
        rows.push_back({"27.9", "评标方法：综合评分法，评标办法详见第三章。"});
        out.push_back({{"sheet-head-row", {p("第二章 投标人须知", 1), p("投标人须知前附表"), table(rows, 1), p("第三章 评标办法", 1)},
                        "某区人民政府办公室视频会议系统项目", true},
                       "按无效投标处理",
                       kTwelve,
                       {"某区人民政府办公室视频会议系统项目", "条款号", "27.8", "评标方法"}});
    }
    // The head in the clause's row, each item in a row of its own under it with the number column empty.
    {
        auto rows = sheet_rows(16);
        rows.push_back({"27.8", sheet_head});
        for (std::size_t i = 0; i < kTwelve.size(); ++i)
            rows.push_back({"", "（" + std::to_string(i + 1) + "）" + kTwelve[i] + (i + 1 < kTwelve.size() ? "；" : "。")});
        rows.push_back({"27.9", "评标方法：综合评分法，评标办法详见第三章。"});
        out.push_back({{"sheet-item-rows", {p("第二章 投标人须知", 1), p("投标人须知前附表"), table(rows, 1), p("第三章 评标办法", 1)},
                        "某县人民医院信息化运维服务项目", true},
                       "按无效投标处理",
                       kTwelve,
                       {"某县人民医院信息化运维服务项目", "条款号"}});
    }
    // A table whose rows are the cases under the sentence that voids them, with a number and a category column,
    // a row that does not apply, and the rows running onto the next page.
    {
        const std::vector<std::pair<std::string, std::string>> cases_rows = {
            {"资格", "投标人不具备本项目规定的特定资格条件的"},   {"资格", "未提供有效的营业执照副本扫描件的"},
            {"资格", "被列入失信被执行人名单的"},                   {"商务", "投标有效期短于招标文件规定期限的"},
            {"商务", "不适用"},                                     {"商务", "投标文件未按要求签字盖章的"},
            {"商务", "投标报价高于采购预算的"},                     {"技术", "技术参数负偏离超过三项的"},
            {"技术", "未按要求提供样品的"},                         {"技术", "/"},
            {"其他", "投标人存在串通投标情形的"},                   {"其他", "投标文件附有采购人不能接受的条件的"}};
        std::vector<std::vector<std::string>> rows{{"序号", "类别", "情形"}};
        for (std::size_t i = 0; i < cases_rows.size(); ++i)
            rows.push_back({std::to_string(i + 1), cases_rows[i].first, cases_rows[i].second});
        std::vector<FixturePara> paras{p("第三章 评标办法", 1), p("3.1 评标原则")};
        for (int i = 1; i <= 12; ++i)
            paras.push_back(p("3.1." + std::to_string(i) + " 评标委员会按照公平、公正、科学、择优的原则，依据招标文件规定的评标标准和方法，对投标文件进行系统的评审和比较。"));
        paras.push_back(p("3.2 有下列情形之一的，按无效投标处理（见下表）："));
        paras.push_back(table(rows, 1));
        paras.push_back(p("3.3 详细评审"));
        std::vector<std::string> kept;
        for (const auto& [category, text] : cases_rows)
            if (text != "不适用" && text != "/") kept.push_back(text);
        out.push_back({{"case-rows-table", paras, "某区教育局课桌椅采购项目", true},
                       "有下列情形之一的，按无效投标处理",
                       kept,
                       {"资格投标人不具备", "商务投标有效期", "技术未按要求提供样品", "不适用", "序号类别情形", "某区教育局课桌椅采购项目"}});
        // The same table as tab-separated lines, as a text export gives it.
        std::vector<FixturePara> lines{p("第三章 评标办法", 1), p("3.2 有下列情形之一的，按无效投标处理（见下表）："), p("序号\t类别\t情形")};
        for (std::size_t i = 0; i < cases_rows.size(); ++i)
            lines.push_back(p(std::to_string(i + 1) + "\t" + cases_rows[i].first + "\t" + cases_rows[i].second));
        lines.push_back(p("3.3 详细评审"));
        lines.push_back(p("评标委员会对通过符合性审查的投标文件进行详细评审。"));
        out.push_back({{"case-rows-tabbed", lines, "", false},
                       "有下列情形之一的，按无效投标处理",
                       kept,
                       {"资格投标人不具备", "商务投标有效期", "不适用", "序号类别情形"},
                       true});
    }
    // The head in the clause's row, the cases in the rows under it numbered 1, 2, 3… in the clause column.
    {
        auto rows = sheet_rows(16);
        rows.push_back({"27.8", sheet_head});
        for (std::size_t i = 0; i < kTwelve.size(); ++i) rows.push_back({std::to_string(i + 1), kTwelve[i] + "；"});
        rows.push_back({"27.9", "评标方法：综合评分法，评标办法详见第三章。"});
        out.push_back({{"sheet-numbered-rows", {p("第二章 投标人须知", 1), p("投标人须知前附表"), table(rows, 1), p("第三章 评标办法", 1)},
                        "某镇人民政府农村道路养护项目", true},
                       "按无效投标处理",
                       kTwelve,
                       {"某镇人民政府农村道路养护项目", "条款号", "评标方法"}});
    }
    // Long cases whose rows the page breaks: a case's words on the next page stay with it.
    {
        std::vector<std::vector<std::string>> rows{{"序号", "无效投标情形"}};
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < kTwelve.size(); ++i) {
            std::string text = kTwelve[i] + "，或者投标人在投标文件中作出的说明、承诺与招标文件第" + std::to_string(i + 3) +
                               "章规定的实质性要求和条件不一致，经评标委员会要求澄清后仍不能作出合理说明并提供相应证明材料的";
            kept.push_back(text);
            rows.push_back({std::to_string(i + 1), text + "；"});
        }
        std::vector<FixturePara> paras{p("第三章 评标办法", 1)};
        for (int i = 1; i <= 9; ++i)
            paras.push_back(p("3.1." + std::to_string(i) + " 评标委员会按照公平、公正、科学、择优的原则，依据招标文件规定的评标标准和方法，对投标文件进行系统的评审和比较。"));
        paras.push_back(p("3.2 投标文件有下列情形之一的，按无效投标处理（见下表）："));
        paras.push_back(table(rows, 1));
        paras.push_back(p("3.3 详细评审"));
        out.push_back({{"case-rows-long", paras, "", true}, "按无效投标处理", kept, {"序号无效投标情形"}});
    }
    // Columns 序号 / 审查项目 / 否决投标情形 where a row leaves its category empty: the condition cell is still the case.
    {
        std::vector<std::vector<std::string>> rows{{"序号", "审查项目", "否决投标情形"},
                                                   {"1", "投标函", "投标函未经法定代表人签字或加盖单位公章的"},
                                                   {"2", "", "投标函中的投标报价与开标一览表不一致且未作说明的"},
                                                   {"3", "报价", "投标报价低于成本或者高于最高投标限价的"},
                                                   {"4", "报价", "本项不适用"}};
        out.push_back({{"case-rows-named",
                        {p("第三章 评标办法", 1), p("2.2 投标文件有下列情形之一的，评标委员会应当否决其投标："), table(rows, 1), p("2.3 详细评审")},
                        "",
                        false},
                       "评标委员会应当否决其投标",
                       {"投标函未经法定代表人签字或加盖单位公章的", "投标函中的投标报价与开标一览表不一致且未作说明的",
                        "投标报价低于成本或者高于最高投标限价的"},
                       {"审查项目", "投标函投标函未经", "报价投标报价低于", "本项不适用"}});
    }
    // A column that says whether each row applies; a row whose cell lists cases of its own.
    {
        std::vector<std::vector<std::string>> rows{{"序号", "否决投标情形", "是否适用"},
                                                   {"1", "投标人未按规定提交投标保证金的", "是"},
                                                   {"2", "投标人未按要求提供样品的", "否"},
                                                   {"3", "投标文件有下列情况之一的：（1）未按规定签字盖章的；（2）未按规定格式填写的；（3）字迹潦草无法辨认的。", "是"},
                                                   {"4", "联合体投标未提交联合体协议书的", "×"},
                                                   {"5", "投标人存在围标串标行为的", "是"}};
        out.push_back({{"case-rows-applies",
                        {p("第三章 评标办法", 1), p("2.1 投标人有下列情形之一的，评标委员会应当否决其投标（见下表）："), table(rows, 1),
                         p("2.2 详细评审")},
                        "",
                        false},
                       "评标委员会应当否决其投标",
                       {"投标人未按规定提交投标保证金的", "未按规定签字盖章的", "未按规定格式填写的", "字迹潦草无法辨认的",
                        "投标人存在围标串标行为的"},
                       {"未按要求提供样品", "联合体协议书", "是否适用"}});
    }
    // A text export's table over a page break: the page number and the column heads stand between its lines.
    {
        std::vector<FixturePara> lines{p("第三章 评标办法", 1), p("3.2 有下列情形之一的，按无效投标处理（见下表）："), p("序号\t情形")};
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < kTwelve.size(); ++i) {
            if (i == 6) {
                lines.push_back(p("- 12 -"));
                lines.push_back(p("序号\t情形"));
            }
            lines.push_back(p(std::to_string(i + 1) + "\t" + kTwelve[i]));
            kept.push_back(kTwelve[i]);
        }
        lines.push_back(p("3.3 详细评审"));
        out.push_back({{"case-rows-text-pages", lines, "", false}, "有下列情形之一的，按无效投标处理", kept, {"序号情形", "-12-"}, true});
    }
    // Sentences that name an invalidity to say how the review goes on: after bids are rejected, before one is
    // found invalid, a ground that is not used. None is a case; the case beside them is.
    out.push_back({{"review-procedure",
                    {p("第三章 评标办法", 1),
                     p("4.1 评标委员会依法否决投标人的投标后，如有效投标人不足三家，但仍具有竞争性的，评标委员会可以继续进行评审。"),
                     p("4.2 采购人拟判定供应商响应无效的，应当书面告知该供应商并听取其陈述和申辩。"),
                     p("4.3 评审小组对拟认定为无效投标的，应当给予投标人澄清、说明的机会。"),
                     p("4.4 采购人不以产品的参考品牌作为认定投标无效的依据。"),
                     p("4.5 投标人未按规定提交投标保证金的，其投标无效。")},
                    "",
                    false},
                   "",
                   {"未按规定提交投标保证金"},
                   {"继续进行评审", "陈述和申辩", "澄清、说明的机会", "参考品牌"}});
    return out;
}

void check(const Case& c, const std::string& kind, const extract::ExtractedDoc& doc) {
    if (c.docx_only && kind != "docx") return;
    const std::string where = c.doc.name + " (" + kind + ")";
    auto clauses = rules::scan_invalid_clauses(doc);
    std::vector<std::string> texts;
    for (const auto& cl : clauses) texts.push_back(flat(cl.text));
    for (const auto& item : c.items) {
        bool kept = false;
        for (const auto& t : texts) kept = kept || (t.find(flat(item)) != std::string::npos && t.find(flat(c.head)) != std::string::npos);
        EXPECT_TRUE(kept) << where << ": " << item << "\n" << ::testing::PrintToString(texts);
    }
    for (const auto& no : c.never)
        for (const auto& t : texts) EXPECT_EQ(t.find(flat(no)), std::string::npos) << where << ": " << no << " in " << t;
    // Each case is an item of its own, never two in one.
    for (const auto& t : texts) {
        int held = 0;
        for (const auto& item : c.items) held += t.find(flat(item)) != std::string::npos;
        EXPECT_LE(held, 1) << where << ": " << t;
    }
    for (const auto& cl : clauses) {
        bool verbatim = false;
        for (const auto& pg : doc.pages) verbatim = verbatim || (pg.page == cl.page && pg.text.find(cl.quote) != std::string::npos);
        EXPECT_TRUE(verbatim && !cl.quote.empty()) << where << ": the quote is not on page " << cl.page << ": " << cl.quote;
    }
}

}  // namespace veto_tables_test

TEST(VetoTables, ListsInCellsRowsAndTabbedLinesAsWordAndPdf) {
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    auto dir = vorla_test::make_temp_dir("vorla-veto-tables");
    auto all = veto_tables_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    EXPECT_EQ(vorla_test::read_fixture_tenders(docs, dir,
                                               [&](std::size_t i, const std::string& kind, const extract::ExtractedDoc& doc) {
                                                   veto_tables_test::check(all[i], kind, doc);
                                               }),
              "");
    std::error_code ec;
    if (!std::getenv("KEEPDIR")) std::filesystem::remove_all(dir, ec); else std::cout << dir << "\n";
}

// Forms of a tender filled and exported through vorla-cli on a fresh data folder, the exported
// Word and PDF read back the way a buyer reads them (word/document.xml's paragraphs, pdftotext's
// lines). The tenders are python-docx documents in shapes buyers write: signature blocks whose
// lines are paragraphs or typed breaks in one paragraph, a price table whose cells hold two
// paragraphs, date lines drawn from their first blank,
// and the lot's blank of the standard templates ("____（项目名称）____标段") beside the filled name,
// with a name that holds its lot and one that does not. On every export: each line of the form is
// a line of its own, no underscores stand beside a filled value, and the lot is never read into
// the name.
#include <gtest/gtest.h>

#include <fstream>

#include "support/cli_fixture.hpp"
#include "support/exported_text.hpp"
#include "support/shell.hpp"
#include "support/tender_key.hpp"

namespace filled_form_export_cli_test {

namespace fs = std::filesystem;
using nlohmann::json;
using vorla_test::key_compact;

const char* const kCompany = "测试科技有限公司";
const char* const kLegal = "张三";
const char* const kAgent = "李四";
const char* const kAddress = "杭州市西湖区文三路100号";
const char* const kCredit = "91330100MA2XXXXX1X";

// One tender: its project, its forms (each a title and its paragraphs; a "\n" in a paragraph is a
// typed break), and what the exported files must show.
struct Form {
    std::string title;
    std::vector<std::string> paragraphs;
};
struct Tender {
    std::string file;
    std::string name, code, buyer;
    std::vector<Form> forms;
    std::vector<std::string> word_paragraphs;  // whole paragraphs of the Word file (spaces removed)
    std::vector<std::string> holds;            // text of either file (spaces removed)
    std::vector<std::string> never;            // text neither file holds (spaces removed)
    std::vector<std::string> notes = {};       // what the chapters' notes say is left
    std::vector<std::string> notice = {};      // more lines of the notice
};

std::string py_text(const std::string& s) { return "'" + json(s).dump().substr(1, json(s).dump().size() - 2) + "'"; }

// The python-docx script that writes every tender: a notice naming the project, then the format
// chapter with the forms as Word headings, then the contract chapter that follows it.
std::string make_script(const fs::path& dir, const std::vector<Tender>& tenders) {
    std::string s = "import docx\n";
    auto para = [&](const std::string& text, const std::string& style) {
        s += style.empty() ? "p = d.add_paragraph()\n" : "p = d.add_paragraph(style=" + py_text(style) + ")\n";
        std::size_t from = 0;
        for (;;) {
            const std::size_t nl = text.find('\n', from);
            s += "r = p.add_run(" + py_text(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from)) + ")\n";
            if (nl == std::string::npos) break;
            s += "r.add_break()\n";
            from = nl + 1;
        }
    };
    for (const auto& t : tenders) {
        s += "d = docx.Document()\n";
        para(t.name, "");
        para("招 标 文 件", "");
        para("第一章 招标公告", "Heading 1");
        para("1. 项目名称：" + t.name, "");
        para("2. 项目编号：" + t.code, "");
        para("3. 招标人：" + t.buyer, "");
        para("4. 投标文件递交的截止时间为2027年3月9日9时30分。", "");
        for (const auto& n : t.notice) para(n, "");
        para("第二章 投标文件格式", "Heading 1");
        para("投标人应按下列格式编写投标文件，格式中的空格由投标人填写。", "");
        for (const auto& f : t.forms) {
            para(f.title, "Heading 2");
            bool in_table = false;
            for (const auto& p : f.paragraphs) {
                if (!p.starts_with("|")) {
                    in_table = false;
                    para(p, "");
                    continue;
                }
                // A table's row: cells between bars, a "\n" in a cell a paragraph of its own there.
                std::vector<std::string> cells;
                for (std::size_t at = 1; at < p.size();) {
                    const std::size_t bar = p.find('|', at);
                    cells.push_back(p.substr(at, bar - at));
                    at = bar + 1;
                }
                if (!in_table) s += "t = d.add_table(rows=0, cols=" + std::to_string(cells.size()) + ")\nt.style = 'Table Grid'\n";
                in_table = true;
                s += "cs = t.add_row().cells\n";
                for (std::size_t k = 0; k < cells.size(); ++k) {
                    std::size_t from = 0;
                    for (bool first = true;; first = false) {
                        const std::size_t nl = cells[k].find('\n', from);
                        const std::string piece = cells[k].substr(from, nl == std::string::npos ? std::string::npos : nl - from);
                        s += first ? "cs[" + std::to_string(k) + "].paragraphs[0].add_run(" + py_text(piece) + ")\n"
                                   : "cs[" + std::to_string(k) + "].add_paragraph(" + py_text(piece) + ")\n";
                        if (nl == std::string::npos) break;
                        from = nl + 1;
                    }
                }
            }
        }
        para("第三章 合同条款", "Heading 1");
        para("第一条 合同双方按本合同约定履行各自的义务。", "");
        s += "d.save(" + py_text((dir / t.file).string()) + ")\n";
    }
    return s;
}

const std::string U = "__________";

std::vector<Tender> tenders() {
    return {
        // A signature block of paragraphs, its date line drawn from its first blank; the letter's lot
        // blank beside a name that holds no lot.
        {"letter-lines.docx", "东湖片区雨污分流改造工程设计", "DHYW-2027-015", "武汉东湖城建投资有限公司",
         {{"一、投标函",
           {"致：" + U + "（招标人名称）",
            "我方已仔细研究了" + U + "（项目名称）" + U + "标段设计招标文件的全部内容，愿意按招标文件的要求承担本项目的设计工作。",
            "投标人：" + U + "（盖单位章）", "法定代表人或其委托代理人：" + U + "（签字）", "地址：" + U,
            "______年______月______日"}},
          {"二、法定代表人身份证明",
           {"投标人名称：" + U, "姓名：" + U + "  性别：______  年龄：______  职务：______",
            "系" + U + "（投标人名称）的法定代表人。", "特此证明。", "____年____月____日"}},
          {"三、投标承诺书",
           {"我方自愿参加" + U + "（项目名称）" + U + "（包号）的投标，并承诺遵守招标文件的各项规定。",
            "投标人：" + U + "（盖单位章）", "____年____月____日"}}},
         {"地址：" + std::string(kAddress), "年月日"},
         {"东湖片区雨污分流改造工程设计（______标段）设计招标文件", "投标人名称：" + std::string(kCompany),
          "参加东湖片区雨污分流改造工程设计（包号：______）的投标"},
         {"设计______标段", "设计标段"},
         {"留空待填：标段"}},
        // Typed breaks inside one paragraph, as a signature block is often set; the name holds its lot.
        {"letter-breaks.docx", "滨江大道快速化改造工程施工第二标段", "BJKS-SG-02", "滨江城市建设发展有限公司",
         {{"一、投标函",
           {"致：" + U,
            "我方已仔细研究了" + U + "（项目名称）" + U + "标段施工招标文件的全部内容，愿意按合同条款承担本工程的施工。",
            "投标人：" + U + "（盖单位章）\n统一社会信用代码：" + U + "\n地址：" + U + "\n" + "_____年_____月_____日"}},
          {"二、授权委托书",
           {"本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人，以我方名义签署、澄清、"
            "递交" + U + "（项目名称）" + U + "标段投标文件。",
            "投标人：" + U + "（盖单位章）\n法定代表人：" + U + "（签字）\n委托代理人：" + U + "（签字）\n____年____月____日"}}},
         {"地址：" + std::string(kAddress), "统一社会信用代码：" + std::string(kCredit)},
         {"滨江大道快速化改造工程施工第二标段施工招标文件", "递交滨江大道快速化改造工程施工第二标段投标文件"},
         {"第二标段______标段", "第二标段标段"}},
        // A goods letter with its lot as 包, a date line in its own paragraph after the bidder's
        // address, and a lot already named in the name's words ("第3包").
        {"goods-lot.docx", "市第一人民医院医用耗材集中采购第3包", "SYY-HC-2027-03", "市第一人民医院",
         {{"一、投标函",
           {"致：" + U, "我方参加" + U + "（项目名称）" + U + "包的投标，并承诺如下：", "1. 遵守招标文件的各项规定。",
            "供应商名称：" + U + "（公章）", "供应商地址：" + U, "___年___月___日"}},
          {"二、开标一览表",
           {"|项目名称|包号|投标报价（元）|交货期|",
            "|||||",
            "|投标人名称：\n（盖章）||授权代表：\n（签字）||",
            "投标人：" + U + "（盖章）", "___年___月___日"}}},
         {"供应商地址：" + std::string(kAddress), "投标人名称：（盖章）", kCompany},
         {"我方参加市第一人民医院医用耗材集中采购第3包的投标"},
         {"第3包______包", "第3包包"}},
        // A tender that names its one lot on its cover ("标段：JL-01"): the lot's blank takes it.
        {"one-lot.docx", "临港物流园区道路工程施工监理", "LGWL-JL-2027-01", "临港物流园区开发有限公司",
         {{"一、投标函",
           {"致：" + U + "（招标人名称）",
            "我方已仔细研究了" + U + "（项目名称）" + U + "标段监理招标文件的全部内容，愿意承担本工程的施工监理。",
            "投标人：" + U + "（盖单位章）", "地址：" + U, "______年______月______日"}}},
         {"地址：" + std::string(kAddress)},
         {"临港物流园区道路工程施工监理JL-01标段监理招标文件"},
         {"监理______标段", "监理（______标段）"},
         {},
         {"标段：JL-01", "5. 本次招标共1个监理标段，监理服务期为施工工期加缺陷责任期。"}},
    };
}

class FilledFormExportCli : public vorla_test::CliFixture {
protected:
    void SetUp() override {
        if (vorla_test::run_capture("/usr/bin/python3 -c 'import docx' 2>&1").first != 0) GTEST_SKIP() << "python-docx is not installed";
        if (vorla_test::run_capture("command -v pdftotext unzip >/dev/null 2>&1").first != 0)
            GTEST_SKIP() << "pdftotext or unzip is not installed";
        CliFixture::SetUp();
    }
};

TEST_F(FilledFormExportCli, EachLineStaysItsOwnAndNoUnderscoresStandBesideAValue) {
    const fs::path dir = env_.root() / "tenders";
    fs::create_directories(dir);
    const auto all = tenders();
    std::ofstream(dir / "make.py") << make_script(dir, all);
    auto [rc, out] = vorla_test::run_capture("/usr/bin/python3 " + vorla_test::shell_quote((dir / "make.py").string()) + " 2>&1");
    ASSERT_EQ(rc, 0) << out;

    json company{{"name", kCompany}, {"creditCode", kCredit}, {"legalPerson", kLegal}, {"regCapital", ""},
                 {"address", kAddress}, {"businessScope", ""}, {"licenseImage", ""}};
    auto co = ok("company_create", {{"input", company}});
    ok("company_set_default", {{"id", co}});
    auto agent = ok("staff_create", {{"companyId", co},
                                     {"input", {{"name", kAgent}, {"title", "销售经理"}, {"idCard", "330106199001011234"},
                                                {"socialSecurity", ""}, {"certInfo", ""}, {"contractInfo", ""}}}});
    for (const auto& t : all) {
        SCOPED_TRACE(t.file);
        auto project = ok("tender_create_project", {{"input", vorla_test::project_input("待定")}});
        ok("tender_set_company", {{"id", project}, {"companyId", co}});
        ok("bid_team_save", {{"projectId", project}, {"slots", json::array({{{"role", "授权代表"}, {"staffId", agent}}})}});
        auto saved = ok("tender_save_file", {{"projectId", project}, {"fileKind", "tender"}, {"srcPath", (dir / t.file).string()}});
        auto file_id = saved["file"]["id"];
        ok("tender_parse_file", {{"fileId", file_id}, {"confirmScanned", true}, {"confirmCost", true},
                                 {"onProgress", "__CHANNEL__:1"}});
        ok("tender_apply_facts", {{"fileId", file_id}, {"fields", {"code", "name"}}});
        auto doc = ok("bid_get_or_create", {{"projectId", project}, {"docType", "business"}});
        json outline = json::array();
        // The chapters as the outline names them: the form's title without the tender's numbering.
        for (const auto& f : t.forms) outline.push_back({{"title", f.title.substr(f.title.find("、") + std::string_view("、").size())}});
        ok("bid_save_outline", {{"id", doc["id"]}, {"outlineJson", outline.dump()}});
        std::string notes;  // the chapters' notes
        for (std::size_t i = 0; i < t.forms.size(); ++i) {
            auto r = ok("bid_gen_section", {{"projectId", project}, {"docType", "business"}, {"sectionIndex", i},
                                            {"onProgress", "__CHANNEL__:1"}});
            EXPECT_EQ(r["llmCalls"], 0) << t.forms[i].title << " was not written from the tender's form";
            notes += r["warnings"].dump();
        }
        const fs::path docx = env_.root() / (t.file + ".export.docx"), pdf = env_.root() / (t.file + ".export.pdf");
        ok("bid_export_word", {{"projectId", project}, {"docType", "business"}, {"savePath", docx.string()}, {"draft", true}});
        ok("bid_export_pdf", {{"projectId", project}, {"docType", "business"}, {"savePath", pdf.string()}, {"draft", true}});

        std::vector<std::string> word, word_compact;
        for (const auto& p : vorla_test::docx_paragraphs(docx)) word.push_back(p.text), word_compact.push_back(key_compact(p.text));
        const auto pdf_text = vorla_test::pdf_lines(pdf);
        ASSERT_FALSE(word.empty());
        ASSERT_FALSE(pdf_text.empty());
        std::string all_word, all_pdf;
        for (const auto& w : word_compact) all_word += w + "\n";
        for (const auto& l : pdf_text) all_pdf += key_compact(l);
        const std::vector<std::string> values = {kCompany, kLegal, kAgent, kAddress, kCredit, t.name, t.code};
        for (const auto& [what, lines, paragraphs] :
             {std::tuple{"Word", word, true}, std::tuple{"PDF", pdf_text, false}}) {
            auto f = vorla_test::inspect_export(lines, values, kLegal, paragraphs);
            for (const auto& u : f.underscores) ADD_FAILURE() << what << ": underscores beside a value: " << u;
            for (const auto& a : f.agent) ADD_FAILURE() << what << ": the legal representative as agent: " << a;
            for (const auto& m : f.marks) ADD_FAILURE() << what << ": a heading mark: " << m;
        }
        for (const auto& p : t.word_paragraphs)
            EXPECT_NE(std::find(word_compact.begin(), word_compact.end(), key_compact(p)), word_compact.end())
                << "no paragraph of its own in Word: " << p << "\n" << all_word;
        for (const auto& h : t.holds) {
            EXPECT_NE(all_word.find(key_compact(h)), std::string::npos) << "Word lacks " << h << "\n" << all_word;
            EXPECT_NE(all_pdf.find(key_compact(h)), std::string::npos) << "PDF lacks " << h << "\n" << all_pdf;
        }
        for (const auto& n : t.notes) EXPECT_NE(notes.find(n), std::string::npos) << n << "\n" << notes;
        for (const auto& n : t.never) {
            EXPECT_EQ(all_word.find(key_compact(n)), std::string::npos) << "Word holds " << n;
            EXPECT_EQ(all_pdf.find(key_compact(n)), std::string::npos) << "PDF holds " << n;
        }
    }
}

}  // namespace filled_form_export_cli_test

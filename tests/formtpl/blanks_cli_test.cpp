// Forms written into a bid through vorla-cli on a fresh data folder: a company
// with its legal representative, a project team with (or without) an
// authorised agent, a tender parsed against a model that finds nothing (the
// rule layer reads its facts), its facts applied to the project, the form
// chapters generated without a model call and the bid exported as PDF. The
// tenders: forms LibreOffice wrote in the shapes buyers draw them, and the
// published tenders of the shared fixtures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/cli_fixture.hpp"
#include "support/tender_key.hpp"
#include "support/word_maker.hpp"

namespace formtpl_blanks_cli_test {

namespace fs = std::filesystem;
using nlohmann::json;

// How the bidder's people are on record.
enum class Agent { Team, StaffPost, None };

struct Written {
    std::vector<std::string> html;      // each chapter's section HTML, in outline order
    std::vector<std::string> warnings;  // each chapter's note
    std::string pdf;                    // the exported PDF's text, blanks removed
};

std::string squeeze(const std::string& s) { return vorla_test::key_compact(s); }

class FormBlanksCli : public vorla_test::CliFixture {
protected:
    // The whole road from a tender file to the exported bid's chapters.
    Written write(const fs::path& tender, const std::vector<std::string>& chapters, Agent agent, bool pdf) {
        Written out;
        json company{{"name", "测试科技有限公司"}, {"creditCode", "91330100MA2XXXXX1X"}, {"legalPerson", "张三"},
                     {"regCapital", ""}, {"address", "杭州市西湖区文三路100号"}, {"businessScope", ""}, {"licenseImage", ""}};
        auto co = ok("company_create", {{"input", company}});
        ok("company_set_default", {{"id", co}});
        auto staff = [&](const std::string& name, const std::string& title) {
            return ok("staff_create", {{"companyId", co},
                                       {"input", {{"name", name}, {"title", title}, {"idCard", "330106199001011234"},
                                                  {"socialSecurity", ""}, {"certInfo", ""}, {"contractInfo", ""}}}});
        };
        auto manager = staff("王五", "项目经理");
        auto li = staff("李四", agent == Agent::StaffPost ? "被授权人" : "销售经理");
        auto p = ok("tender_create_project", {{"input", vorla_test::project_input("待定项目")}});
        ok("tender_set_company", {{"id", p}, {"companyId", co}});
        json slots = json::array({{{"role", "项目负责人"}, {"staffId", manager}}});
        if (agent == Agent::Team) slots.push_back({{"role", "授权代表"}, {"staffId", li}});
        if (agent != Agent::StaffPost) ok("bid_team_save", {{"projectId", p}, {"slots", slots}});
        auto saved = ok("tender_save_file", {{"projectId", p}, {"fileKind", "tender"}, {"srcPath", tender.string()}});
        auto file = saved["file"]["id"];
        ok("tender_parse_file", {{"fileId", file}, {"confirmScanned", true}, {"confirmCost", true},
                                 {"onProgress", "__CHANNEL__:1"}});
        ok("tender_apply_facts", {{"fileId", file}, {"fields", {"code", "name"}}});
        auto doc = ok("bid_get_or_create", {{"projectId", p}, {"docType", "business"}});
        json outline = json::array();
        for (const auto& c : chapters) outline.push_back({{"title", c}});
        ok("bid_save_outline", {{"id", doc["id"]}, {"outlineJson", outline.dump()}});
        const std::size_t asked = srv_.requests("chat/completions").size();
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            auto r = ok("bid_gen_section", {{"projectId", p}, {"docType", "business"}, {"sectionIndex", i},
                                            {"onProgress", "__CHANNEL__:1"}});
            EXPECT_EQ(r["llmCalls"], 0) << chapters[i] << " was not written from the tender's form";
            out.html.push_back(r["sectionHtml"].is_string() ? r["sectionHtml"].get<std::string>() : "");
            out.warnings.push_back(r["warnings"].size() == 1 ? r["warnings"][0].get<std::string>() : "");
        }
        EXPECT_EQ(srv_.requests("chat/completions").size(), asked) << "a form chapter asked the model";
        if (pdf) {
            const fs::path path = env_.root() / "bid.pdf";
            ok("bid_export_pdf", {{"projectId", p}, {"docType", "business"}, {"savePath", path.string()}, {"draft", true}});
            const fs::path txt = env_.root() / "bid.txt";
            EXPECT_EQ(std::system(("pdftotext -enc UTF-8 '" + path.string() + "' '" + txt.string() + "'").c_str()), 0);
            std::ifstream in(txt);
            std::stringstream s;
            s << in.rdbuf();
            out.pdf = squeeze(s.str());
        }
        return out;
    }
};

// What a filled form must hold, what it must not, and its note's words.
struct Expect {
    std::vector<std::string> holds;
    std::vector<std::string> never;
    std::vector<std::string> note;
};

// An expected piece of HTML as the PDF shows it: tags dropped.
std::string text_of(const std::string& html) {
    std::string out;
    bool tag = false;
    for (char c : html) {
        if (c == '<') tag = true;
        else if (c == '>') tag = false;
        else if (!tag) out += c;
    }
    return out;
}

void check(const Written& w, const std::vector<Expect>& expect) {
    ASSERT_EQ(w.html.size(), expect.size());
    for (std::size_t i = 0; i < expect.size(); ++i) {
        SCOPED_TRACE("chapter " + std::to_string(i + 1));
        for (const auto& h : expect[i].holds) {
            EXPECT_NE(w.html[i].find(h), std::string::npos) << h << "\n" << w.html[i];
            if (!w.pdf.empty()) {
                EXPECT_NE(w.pdf.find(squeeze(text_of(h))), std::string::npos) << "not in the PDF: " << h;
            }
        }
        for (const auto& n : expect[i].never) EXPECT_EQ(w.html[i].find(n), std::string::npos) << n << "\n" << w.html[i];
        for (const auto& n : expect[i].note) EXPECT_NE(w.warnings[i].find(n), std::string::npos) << n << "\n" << w.warnings[i];
        EXPECT_EQ(w.warnings[i].find("已从企业信息库填入"), std::string::npos) << w.warnings[i];
        for (const char* v : {"测试科技有限公司", "张三", "李四"}) {
            EXPECT_EQ(w.html[i].find(std::string("_") + v), std::string::npos) << "underscores before " << v;
            EXPECT_EQ(w.html[i].find(std::string(v) + "_"), std::string::npos) << "underscores after " << v;
        }
    }
}

// A tender whose format chapter holds forms in the shapes buyers draw: blanks
// of underscores and of spaces, hints with and without a drawn blank, a
// letter-spaced label, and a price table whose header names the bidder's
// columns. Lines are paragraphs as written (runs of blanks kept); a line
// starting with "|" is a table row.
const std::vector<std::string> kShapes = {
    "第一章 招标公告",
    "项目名称：河滨实验室设备采购项目",
    "项目编号：HB-2026-031",
    "1.采购人信息",
    "名    称：河滨市第一医院",
    "2.采购代理机构信息",
    "名    称：河滨招标咨询有限公司",
    "第六章 投标文件格式",
    "一、投标函",
    "致：_______     __：",
    "根据贵方为                             项目的招标公告/投标邀请书",
    "（项目编号：_____     __），_______                    __（投标人名称）在线提交投标文件。投标总价为           。",
    "地址：__________        _____        邮编：__________",
    "投标人名称:__________（盖章）_________",
    "日期:_____年___月___日",
    "二、法定代表人授权委托书",
    "致：    （采购代理机构）：",
    "我_______     __（姓名）系_______     __（投标人名称）的法定代表人，现授权委托本单位在职职工                   （姓名）"
    "以我方的名义参加                          项目的投标活动。",
    "被授权人：  （签字或盖章）                法定代表人： （签字或盖章）",
    "职务：                                    职务：",
    "投标人：       （盖章）",
    "三、法定代表人授权书",
    "                    (采购人)：",
    "本授权声明：                     (供应商名称)          (法定代表人/单位负责人姓名、职务)授权                        "
    "(授权代表姓名、职务)为我方“              (项目名称)”(项目编号：             )采购项目活动的授权代表。",
    "供应商名称(盖章)：",
    "四、承诺函",
    "（供应商全称）参加贵方组织的（项目名称）（招标项目编号）招标的有关活动。",
    "供应商：                    （盖单位公章或电子签章）",
    "日期：   年  月  日",
    "五、开标一览表",
    "|序号|设备名称|投标总价（元）|供应商地址|统一社会信用代码|",
    "|||||",
    "|投 标 总  价|||||",
    "投标人：      （盖章）",
    "第七章 合同条款",
    "一、合同协议书",
};

// The lines as a flat OpenDocument text: runs of blanks as text:s, tabs as text:tab,
// table rows as a table.
std::string shapes_fodt(const std::vector<std::string>& lines) {
    auto para = [](const std::string& line) {
        std::string xml = "<text:p>";
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == ' ') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == ' ') ++i, ++n;
                xml += "<text:s text:c=\"" + std::to_string(n) + "\"/>";
                continue;
            }
            if (line[i] == '\t') {
                xml += "<text:tab/>";
                ++i;
                continue;
            }
            std::size_t j = line.find_first_of(" \t", i);
            xml += vorla_test::xml_escape(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
            i = j == std::string::npos ? line.size() : j;
        }
        return xml + "</text:p>";
    };
    std::string body;
    bool table = false;
    for (const auto& line : lines) {
        if (line.starts_with("|")) {
            std::vector<std::string> cells;
            for (std::size_t at = 1; at < line.size();) {
                std::size_t bar = line.find('|', at);
                cells.push_back(line.substr(at, bar - at));
                at = bar + 1;
            }
            if (!table) body += "<table:table><table:table-column table:number-columns-repeated=\"" +
                                std::to_string(cells.size()) + "\"/>";
            table = true;
            body += "<table:table-row>";
            for (const auto& c : cells) body += "<table:table-cell>" + para(c) + "</table:table-cell>";
            body += "</table:table-row>";
            continue;
        }
        if (table) body += "</table:table>";
        table = false;
        body += para(line);
    }
    return vorla_test::flat_odt(body);
}

const std::vector<std::string> kShapeChapters = {"第一章 投标函", "第二章 法定代表人授权委托书", "第三章 法定代表人授权书",
                                                 "第四章 承诺函", "第五章 开标一览表"};

std::vector<Expect> shape_expectations(bool agent) {
    const std::string agent_name = agent ? "李四" : "______（姓名）";
    return {
        {{"致：河滨市第一医院：", "根据贵方为河滨实验室设备采购项目的招标公告",
          "（项目编号：HB-2026-031），测试科技有限公司在线提交投标文件。投标总价为______。",
          "地址：杭州市西湖区文三路100号", "投标人名称:测试科技有限公司（盖章）</p>"},
         {},
         {"已填入采购人、项目名称、投标人名称、项目编号、地址。", "签字、盖章、日期、金额请在打印稿上填写。"}},
        {{"致：河滨招标咨询有限公司：",
          "我张三系测试科技有限公司的法定代表人，现授权委托本单位在职职工" + agent_name + "以我方的名义参加河滨实验室设备采购项目的投标活动。",
          agent ? "职务：销售经理" : "职务：__________", "投标人：测试科技有限公司（盖章）"},
         {"在职职工张三"},
         {agent ? "授权代表" : "授权代表没有填：项目班子里没有指派授权代表"}},
        {{"<p>河滨市第一医院：</p>",
          "本授权声明：测试科技有限公司（张三、______）授权" + std::string(agent ? "李四、销售经理" : "______(授权代表姓名、职务)") +
              "为我方“河滨实验室设备采购项目”(项目编号：HB-2026-031)采购项目活动的授权代表。",
          "供应商名称(盖章)：测试科技有限公司"},
         {},
         {"留空待填：法定代表人职务"}},
        {{"测试科技有限公司参加贵方组织的河滨实验室设备采购项目（HB-2026-031）招标的有关活动。",
          "供应商：测试科技有限公司（盖单位公章或电子签章）"},
         {},
         {}},
        {{"<td>杭州市西湖区文三路100号</td><td>91330100MA2XXXXX1X</td>", "<td>投 标 总 价</td>",
          "投标人：测试科技有限公司（盖章）"},
         {"总______价"},
         {"已填入"}},
    };
}

// The lines written by LibreOffice in the given format; empty without LibreOffice.
fs::path office_tender(const fs::path& dir, const std::vector<std::string>& lines, const std::string& filter) {
    fs::create_directories(dir);
    { std::ofstream(dir / "tender.fodt", std::ios::binary) << shapes_fodt(lines); }
    return vorla_test::soffice_convert(dir / "tender.fodt", filter, dir / "out");
}

TEST_F(FormBlanksCli, ShapesAsLibreOfficeWritesThemWithAndWithoutAnAgent) {
    const fs::path doc = office_tender(env_.root() / "shapes", kShapes, "doc:MS Word 97");
    if (doc.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    check(write(doc, kShapeChapters, Agent::Team, true), shape_expectations(true));
}

TEST_F(FormBlanksCli, WithoutAnAgentTheBlankStaysAndTheNoteNamesIt) {
    const fs::path docx = office_tender(env_.root() / "shapes", kShapes, "docx:MS Word 2007 XML");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    auto w = write(docx, kShapeChapters, Agent::None, false);
    check(w, shape_expectations(false));
    EXPECT_NE(w.warnings[1].find("法定代表人张三不能做自己的代理人"), std::string::npos) << w.warnings[1];
}

// Chapters renamed with the tender's own numbers (pasted from its contents) are written from the same forms,
// each from its own one where near names are listed side by side (法定代表人授权委托书 / 法定代表人授权书).
TEST_F(FormBlanksCli, ChaptersKeepingTheTendersNumbersAreWrittenFromTheirForms) {
    const fs::path docx = office_tender(env_.root() / "numbered", kShapes, "docx:MS Word 2007 XML");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const std::vector<std::string> chapters = {"一、投标函", "附件2：法定代表人授权委托书", "格式3 法定代表人授权书",
                                               "（四）承诺函", "A-5 开标一览表"};
    check(write(docx, chapters, Agent::Team, false), shape_expectations(true));
}

// A selection (比选) drawn the way other buyers draw their forms: the bidder
// named 比选申请人, hints in square brackets, a label without its colon, blanks
// drawn with tabs, numbered items after a colon, a subcontractor's table and a
// small business declaration drawn without hints.
const std::vector<std::string> kSelectionShapes = {
    "第一章 比选邀请",
    "项目名称：滨江物业服务比选项目",
    "项目编号：BJ-BX-2026-08",
    "1.采购人信息",
    "名    称：滨江城市发展集团有限公司",
    "第六章 比选申请文件格式",
    "一、比选申请函",
    "致：【采购人名称】",
    "我方已认真研究了本项目（比选编号：__________）的比选文件，我方__________（比选申请人名称）愿意参加本项目比选。",
    "4.如我方中选：（1）我方承诺在规定的期限内签订合同。",
    "比选申请人：__________（盖章）",
    "二、法定代表人身份证明书",
    "__________（姓名）在__________（比选申请人名称）任__________职务，是__________（比选申请人名称）的法定代表人。",
    "比选申请人名称__________（盖章）",
    "三、授权委托书",
    "本授权委托书声明：我[姓名]系[比选申请人名称]的法定代表人，现授权委托本单位在职职工__________（姓名）为我公司代理人，"
    "以本公司的名义参加__________项目的比选活动。",
    "代理人：\t\t\t性别：\t\t\t",
    "比选申请人：（盖章）",
    "四、拟分包项目情况表",
    "|分包人名称||地址||",
    "|法定代表人||电话||",
    "五、中小企业声明函",
    "本公司郑重声明，本公司参加__________的__________采购活动，服务全部由符合政策要求的中小企业承接。",
    "第七章 合同条款",
    "一、合同协议书",
};

const std::vector<std::string> kSelectionChapters = {"第一章 比选申请函", "第二章 法定代表人身份证明书", "第三章 授权委托书",
                                                     "第四章 拟分包项目情况表", "第五章 中小企业声明函"};

std::vector<Expect> selection_expectations(bool agent) {
    const std::string name = "滨江物业服务比选项目";
    return {
        {{"致：滨江城市发展集团有限公司", "（比选编号：BJ-BX-2026-08）的比选文件，我方测试科技有限公司愿意参加本项目比选。",
          "4.如我方中选：（1）我方承诺", "比选申请人：测试科技有限公司（盖章）"},
         {"中选：_"},
         {}},
        {{"张三在测试科技有限公司任______职务，是测试科技有限公司的法定代表人。", "比选申请人名称　测试科技有限公司（盖章）"}, {}, {}},
        {{"本授权委托书声明：我张三系测试科技有限公司的法定代表人，现授权委托本单位在职职工" +
              std::string(agent ? "李四" : "______（姓名）") + "为我公司代理人，以本公司的名义参加" + name + "的比选活动。",
          agent ? "代理人：李四" : "代理人：__________", "比选申请人：测试科技有限公司（盖章）"},
         {"在职职工张三", "代理人：张三"},
         {agent ? "已填入" : "授权代表没有填：项目班子里没有指派授权代表"}},
        {{"<td>分包人名称</td><td></td>", "<td>地址</td><td></td>", "<td>法定代表人</td><td></td>"},
         {"杭州市西湖区文三路100号", "<td>张三</td>"},
         {}},
        {{"本公司参加滨江城市发展集团有限公司的" + name + "采购活动"}, {}, {}},
    };
}

TEST_F(FormBlanksCli, SelectionShapesAsLibreOfficeWritesThem) {
    const fs::path doc = office_tender(env_.root() / "selection", kSelectionShapes, "doc:MS Word 97");
    if (doc.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    check(write(doc, kSelectionChapters, Agent::Team, true), selection_expectations(true));
}

TEST_F(FormBlanksCli, SelectionShapesWithoutAnAgent) {
    const fs::path docx = office_tender(env_.root() / "selection", kSelectionShapes, "docx:MS Word 2007 XML");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    check(write(docx, kSelectionChapters, Agent::None, false), selection_expectations(false));
}

// Forms where a blank is no blank of ours: a cover whose label holds its
// value already, a declaration asking about the units the bidder's head also
// heads, a table's cell on related companies, a list's head; and the bidder's
// address asked for in a sentence without a colon.
const std::vector<std::string> kNoBlankShapes = {
    "第一章 招标公告",
    "项目名称：河滨实验室设备采购项目",
    "项目编号：HB-2026-031",
    "1.采购人信息",
    "名    称：河滨市第一医院",
    "第六章 投标文件格式",
    "一、投标声明函",
    "致：_______     __：",
    "_______     __（投标人名称）系中华人民共和国合法企业，经营地址                               。",
    "1.本投标有效期自开标日起 ______日。",
    "2.我方单位负责人同时为下列单位的负责人： ",
    "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000",
    "3.我方委托授权人      （姓名）为我单位的正式在职职工，以我方的名义参加                          本项目的投标活动。",
    "投标人：       （盖章）",
    "二、投标人资格承诺函",
    "项目名称：河滨实验室设备采购项目",
    "     项目编号： HB-2026-031",
    "致：_______     __：",
    "1.具有独立承担民事责任的能力；",
    "2.不存在以下情况：",
    "1、单位负责人为同一人或者存在直接控股、管理关系的不同供应商参加同一合同项下的政府采购活动的；",
    "投标人：       （盖章）",
    "三、投标人基本情况表",
    "|投标人名称||",
    "|投标人关联企业情况（包括但不限于与投标人法定代表人（单位负责人）为同一人或者存在控股、管理关系的不同单位）||",
    "|法定代表人||",
    "第七章 合同条款",
    "一、合同协议书",
};

TEST_F(FormBlanksCli, NoBlankWhereTheValueStandsOrOtherPartiesAreAsked) {
    const fs::path doc = office_tender(env_.root() / "noblank", kNoBlankShapes, "doc:MS Word 97");
    if (doc.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    auto w = write(doc, {"投标声明函", "投标人资格承诺函", "投标人基本情况表"}, Agent::Team, true);
    check(w, {
                 {{"<p>致：河滨市第一医院：</p>", "测试科技有限公司系中华人民共和国合法企业，经营地址杭州市西湖区文三路100号。",
                   "<p>2.我方单位负责人同时为下列单位的负责人：</p>", "以我方的名义参加______本项目的投标活动。"},
                  {"负责人：张三", "负责人：测试", "负责人：李四", "负责人：_"},
                  {}},
                 {{"<p>项目编号：HB-2026-031</p>", "<p>致：河滨市第一医院：</p>", "<p>2.不存在以下情况：</p>",
                   "投标人：测试科技有限公司（盖章）"},
                  {"HB-2026-031　", "情况：_"},
                  {}},
                 {{"<td>测试科技有限公司</td>", "<td>张三</td>"}, {}, {}},
             });
    // The table's rows as written: the related companies' cell left empty between the bidder's filled ones.
    for (const char* row : {"<tr><td>投标人名称</td><td>测试科技有限公司</td></tr>", "不同单位）</td><td></td></tr>",
                            "<tr><td>法定代表人</td><td>张三</td></tr>"})
        EXPECT_NE(w.html[2].find(row), std::string::npos) << row << "\n" << w.html[2];
}

// A lease by public listing drawn another way: a registration table of label
// and empty cells under the lessee's role words, hints naming the company and
// its address in square brackets, a delegation whose principal is a 委托单位
// and whose legal representative is named right after his title, a
// certificate whose head blank is the legal representative. The lessor's
// details are the buyer side's: never the bidder's values.
const std::vector<std::string> kLeaseShapes = {
    "第一章 挂牌公告",
    "项目名称：临江路门面房三年期租赁权挂牌项目",
    "项目编号：LJ-GP-2026-15",
    "出租方：临江文旅资产管理有限公司",
    "第五章 竞买文件格式",
    "一、竞买报名登记表",
    "|竞买人名称（盖章）||",
    "|挂牌编号||",
    "|住所||",
    "|联系电话||",
    "|出租方||",
    "|出租方地址||",
    "二、竞买承诺函",
    "我单位 [公司名称] 位于 [注册地址]，已详细阅读挂牌公告，现郑重承诺：",
    "1.所提交的全部资料真实有效。",
    "竞买人（盖章）：      ",
    "三、授权委托书",
    "委托单位：\t\t\t",
    "本公司法定代表人          ，现委托本公司          （姓名）为代理人，代表本公司办理竞买事宜。",
    "受委托人：            职务：            ",
    "委托单位（盖章）：",
    "四、法定代表人身份证明",
    "______先生，系我公司法定代表人。",
    "通讯地址：__________　　邮编：__________",
    "第六章 租赁合同",
    "一、合同条款",
};

const std::vector<std::string> kLeaseChapters = {"第一章 竞买报名登记表", "第二章 竞买承诺函", "第三章 授权委托书",
                                                 "第四章 法定代表人身份证明"};

std::vector<Expect> lease_expectations(bool agent) {
    return {
        {{"测试科技有限公司", "LJ-GP-2026-15", "杭州市西湖区文三路100号"},
         {"<td>张三</td>", "<td>出租方地址</td><td>杭州", "<td>联系电话</td><td>杭州"},
         {"留空待填：联系电话"}},
        {{"我单位测试科技有限公司位于杭州市西湖区文三路100号，已详细阅读挂牌公告", "竞买人（盖章）：测试科技有限公司"}, {}, {}},
        {{"委托单位：测试科技有限公司",
          "本公司法定代表人张三，现委托本公司" + std::string(agent ? "李四" : "______（姓名）") + "为代理人",
          agent ? "受委托人：李四" : "受委托人：__________", agent ? "职务：销售经理" : "职务：__________",
          "委托单位（盖章）：测试科技有限公司"},
         {"受委托人：张三", "委托本公司张三"},
         {agent ? "已填入" : "授权代表没有填"}},
        {{"张三先生，系我公司法定代表人。", "通讯地址：杭州市西湖区文三路100号"}, {"______先生"}, {"邮编"}},
    };
}

TEST_F(FormBlanksCli, LeaseShapesAsLibreOfficeWritesThem) {
    const fs::path doc = office_tender(env_.root() / "lease", kLeaseShapes, "doc:MS Word 97");
    if (doc.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    auto w = write(doc, kLeaseChapters, Agent::Team, true);
    check(w, lease_expectations(true));
    // The registration table's rows as written (the PDF reads a table column by column).
    for (const char* row : {"<tr><td>竞买人名称（盖章）</td><td>测试科技有限公司</td></tr>", "<tr><td>挂牌编号</td><td>LJ-GP-2026-15</td></tr>",
                            "<tr><td>住所</td><td>杭州市西湖区文三路100号</td></tr>", "<tr><td>联系电话</td><td></td></tr>",
                            "<tr><td>出租方地址</td><td></td></tr>"})
        EXPECT_NE(w.html[0].find(row), std::string::npos) << row << "\n" << w.html[0];
}

TEST_F(FormBlanksCli, LeaseShapesWithoutAnAgent) {
    const fs::path docx = office_tender(env_.root() / "lease", kLeaseShapes, "docx:MS Word 2007 XML");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    check(write(docx, kLeaseChapters, Agent::None, false), lease_expectations(false));
}

// A competitive sale of operating rights drawn with sentences that name what a
// blank takes only around it: the bidder's word for itself before its name's
// blank ("本单位（本人）____自愿参加", "我公司____愿意参加"), the project's name
// and number asked in one hint ("（项目名称及编号）"), the agent's blank with a
// bracket asking his post after it ("现授权____（职务：____）为…代理人"), and a
// principal that seals ("委托人（盖章）：").
const std::vector<std::string> kSaleShapes = {
    "第一章 竞价公告",
    "项目名称：临港公共停车场五年经营权有偿转让项目",
    "项目编号：LG-JJ-2027-05",
    "1.采购人信息",
    "名    称：临港资产经营有限公司",
    "第四章 竞价文件格式",
    "一、竞买申请书",
    "致：_______     __：",
    "本单位（本人）__________自愿参加__________（项目名称）的公开竞价，已详细阅读竞价文件，愿意遵守其全部规定。",
    "竞买人：__________（盖章）",
    "二、报价函",
    "我方收到__________（项目名称及编号）的竞价文件，经详细研究，决定参加报价。",
    "我公司__________愿意按竞价文件的要求缴纳竞价保证金。",
    "三、授权委托书",
    "本人__________系__________的法定代表人，现授权__________（职务：__________）为我单位代理人，以我单位名义参加本次竞价。",
    "委托人（盖章）：__________",
    "第五章 合同条款",
    "一、合同协议书",
};

std::vector<Expect> sale_expectations(bool agent) {
    const std::string name = "临港公共停车场五年经营权有偿转让项目";
    return {
        {{"致：临港资产经营有限公司：", "本单位（本人）测试科技有限公司自愿参加" + name + "的公开竞价", "竞买人：测试科技有限公司（盖章）"},
         {},
         {}},
        {{"我方收到" + name + "（LG-JJ-2027-05）的竞价文件", "我公司测试科技有限公司愿意按竞价文件的要求缴纳竞价保证金。"}, {}, {}},
        {{"本人张三系测试科技有限公司的法定代表人，现授权" +
              std::string(agent ? "李四（职务：销售经理）" : "______（职务：__________）") + "为我单位代理人",
          "委托人（盖章）：测试科技有限公司"},
         {"现授权张三", "（职务：张三"},
         {agent ? "已填入" : "授权代表没有填：项目班子里没有指派授权代表"}},
    };
}

const std::vector<std::string> kSaleChapters = {"第一章 竞买申请书", "第二章 报价函", "第三章 授权委托书"};

TEST_F(FormBlanksCli, BlanksNamedByTheSentenceAroundThem) {
    const fs::path docx = office_tender(env_.root() / "sale", kSaleShapes, "docx:MS Word 2007 XML");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    check(write(docx, kSaleChapters, Agent::Team, true), sale_expectations(true));
}

TEST_F(FormBlanksCli, BlanksNamedByTheSentenceAroundThemWithoutAnAgent) {
    const fs::path doc = office_tender(env_.root() / "sale", kSaleShapes, "doc:MS Word 97");
    if (doc.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    check(write(doc, kSaleChapters, Agent::None, false), sale_expectations(false));
}

// A recruitment's forms (招募 / 应募), as LibreOffice writes them: titles written
// with their alternative in brackets ("法定代表人（单位负责人）"), which take no name;
// hints with brackets nested in them, each the hint of the blank before it; name
// blanks no hint names, the bidder's verb taking the project, the legal
// representative titled later in his sentence; a signing note and an attachment
// note left as written.
const std::vector<std::string> kRecruitShapes = {
    "第一章 招募公告",
    "项目名称：滨江物流园区2027年仓储装卸服务商招募项目",
    "项目编号：BJWL-ZM-2027-11",
    "第四章 响应文件格式",
    "一、应募申请函",
    "本公司__________愿意参加__________，并承诺遵守招募文件的各项规定。",
    "应募人（公章）：__________",
    "二、法定代表人（单位负责人）身份证明",
    "单位负责人（法定代表人）姓名：__________",
    "__________（姓名），性别：______，系本公司法定代表人。",
    "三、授权委托书",
    "本人__________（法定代表人（单位负责人）姓名）系__________（应募人名称）的法定代表人（单位负责人），现委托__________"
    "（被授权人（授权代表）姓名）为我方代理人，以我方名义参加__________的应募及合同谈判。",
    "被授权人（或授权代表）职务：__________",
    "法定代表人（单位负责人）（签字或盖章）：__________",
    "（附法定代表人（单位负责人）及被授权人身份证复印件）",
    "第五章 合同条款",
    "一、合同协议书",
};

TEST_F(FormBlanksCli, TitlesWithTheirAlternativeNestedHintsAndNameBlanksWithoutAHint) {
    const fs::path docx = office_tender(env_.root() / "recruit", kRecruitShapes, "docx:MS Word 2007 XML");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string name = "滨江物流园区2027年仓储装卸服务商招募项目";
    auto w = write(docx, {"第一章 应募申请函", "第二章 法定代表人（单位负责人）身份证明", "第三章 授权委托书"}, Agent::Team, true);
    const std::vector<std::string> no_name_in_a_title = {"（张三）", "（李四）", "法定代表人张三", "单位负责人张三", "被授权人李四（"};
    check(w, {
                 {{"本公司测试科技有限公司愿意参加" + name + "，并承诺", "应募人（公章）：测试科技有限公司"}, {}, {}},
                 {{"单位负责人（法定代表人）姓名：张三", "张三，性别："}, no_name_in_a_title, {}},
                 {{"本人张三系测试科技有限公司的法定代表人（单位负责人），现委托李四为我方代理人，以我方名义参加" + name + "的应募及合同谈判。",
                   "被授权人（或授权代表）职务：销售经理", "法定代表人（单位负责人）（签字或盖章）：",
                   "（附法定代表人（单位负责人）及被授权人身份证复印件）"},
                  no_name_in_a_title,
                  {}},
             });
}

// A branch office's bid in a .doc written the way Word users draw it: the
// tender names its agency but not the buyer, the unit is led by its 负责人,
// its representative is the 投标代表 and its project leader the one the team
// designates, fields are named without a colon before
// the line's last blank, and the date is indented with wide spaces.
const std::vector<std::string> kBranchShapes = {
    "第一章 招标公告",
    "项目名称：云溪县农村公路养护服务项目",
    "项目编号：YX-2026-15",
    "2.采购代理机构信息",
    "名    称：云溪招标咨询有限公司",
    "第六章 投标文件格式",
    "一、投标函",
    "致：__________",
    "我方__________（投标人名称）愿意参加本项目投标。",
    "联系人：__________，联系电话__________",
    "邮编__________",
    "投标人：__________（盖章）",
    "\u3000\u3000\u3000\u3000\u3000\u3000年\u3000\u3000月\u3000\u3000日",
    "二、负责人身份证明",
    "负责人姓名：__________\u3000\u3000性别：______\u3000\u3000职务：______",
    "系__________（投标人名称）的负责人。",
    "三、授权委托书",
    "本人__________（负责人姓名）系__________（投标人名称）的负责人，现授权__________（姓名）为我公司投标代表。",
    "投标代表职务：__________",
    "项目负责人：__________",
    "第七章 合同条款",
    "一、合同协议书",
};

TEST_F(FormBlanksCli, ABranchOfficesFormsWithTheBuyerUnstated) {
    const fs::path doc = office_tender(env_.root() / "branch", kBranchShapes, "doc:MS Word 97");
    if (doc.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    auto w = write(doc, {"第一章 投标函", "第二章 负责人身份证明", "第三章 授权委托书"}, Agent::Team, true);
    check(w, {
                 {{"致：__________", "我方测试科技有限公司愿意参加本项目投标。", "联系电话______", "邮编______",
                   "\u3000\u3000年\u3000\u3000月\u3000\u3000日"},
                  {"致：云溪招标咨询有限公司"},
                  {"采购人没有填"}},
                 {{"负责人姓名：张三", "系测试科技有限公司的负责人。"}, {}, {}},
                 {{"本人张三系测试科技有限公司的负责人，现授权李四为我公司投标代表。", "投标代表职务：销售经理",
                   "项目负责人：王五"},
                  {},
                  {}},
             });
}

// Bidders headed by other titles, as LibreOffice writes their forms: an audit
// firm led by its 首席合伙人 (a selection's 应聘函, his identity form, his
// authorisation in the firm's "我所"), and a hospital whose listing names its
// 院长's identity form and the authorisation as one item, each form under its
// own heading, the legal representative named after "…的法定代表人".
const std::vector<std::string> kFirmShapes = {
    "第一章 选聘公告",
    "项目名称：滨江农商银行2027年度审计机构选聘项目",
    "选聘编号：BJNS-2027-08",
    "选聘人：滨江农村商业银行股份有限公司",
    "第四章 应聘文件格式",
    "一、应聘函",
    "致：滨江农村商业银行股份有限公司",
    "我所已详细研究__________的选聘文件，自愿参加应聘。",
    "应聘人名称：__________（公章）",
    "二、首席合伙人身份证明",
    "应聘人名称：__________",
    "姓名：__________  职务：首席合伙人",
    "系__________的首席合伙人（执行事务合伙人）。",
    "特此证明。",
    "三、授权委托书",
    "本人__________系__________的首席合伙人，现授权__________为我所授权代表，以我所名义参加__________的应聘活动。",
    "授权代表姓名：__________  职务：__________",
    "第五章 合同条款",
    "一、审计业务约定书",
};

const std::vector<std::string> kHospitalShapes = {
    "第一章 招标公告",
    "项目名称：青松县职工体检服务项目",
    "项目编号：QS-2027-11",
    "采购人：青松县总工会",
    "第六章 投标文件格式",
    "一、投标函",
    "致：__________",
    "我院已仔细研究了__________（项目名称）招标文件的全部内容。",
    "投标人：__________（盖单位章）",
    "二、院长身份证明或授权委托书",
    "（一）院长身份证明",
    "投标人名称：__________",
    "姓名：__________  性别：______  职务：院长",
    "系__________（投标人名称）的院长。",
    "（二）授权委托书",
    "本授权书声明：注册于__________的__________的法定代表人__________，授权__________为我院的合法代理人，参加__________（项目名称）的投标活动。",
    "第七章 合同条款",
    "一、合同协议书",
};

TEST_F(FormBlanksCli, HeadsByTheTitlesTheirKindUses) {
    const fs::path docx = office_tender(env_.root() / "firm", kFirmShapes, "docx:MS Word 2007 XML");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string firm = "滨江农商银行2027年度审计机构选聘项目";
    check(write(docx, {"第一章 应聘函", "第二章 首席合伙人身份证明", "第三章 授权委托书"}, Agent::Team, true),
          {
              {{"我所已详细研究" + firm + "的选聘文件，自愿参加应聘。", "应聘人名称：测试科技有限公司（公章）"}, {}, {}},
              {{"应聘人名称：测试科技有限公司", "姓名：张三", "系测试科技有限公司的首席合伙人（执行事务合伙人）。"},
               {"首席合伙人张三"},
               {}},
              {{"本人张三系测试科技有限公司的首席合伙人，现授权李四为我所授权代表，以我所名义参加" + firm + "的应聘活动。",
                "授权代表姓名：李四"},
               {},
               {}},
          });
}

TEST_F(FormBlanksCli, AHeadsFormsListedAsOneItemEachUnderItsHeading) {
    const fs::path doc = office_tender(env_.root() / "hospital", kHospitalShapes, "doc:MS Word 97");
    if (doc.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string checks = "青松县职工体检服务项目";
    check(write(doc, {"第一章 投标函", "第二章 院长身份证明或授权委托书"}, Agent::Team, false),
          {
              {{"我院已仔细研究了" + checks + "招标文件的全部内容。", "投标人：测试科技有限公司（盖单位章）"}, {}, {}},
              {{"投标人名称：测试科技有限公司", "姓名：张三", "系测试科技有限公司的院长。",
                "的法定代表人张三，授权李四为我院的合法代理人，参加" + checks + "的投标活动。"},
               {},
               {}},
          });
}

// Procurements that name their parties by their own acts, as LibreOffice writes
// them: an investors' recruitment (招募人 / 意向投资人), a selection of service
// institutions led by their 主要负责人 (遴选单位 / 应答机构, "我所"), and a
// contracting-out whose form both parties seal (发包方 / 承包方). The bidder's
// blanks take the company and its people; the buyer's never do.
struct PartyShape {
    std::string dir, filter;
    std::vector<std::string> lines, chapters;
    std::vector<Expect> expect;
};

std::vector<PartyShape> party_shapes() {
    const std::string invest = "青湾片区停车设施投资建设运营项目", service = "滨海区财政资金绩效评价服务机构遴选项目",
                      canteen = "职工食堂承包经营项目";
    const std::vector<std::string> never_buyer = {"致：测试科技有限公司"};
    return {
        {"investors",
         "doc:MS Word 97",
         {"第一章 招募公告", "项目名称：" + invest, "项目编号：QW-ZM-2027-03", "招募人：青湾城市建设投资集团有限公司",
          "第五章 响应文件格式", "一、响应函", "致：__________（招募人名称）",
          "我方__________（意向投资人名称）已详细研究了__________（项目名称）招募文件，愿意参与本项目投资人招募。",
          "意向投资人（盖章）：__________", "注册地址：__________", "二、法定代表人身份证明", "意向投资人名称：__________",
          "姓名：__________  职务：__________", "系__________（意向投资人名称）的法定代表人。", "三、授权委托书",
          "本人__________（姓名）系__________（意向投资人名称）的法定代表人，现委托__________（姓名）为我方代理人。",
          "意向投资人（盖章）：__________", "第六章 合作协议（草案）", "一、合作协议书"},
         {"第一章 响应函", "第二章 法定代表人身份证明", "第三章 授权委托书"},
         {{{"我方测试科技有限公司已详细研究了" + invest + "招募文件", "意向投资人（盖章）：测试科技有限公司",
            "注册地址：杭州市西湖区文三路100号"},
           never_buyer,
           {"已填入"}},
          {{"意向投资人名称：测试科技有限公司", "姓名：张三", "系测试科技有限公司的法定代表人。"}, {}, {}},
          {{"本人张三系测试科技有限公司的法定代表人，现委托李四为我方代理人。", "意向投资人（盖章）：测试科技有限公司"},
           {"现委托张三"},
           {}}}},
        {"institutions",
         "docx:MS Word 2007 XML",
         {"第一章 遴选公告", "项目名称：" + service, "项目编号：BH-LX-2027-11", "遴选单位：滨海区财政局", "第六章 应答文件格式",
          "一、应答函", "致：__________（遴选单位名称）", "我所经研究__________（项目名称）遴选文件，自愿参加应答。",
          "应答机构名称（公章）：__________", "办公地址：__________", "二、主要负责人身份证明", "应答机构名称：__________",
          "主要负责人姓名：__________", "系__________（应答机构名称）的主要负责人。", "三、授权书",
          "本人__________（姓名）系__________（应答机构名称）的主要负责人，现授权__________（姓名）为我所代理人，"
          "以我所名义参加__________的遴选活动。",
          "代理人职务：__________", "应答机构名称（公章）：__________", "第七章 服务合同", "一、合同条款"},
         {"第一章 应答函", "第二章 主要负责人身份证明", "第三章 授权书"},
         {{{"我所经研究" + service + "遴选文件", "应答机构名称（公章）：测试科技有限公司", "办公地址：杭州市西湖区文三路100号"},
           never_buyer,
           {"已填入"}},
          {{"应答机构名称：测试科技有限公司", "主要负责人姓名：张三", "系测试科技有限公司的主要负责人。"}, {}, {}},
          {{"本人张三系测试科技有限公司的主要负责人，现授权李四为我所代理人，以我所名义参加" + service + "的遴选活动。",
            "代理人职务：销售经理", "应答机构名称（公章）：测试科技有限公司"},
           {"现授权张三"},
           {}}}},
        {"contracting",
         "doc:MS Word 97",
         {"第一章 发包公告", "项目名称：" + canteen, "项目编号：SG-FB-2027-02", "发包方：云港市机关事务管理局",
          "第五章 承包申请文件格式", "一、承包申请书", "致：__________（发包方名称）",
          "__________（承包方名称）已仔细研究了__________（项目名称）的发包文件，决定参加竞争。", "承包方（盖章）：__________",
          "通讯地址：__________", "二、法定代表人授权委托书",
          "我__________（姓名）系__________（承包方名称）的法定代表人，现授权__________（姓名）为我单位代理人。",
          "承包方（盖章）：__________", "三、廉洁承诺书", "我方承诺在承包经营期间遵守廉洁规定。",
          "发包方（盖章）：__________　　承包方（盖章）：__________", "第六章 承包合同", "一、合同条款"},
         {"第一章 承包申请书", "第二章 法定代表人授权委托书", "第三章 廉洁承诺书"},
         {{{"测试科技有限公司已仔细研究了" + canteen + "的发包文件", "承包方（盖章）：测试科技有限公司",
            "通讯地址：杭州市西湖区文三路100号"},
           never_buyer,
           {"已填入"}},
          {{"我张三系测试科技有限公司的法定代表人，现授权李四为我单位代理人。", "承包方（盖章）：测试科技有限公司"}, {}, {}},
          {{"承包方（盖章）：测试科技有限公司"}, {"发包方（盖章）：测试科技有限公司"}, {}}}},
    };
}

class PartyShapesCli : public FormBlanksCli, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PartyShapesCli, PartiesNamedByTheirProceduresOwnActs) {
    const PartyShape shape = party_shapes()[GetParam()];
    const fs::path file = office_tender(env_.root() / shape.dir, shape.lines, shape.filter);
    if (file.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    check(write(file, shape.chapters, Agent::Team, shape.dir == "institutions"), shape.expect);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PartyShapesCli, ::testing::Values(0u, 1u, 2u),
                         [](const auto& info) { return party_shapes()[info.param].dir; });

// Forms whose blanks are placeholders, not lines: crosses and a row of Ｘ, dotted
// and leader runs, words in square brackets, circles and boxes, empty brackets,
// or the hints alone.
// Each form is written from the tender (no model call) and filled like one drawn
// with underscores; no placeholder is left beside a value.
const std::vector<std::string> kPlaceholderShapes = {
    "第一章 采购公告",
    "项目名称：河湾社区卫生服务中心设备采购项目",
    "项目编号：HW-2026-112",
    "1.采购人信息",
    "名    称：河湾区卫生健康局",
    "第六章 响应文件格式",
    "一、投标函",
    "致：XXXX：",
    "我方已收到ＸＸＸＸ（项目名称）的招标文件，决定参加投标，报价为人民币××××元。",
    "投标人名称（盖章）：××××××",
    "通讯地址：××××××　　邮政编码：××××××",
    "二、授权委托书",
    "本人……………（姓名）系……………（投标人名称）的法定代表人，现授权……………（姓名）为我方代理人，以我方名义参加…………………的投标活动。",
    "代理人职务：．．．．．．．．",
    "投标人（盖章）：·········",
    "三、法定代表人身份证明",
    "【姓名】同志，性别：【性别】，系【单位全称】的法定代表人。",
    "单位地址：〇〇〇〇〇〇",
    "统一社会信用代码：□□□□□□□□□□□□□□□□□□",
    "四、承诺函",
    "我方参加（                ）项目的投标，承诺所附资料真实有效。",
    "承诺人：（                ）（盖章）",
    "法定代表人：（          ）",
    "日期：    年  月  日",
    "五、诚信声明",
    "（投标人名称）郑重声明：我方参加（项目名称）的投标，所附资料均真实有效。",
    "特此声明。",
    "第七章 合同条款",
    "一、合同协议书",
};

const std::vector<std::string> kPlaceholderChapters = {"第一章 投标函", "第二章 授权委托书", "第三章 法定代表人身份证明",
                                                       "第四章 承诺函", "第五章 诚信声明"};

TEST_F(FormBlanksCli, PlaceholderShapesAsLibreOfficeWritesThem) {
    const fs::path docx = office_tender(env_.root() / "placeholders", kPlaceholderShapes, "docx:MS Word 2007 XML");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string name = "河湾社区卫生服务中心设备采购项目";
    auto w = write(docx, kPlaceholderChapters, Agent::Team, true);
    check(w, {
                 {{"致：河湾区卫生健康局：", "我方已收到" + name + "的招标文件", "投标人名称（盖章）：测试科技有限公司",
                   "通讯地址：杭州市西湖区文三路100号"},
                  {"×", "Ｘ", "XXXX"},
                  {"已填入"}},
                 {{"本人张三系测试科技有限公司的法定代表人，现授权李四为我方代理人，以我方名义参加" + name + "的投标活动。",
                   "代理人职务：销售经理", "投标人（盖章）：测试科技有限公司"},
                  {"…", "．", "·"},
                  {"已填入"}},
                 {{"张三同志", "系测试科技有限公司的法定代表人。", "单位地址：杭州市西湖区文三路100号",
                   "统一社会信用代码：91330100MA2XXXXX1X"},
                  {"【", "〇", "□"},
                  {"已填入"}},
                 {{"我方参加（" + name + "）项目的投标", "承诺人：（测试科技有限公司）（盖章）", "法定代表人：（张三）"},
                  {"（　"},
                  {"已填入"}},
                 {{"测试科技有限公司郑重声明：我方参加" + name + "的投标"}, {"（投标人名称）", "（项目名称）"}, {"已填入"}},
             });
}

// A form's paragraph that a PDF page wraps over lines reaches the form as one
// paragraph, its blanks filled across the wrap.
TEST_F(FormBlanksCli, AParagraphThePdfPageWrapsIsOneParagraphOfTheForm) {
    const std::vector<std::string> lines = {
        "第一章 招标公告",
        "项目名称：河滨实验室设备采购项目",
        "项目编号：HB-2026-031",
        "第六章 投标文件格式",
        "一、法定代表人授权委托书",
        "致：河滨市第一医院：",
        "我______（姓名）系______（投标人名称）的法定代表人，现授权委托本单位在职职工______（姓名）以我方的名义参加"
        "河滨实验室设备采购项目的投标活动，并代表我方全权办理针对上述项目的投标、开标、评标、签约等具体事务和签署相关文件，"
        "我方对被授权人的签名事项负全部责任，在撤销授权的书面通知以前，本授权书一直有效。",
        "投标人：       （盖章）",
        "第七章 合同条款",
        "一、合同协议书",
    };
    const fs::path pdf = office_tender(env_.root() / "wrapped", lines, "pdf:writer_pdf_Export");
    if (pdf.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    auto w = write(pdf, {"法定代表人授权委托书"}, Agent::Team, false);
    ASSERT_EQ(w.html.size(), 1u);
    const std::string body = vorla_test::key_compact(w.html[0]);
    EXPECT_NE(body.find(vorla_test::key_compact(
                  "<p>我张三系测试科技有限公司的法定代表人，现授权委托本单位在职职工李四以我方的名义参加河滨实验室设备采购项目的投标活动，"
                  "并代表我方全权办理针对上述项目的投标、开标、评标、签约等具体事务和签署相关文件，我方对被授权人的签名事项负全部责任，"
                  "在撤销授权的书面通知以前，本授权书一直有效。</p>")),
              std::string::npos)
        << w.html[0];
}

// The published tenders: every blank whose value the project, the company or
// the team holds is filled, the agent is never the legal representative, and
// the exported PDF carries the filled forms.
TEST_F(FormBlanksCli, PublishedTenderT05) {
    if (vorla_test::shared_tenders_dir().empty()) GTEST_SKIP() << "the shared tenders are not there";
    auto w = write(vorla_test::shared_tenders_dir() / "t05.doc", {"投标函", "法定代表人授权委托书", "开标一览表"}, Agent::Team, true);
    check(w, {
                 {{"致：浙江省中医院：", "根据贵方为浙江省中医院荧光定量PCR仪等实验设备项目的招标公告/投标邀请书",
                   "（项目编号：0625-25215B86-5），测试科技有限公司在线提交资格证明文件",
                   "地址：杭州市西湖区文三路100号", "投标人名称:测试科技有限公司（盖章）</p>"},
                  {},
                  {"已填入", "留空待填：", "邮编", "开户银行"}},
                 {{"我张三系测试科技有限公司的法定代表人，现授权委托本单位在职职工李四以我方的名义参加浙江省中医院荧光定量PCR仪等实验设备项目的投标活动",
                   "职务：销售经理", "投标人：测试科技有限公司（盖章）"},
                  {"在职职工张三", "联合协议", "分包意向协议"},
                  {"被授权人身份证号码没有填"}},
                 {{"项目编号：0625-25215B86-5", "<td>杭州市西湖区文三路100号</td><td>91330100MA2XXXXX1X</td>",
                   "<td>投 标 总 价</td>", "投标人：测试科技有限公司（盖章）"},
                  {"总______价"},
                  {"金额请在打印稿上填写"}},
             });
}

TEST_F(FormBlanksCli, PublishedTenderT07) {
    if (vorla_test::shared_tenders_dir().empty()) GTEST_SKIP() << "the shared tenders are not there";
    auto w = write(vorla_test::shared_tenders_dir() / "t07.doc", {"投标函", "法定代表人授权委托书"}, Agent::Team, true);
    const std::string name = "温州医科大学附属第二医院特殊膳食（全营养配方食品--整蛋白型）";
    check(w, {
                 {{"<p>温州医科大学附属第二医院：</p>", "<p>浙江国际招投标有限公司：</p>",
                   "测试科技有限公司参加贵方组织的" + name + "（330000253210270000287-ZJ-2573350-11）招标的有关活动，并对" + name +
                       "进行投标。",
                   "供应商全称（盖单位公章或电子签章）：测试科技有限公司", "单位地址：杭州市西湖区文三路100号"},
                  {"法定代表人资格证明书", "浙江国际招投标有限公司：_"},
                  {"已填入采购人、投标人名称、项目名称、项目编号、地址。"}},
                 {{"致：浙江国际招投标有限公司：",
                   "我张三系测试科技有限公司的法定代表人，现授权委托本单位在职职工李四以我方的名义参加" + name + "项目的投标活动",
                   "被授权人姓名：李四", "职务：销售经理", "法定代表人姓名：张三", "供应商：测试科技有限公司（盖单位公章或电子签章）"},
                  {"在职职工张三", "中小企业声明函"},
                  {"被授权人身份证号码没有填"}},
             });
}

TEST_F(FormBlanksCli, PublishedTenderT04WithTheAgentByHisPost) {
    if (vorla_test::shared_tenders_dir().empty()) GTEST_SKIP() << "the shared tenders are not there";
    auto w = write(vorla_test::shared_tenders_dir() / "t04.docx",
                   {"法定代表人/单位负责人授权书", "法定代表人/单位负责人证明书"}, Agent::StaffPost, true);
    check(w, {
                 {{"<p>四川星海视听新媒体有限公司：</p>",
                   "本授权声明：测试科技有限公司（张三、______）授权李四、______为我方“2026-2027年四川IPTV业务视听内容元数据维护服务采购项目”"
                   "(项目编号：XHSTXMT-202605-CS02)采购项目活动的授权代表",
                   "供应商名称(盖章)：测试科技有限公司"},
                  {},
                  {}},
                 {{"单位名称：测试科技有限公司", "地址：杭州市西湖区文三路100号", "姓名：张三",
                   "本人系测试科技有限公司的法定代表人/单位负责人。就参加你公司组织的2026-2027年四川IPTV业务视听内容元数据维护服务采购项目"
                   "(项目编号：XHSTXMT-202605-CS02)采购项目"},
                  {"承诺及声明如下"},
                  {"留空待填：性别、年龄、法定代表人职务、身份证号"}},
             });
}

}  // namespace formtpl_blanks_cli_test

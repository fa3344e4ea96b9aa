// A notice of change delivered as a file of its own beside the tender ("更正公告.pdf",
// "澄清及修改通知（第1号）.docx", a notice named by its title only), both files added to one
// project and parsed through vorla-cli on a fresh data folder against a model that finds
// nothing: the times and amounts the notice states are the project's (the fill-in plan
// proposes them under the notice's name, the qualification check holds certificates against
// the moved deadline), the value they replaced is never proposed again, and what the notice
// does not change stays the tender's own. LibreOffice writes the files as Word and PDF.
#include <gtest/gtest.h>

#include <map>

#include "support/cli_fixture.hpp"
#include "support/struct_fixture.hpp"

namespace notice_files_cli_test {

namespace fs = std::filesystem;
using nlohmann::json;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

FixturePara p(const std::string& t) { return {t, 0, false}; }
FixturePara table(std::vector<std::vector<std::string>> rows) { return {"", 0, false, std::move(rows)}; }

// The tender: its notice with every key fact a notice may move.
FixtureCase tender() {
    return {"tender",
            {p("北岭市第一中学食堂设备采购项目"), p("招标文件"), p("第一章 招标公告"),
             p("北岭招标咨询有限公司受北岭市第一中学委托，对下列项目进行公开招标，欢迎合格的投标人参加。"),
             p("1.项目名称：北岭市第一中学食堂设备采购项目"), p("2.项目编号：BLZB-2027-018"), p("3.采购人：北岭市第一中学"),
             p("4.采购代理机构：北岭招标咨询有限公司"), p("5.预算金额：人民币150万元"), p("6.最高限价：人民币148万元"),
             p("7.投标截止时间：2027年3月10日9时30分"), p("8.开标时间：2027年3月10日9时30分"),
             p("9.递交地点：北岭市公共资源交易中心三楼第一开标室"), p("10.投标保证金：人民币壹万元"),
             p("第二章 投标人须知"), p("投标人应认真阅读招标文件的全部内容。")}};
}

struct NoticeCase {
    FixtureCase doc;
    const char* kind;       // "pdf" or "docx": the file the buyer published
    const char* name;       // the name it is added under
    const char* role;       // a role the writer sets, "" for none
    std::map<std::string, std::string> plan;  // the main file's plan: field → next ("" no entry)
    const char* check_date; // the qualification check's date
};

std::vector<NoticeCase> cases() {
    return {
        // Prose, as PDF: the old value quoted, the new one after the change's words; the opening follows.
        {{"notice-a",
          {p("北岭市第一中学食堂设备采购项目更正公告"), p("一、原公告的采购项目编号：BLZB-2027-018"),
           p("二、更正事项：原投标截止时间：2027年3月10日9时30分，现变更为：2027年3月24日9时30分；开标时间相应顺延至2027年3月24日9时30分。"),
           p("三、其他内容不变。"), p("四、联系方式：北岭招标咨询有限公司，电话0571-88886666。")}},
         "pdf",
         "更正公告.pdf",
         "",
         {{"deadline", "2027-03-24T09:30:00"}, {"code", "BLZB-2027-018"}, {"name", "北岭市第一中学食堂设备采购项目"}},
         "2027-03-24"},
        // A Word notice numbered by the buyer, the deadline put off in one sentence and a new budget stated.
        {{"notice-b",
          {p("澄清及修改通知（第1号）"), p("各潜在投标人："),
           p("现对北岭市第一中学食堂设备采购项目招标文件作如下澄清及修改："),
           p("1.投标截止时间延期至2027年4月2日14时00分，开标时间同投标截止时间。"),
           p("2.变更后的预算金额：人民币180万元。"), p("本通知为招标文件的组成部分，与招标文件具有同等效力。")}},
         "docx",
         "澄清及修改通知（第1号）.docx",
         "",
         {{"deadline", "2027-04-02T14:00:00"}, {"budget", "180"}, {"code", "BLZB-2027-018"}},
         "2027-04-02"},
        // A notice under a plain file name, known by its title; the writer marked nothing.
        {{"notice-c",
          {p("关于北岭市第一中学食堂设备采购项目的变更公告"), p("各投标人："),
           p("因故，本项目变更后的投标截止时间：2027年3月31日9时00分，变更后的开标时间：2027年3月31日9时00分。"),
           p("其余事项不变。")}},
         "docx",
         "附件1.docx",
         "",
         {{"deadline", "2027-03-31T09:00:00"}, {"budget", ""}, {"code", "BLZB-2027-018"}},
         "2027-03-31"},
        // A table of changes as PDF: the old column beside the new one, the ceiling and the deadline moved.
        {{"notice-e",
          {p("北岭市第一中学食堂设备采购项目变更公告"), p("现将招标文件变更内容公告如下："),
           table({{"序号", "变更事项", "原内容", "变更后内容"},
                  {"1", "投标截止时间", "2027年3月10日9时30分", "2027年3月27日9时30分"},
                  {"2", "预算金额", "人民币150万元", "人民币165万元"}}),
           p("除上述变更外，招标文件其他内容不变。")}},
         "pdf",
         "变更公告.pdf",
         "",
         {{"deadline", "2027-03-27T09:30:00"}, {"budget", "165"}, {"code", "BLZB-2027-018"}},
         "2027-03-27"},
        // A file the writer marked as an addendum though neither its name nor its title says so.
        {{"notice-d",
          {p("北岭市第一中学食堂设备采购项目"), p("补充说明事项如下："),
           p("原“投标截止时间：2027年3月10日9时30分”更正为“投标截止时间：2027年3月17日9时30分”。")}},
         "pdf",
         "附件2.pdf",
         "addendum",
         {{"deadline", "2027-03-17T09:30:00"}, {"code", "BLZB-2027-018"}},
         "2027-03-17"},
    };
}

class NoticeFilesCli : public vorla_test::CliFixture {
protected:
    json project(const std::string& name) { return ok("tender_create_project", {{"input", vorla_test::project_input(name)}}); }
    // Adds a file under `name` (copied there first) and parses it; answers its id.
    json add_and_parse(const json& project, const fs::path& made, const std::string& name) {
        const fs::path named = env_.root() / "in" / name;
        fs::create_directories(named.parent_path());
        fs::copy_file(made, named, fs::copy_options::overwrite_existing);
        auto saved = ok("tender_save_file", {{"projectId", project}, {"fileKind", "tender"}, {"srcPath", named.string()}});
        auto id = saved["file"]["id"];
        ok("tender_parse_file", {{"fileId", id}, {"confirmScanned", true}, {"confirmCost", true}, {"onProgress", "__CHANNEL__:1"}});
        return id;
    }
    static std::map<std::string, json> by_field(const json& plan) {
        std::map<std::string, json> out;
        for (const auto& e : plan) out[e["field"]] = e;
        return out;
    }
};

TEST_F(NoticeFilesCli, TheNoticesTimesAndAmountsAreTheProjectsWhicheverFileIsAppliedFrom) {
    const auto all = cases();
    std::vector<FixtureCase> docs{tender()};
    for (const auto& c : all) docs.push_back(c.doc);
    auto made = vorla_test::make_fixture_tenders(docs, env_.root() / "made");
    ASSERT_FALSE(made[0].docx.empty()) << "LibreOffice did not write the fixtures";
    int n = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& c = all[i];
        SCOPED_TRACE(c.name);
        auto pid = project("更正公告项目 " + std::to_string(++n));
        // The notice first in one project, the tender first in the next: the order of upload decides nothing.
        const bool notice_first = i % 2 == 1;
        const auto& f = made[i + 1];
        json notice, main;
        if (notice_first) notice = add_and_parse(pid, std::string(c.kind) == "pdf" ? f.pdf : f.docx, c.name);
        main = add_and_parse(pid, made[0].docx, "北岭一中食堂设备招标文件.docx");
        if (!notice_first) notice = add_and_parse(pid, std::string(c.kind) == "pdf" ? f.pdf : f.docx, c.name);
        if (*c.role) ok("tender_set_file_role", {{"id", notice}, {"role", c.role}});

        auto plan = by_field(ok("tender_fact_apply_plan", {{"fileId", main}}));
        for (const auto& [field, next] : c.plan) {
            if (next.empty()) {  // moved by no notice: the tender's own value
                ASSERT_TRUE(plan.count(field)) << field;
                EXPECT_EQ(plan[field]["next"], "150") << field;
                EXPECT_EQ(plan[field]["raw"].get<std::string>().find(c.name), std::string::npos) << plan[field]["raw"];
                continue;
            }
            if (!plan.count(field)) { ADD_FAILURE() << field << " not proposed"; continue; }
            EXPECT_EQ(plan[field]["next"], next) << field;
        }
        // Where the moved deadline comes from: the notice, by its name.
        EXPECT_EQ(plan["deadline"]["raw"].get<std::string>().rfind(c.name, 0), 0u) << plan["deadline"]["raw"];
        EXPECT_EQ(plan["code"]["raw"].get<std::string>().find(c.name), std::string::npos) << "the code is the tender's own";

        // Applied from the tender's file, the project takes the notice's deadline; the notice's plan then
        // has nothing older to propose, and the tender's neither.
        ok("tender_apply_facts", {{"fileId", main}, {"fields", {"deadline", "budget", "code", "name"}}});
        auto after = by_field(ok("tender_fact_apply_plan", {{"fileId", main}}));
        EXPECT_EQ(after.count("deadline"), 0u) << after["deadline"];
        auto of_notice = by_field(ok("tender_fact_apply_plan", {{"fileId", notice}}));
        EXPECT_EQ(of_notice.count("deadline"), 0u) << of_notice["deadline"];
        auto listed = ok("tender_list_projects", json::object());
        for (const auto& pr : listed)
            if (pr["id"] == pid) EXPECT_EQ(pr["deadline"], c.plan.at("deadline"));

        // With no deadline of its own, the project's qualification check holds the notice's.
        ok("tender_update_project", {{"id", pid}, {"input", vorla_test::project_input("x")}});
        EXPECT_EQ(ok("bid_qual_report", {{"projectId", pid}})["checkDate"], std::string(c.check_date));
    }
}

// A second file that is no notice (the tender's other volume) moves nothing; a project of one file
// proposes its own facts as before.
TEST_F(NoticeFilesCli, AFileThatIsNoNoticeMovesNothing) {
    FixtureCase volume{"volume",
                       {p("北岭市第一中学食堂设备采购项目招标文件（第二册 技术部分）"), p("第五章 技术要求"),
                        p("本册所述投标截止时间：2027年5月1日9时30分前另行通知的，以招标公告为准。"),
                        p("设备应符合国家标准。")}};
    auto made = vorla_test::make_fixture_tenders({tender(), volume}, env_.root() / "made");
    ASSERT_FALSE(made[0].docx.empty()) << "LibreOffice did not write the fixtures";
    auto single = project("单个文件");
    auto only = add_and_parse(single, made[0].pdf, "招标文件.pdf");
    auto plan = by_field(ok("tender_fact_apply_plan", {{"fileId", only}}));
    EXPECT_EQ(plan["deadline"]["next"], "2027-03-10T09:30:00");
    EXPECT_EQ(plan["budget"]["next"], "150");

    auto two = project("两册");
    auto main = add_and_parse(two, made[0].docx, "招标文件（第一册）.docx");
    auto second = add_and_parse(two, made[1].docx, "招标文件（第二册）.docx");
    auto both = by_field(ok("tender_fact_apply_plan", {{"fileId", main}}));
    EXPECT_EQ(both["deadline"]["next"], "2027-03-10T09:30:00");
    EXPECT_EQ(both["deadline"]["raw"].get<std::string>().find("招标文件"), std::string::npos) << both["deadline"]["raw"];
    (void)second;
}

}  // namespace notice_files_cli_test

// Practice samples of a project's chapters, the per-project choices, the sample
// block for prompts and the leftover-name check, over a real database.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "store/practice/practice_sample.hpp"
#include "store/records/setting.hpp"
#include "support/command_env.hpp"
#include "support/seed.hpp"
#include "support/temp_home.hpp"

namespace {

using nlohmann::json;
namespace practice = telka_desktop_lib::store::practice;

// Each TEST_F builds a new fixture and so its own CommandEnv; rows and ids from one test do not
// reach the next. Commands go through env.call as JSON, while documents and sections are written
// straight into the tables, which lets a test set up states without going through an import.
struct SampleFixture : ::testing::Test {
    vorla_test::CommandEnv env;

    // EXPECT is used because the gtest ASSERT macros cannot stand in a function that returns a
    // value. A failed call gives back a null json, so the error text is not parsed and the test
    // runs on to its own checks.
    json ok(const char* name, const json& args) {
        auto o = env.call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    // The body comes back whatever the outcome, so callers can compare the exact message.
    std::string fail(const char* name, const json& args) {
        auto o = env.call(name, args);
        EXPECT_FALSE(o.ok) << name << ": " << o.body;
        return o.body;
    }
    // A failed ASSERT leaves only this helper, not the calling test. The statement is printed to
    // show which insert went wrong.
    void exec(const std::string& sql) {
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(g.value().get().exec(sql).ok()) << sql;
    }
    int64_t company(const std::string& name) {
        return vorla_test::create_company(env, name);
    }
    int64_t project() {
        // These fields name no bidder. Tests that create a company first see it treated as the
        // project's own, and tests without a company see references only.
        return vorla_test::create_project(env, "新项目", "ZB-1", {{"category", "工程"}, {"status", "进行中"}});
    }
    // A document with one section; company NULL makes it a generic reference.
    int64_t doc(const std::string& name, const std::string& company_sql, const std::string& kind, int won,
                const std::string& category, const std::string& text, const std::string& sensitive = "[]") {
        // Values are pasted into the SQL, so a single quote in a name would break the statement.
        // company_sql goes in without quotes: "NULL" becomes a real NULL and "3" a company id.
        // created_at is the same for all rows, so documents made here differ in age only by their
        // id.
        exec("INSERT INTO practice_doc (name, company_id, project_kind, won, sensitive, created_at) VALUES ('" + name +
             "', " + company_sql + ", '" + kind + "', " + std::to_string(won) + ", '" + sensitive +
             "', '2026-01-01 10:00')");
        (void)category;
        (void)text;
        // The highest id is the row just inserted, because nothing else adds documents in between.
        return last_doc();
    }
    int64_t section(int64_t doc_id, const std::string& title, const std::string& category, const std::string& text) {
        // ord is 0 for each section, so two sections of one document are told apart by id and
        // text, not by position.
        exec("INSERT INTO practice_section (doc_id, ord, title, category, text) VALUES (" + std::to_string(doc_id) +
             ", 0, '" + title + "', '" + category + "', '" + text + "')");
        auto g = env.db().conn();
        // MAX over an empty table would be NULL; the insert above makes sure there is a row to
        // unwrap.
        return *g.value().get().query_i64("SELECT MAX(id) FROM practice_section").value();
    }
    int64_t last_doc() {
        auto g = env.db().conn();
        return *g.value().get().query_i64("SELECT MAX(id) FROM practice_doc").value();
    }
    void facts(int64_t project_id, const std::string& kind) {
        // json::array keeps the outer level a list with one object in it:
        // {"items":[{"key":"kind","value":"..."}]}. The setting key ends in the project id, so a
        // second write for the same project replaces the first.
        json f{{"items", json::array({{{"key", "kind"}, {"value", kind}}})}};
        auto g = env.db().conn();
        ASSERT_TRUE(telka_desktop_lib::store::setting::set(g.value().get(), "bid.facts." + std::to_string(project_id),
                                                           f.dump(), false)
                        .ok());
    }
};

TEST_F(SampleFixture, OwnTierBeatsReferenceOfSameKindAndKindBeatsWon) {
    int64_t co = company("甲建设公司");
    int64_t pid = project();
    facts(pid, "钢结构厂房");
    // This reference is both won and of the project's kind, so nothing but the tier can put an own
    // section ahead of it. The fact says 钢结构厂房 and the document 钢结构; they count as the same kind
    // only after normalising.
    doc("别家钢结构标", "NULL", "钢结构", 1, "", "");
    int64_t ref_sec = section(last_doc(), "质量保证措施", "quality", "别家的质量做法");
    doc("本单位房建标", std::to_string(co), "新建房建", 1, "", "");
    // This document is won but of another kind, which sets up the second pick below: there kind
    // has to outrank won.
    int64_t own_other_kind = section(last_doc(), "质量管理", "quality", "本单位房建质量做法");
    // Tiers come before kind.
    auto picks = ok("practice_chapter_samples", {{"projectId", pid}, {"chapters", {"第四章 质量保证措施"}}});
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0]["sectionId"], own_other_kind);
    EXPECT_EQ(picks[0]["tier"], "own");
    EXPECT_EQ(picks[0]["mode"], "auto");
    EXPECT_EQ(picks[0]["sameKind"], false);
    // The chapter number 第四章 does not disturb the classification, and the label is the category's
    // own text, not the title that was asked for.
    EXPECT_EQ(picks[0]["category"], "quality");
    EXPECT_EQ(picks[0]["categoryLabel"], "质量保证措施");
    // Within the own tier the same kind wins over a won document.
    doc("本单位钢结构标", std::to_string(co), "钢结构", 0, "", "");
    int64_t own_same = section(last_doc(), "质量", "quality", "本单位钢结构质量做法");
    picks = ok("practice_chapter_samples", {{"projectId", pid}, {"chapters", {"质量保证措施"}}});
    EXPECT_EQ(picks[0]["sectionId"], own_same);
    EXPECT_EQ(picks[0]["sameKind"], true);
    // Candidates: own first, then references; at most those of the category.
    auto cands = ok("practice_candidates", {{"projectId", pid}, {"category", "quality"}});
    // Both own sections come before ref_sec, though ref_sec matches the kind and is won. Inside
    // the own tier the order is that of the automatic pick, so own_same leads.
    ASSERT_EQ(cands.size(), 3u);
    EXPECT_EQ(cands[0]["sectionId"], own_same);
    EXPECT_EQ(cands[1]["sectionId"], own_other_kind);
    EXPECT_EQ(cands[2]["sectionId"], ref_sec);
    EXPECT_EQ(cands[2]["tier"], "reference");
    // Candidates are asked for by category, so there is no chapter title to return, and the mode
    // is manual even though no choice has been stored.
    EXPECT_EQ(cands[0]["chapter"], "");
    EXPECT_EQ(cands[0]["mode"], "manual");
    // The raw text is needed because nlohmann::json sorts object members by name when parsing,
    // which would hide the order in which the command writes them.
    auto raw = env.call("practice_candidates", json{{"projectId", pid}, {"category", "quality"}}.dump());
    // rfind with position 0 matches only at the start, so this is a prefix test that also pins the
    // member order.
    EXPECT_EQ(raw.body.rfind("[{\"chapter\":\"\",\"category\":\"quality\",\"categoryLabel\":", 0), 0u) << raw.body;
    EXPECT_NE(raw.body.find("\"mode\":\"manual\",\"sectionId\":"), std::string::npos);
}

TEST_F(SampleFixture, WonThenNewerThenLongerWithinATier) {
    int64_t pid = project();  // no company at all: generic references only
    doc("旧的中标", "NULL", "", 1, "", "");
    int64_t won = section(last_doc(), "安全", "safety", "短");
    doc("新的未中", "NULL", "", 0, "", "");
    // This section is newer and longer than the first one but not won, so the first pick shows
    // that won is compared before both.
    section(last_doc(), "安全", "safety", "更长的一段安全文字");
    // The asked title equals neither section title; the two meet through the category safety.
    auto picks = ok("practice_chapter_samples", {{"projectId", pid}, {"chapters", {"安全生产措施"}}});
    EXPECT_EQ(picks[0]["sectionId"], won);
    doc("更新的中标", "NULL", "", 1, "", "");
    int64_t d = last_doc();
    section(d, "安全一", "safety", "短");
    // Both sections belong to the same won document, so only length can separate them: 7
    // characters against 1. The earlier won section is as short as the losing one.
    int64_t longer = section(d, "安全二", "safety", "这一节更长一些");
    picks = ok("practice_chapter_samples", {{"projectId", pid}, {"chapters", {"安全生产措施"}}});
    EXPECT_EQ(picks[0]["sectionId"], longer);
    EXPECT_EQ(picks[0]["tier"], "reference");
}

TEST_F(SampleFixture, ChoicesSwitchOffChooseAndFallBack) {
    int64_t co = company("甲建设公司");
    int64_t other = company("乙公司");
    int64_t pid = project();
    doc("本单位标", std::to_string(co), "", 0, "", "");
    int64_t own = section(last_doc(), "施工方案", "method", "本单位方案");
    doc("乙的标", std::to_string(other), "", 0, "", "");
    // Same category and title as the own section, but owned by another company. It has to stay out
    // of both the manual and the automatic choice.
    int64_t foreign = section(last_doc(), "施工方案", "method", "乙的方案");
    doc("通用", "NULL", "", 0, "", "");
    int64_t generic = section(last_doc(), "进度", "schedule", "通用进度");

    // "other" is a valid result of classification but not a category one can choose for; the
    // message repeats the rejected code.
    EXPECT_EQ(fail("practice_choose", {{"projectId", pid}, {"category", "other"}, {"choice", 0}}),
              "没有这个章节类型：other");
    EXPECT_EQ(fail("practice_choose", {{"projectId", pid}, {"category", "method"}, {"choice", foreign}}),
              "这一章不属于本项目的投标人，也不是通用参考，不能选");
    // A section of another category is accepted.
    ok("practice_choose", {{"projectId", pid}, {"category", "method"}, {"choice", generic}});
    // The reply has one row per asked chapter, in the order asked. 结语 falls under "other" and
    // still gets a row, with null section and tier and an empty document name, so callers can
    // match rows by index.
    auto picks = ok("practice_chapter_samples", {{"projectId", pid}, {"chapters", {"主要施工方案", "结语"}}});
    EXPECT_EQ(picks[0]["mode"], "manual");
    EXPECT_EQ(picks[0]["sectionId"], generic);
    EXPECT_EQ(picks[1]["category"], "other");
    EXPECT_TRUE(picks[1]["sectionId"].is_null());
    EXPECT_TRUE(picks[1]["tier"].is_null());
    EXPECT_EQ(picks[1]["docName"], "");
    EXPECT_EQ(picks[1]["sameKind"], false);

    // Choice 0 means no sample for this category. It differs from null, which drops the entry and
    // brings back the automatic pick.
    ok("practice_choose", {{"projectId", pid}, {"category", "method"}, {"choice", 0}});
    picks = ok("practice_chapter_samples", {{"projectId", pid}, {"chapters", {"主要施工方案"}}});
    EXPECT_EQ(picks[0]["mode"], "off");
    EXPECT_TRUE(picks[0]["sectionId"].is_null());
    {
        auto g = env.db().conn();
        // An own method section exists, so the empty block comes from the stored 0 and not from a
        // lack of material. The inner scope ends the connection guard before the next command
        // runs.
        EXPECT_EQ(practice::chapter_sample_block(g.value().get(), pid, "主要施工方案", {}), "");
    }
    // A chosen section that is gone: manual mode, automatic pick.
    ok("practice_choose", {{"projectId", pid}, {"category", "method"}, {"choice", generic}});
    // Deleting by SQL leaves the stored choice pointing at an id that no longer exists.
    exec("DELETE FROM practice_section WHERE id=" + std::to_string(generic));
    picks = ok("practice_chapter_samples", {{"projectId", pid}, {"chapters", {"主要施工方案"}}});
    // The mode tells that an entry is stored, not that its section could be used; the section
    // itself comes from the automatic pick, which passes over the other company's.
    EXPECT_EQ(picks[0]["mode"], "manual");
    EXPECT_EQ(picks[0]["sectionId"], own);
    // Null removes the entry.
    ok("practice_choose", {{"projectId", pid}, {"category", "method"}, {"choice", nullptr}});
    picks = ok("practice_chapter_samples", {{"projectId", pid}, {"chapters", {"主要施工方案"}}});
    EXPECT_EQ(picks[0]["mode"], "auto");
    // An unreadable stored value counts as no choices and is replaced.
    exec("UPDATE setting SET value='{\"method\":\"x\"}' WHERE key='bid.practice." + std::to_string(pid) + "'");
    {
        auto g = env.db().conn();
        // The entry holds the string "x" where a number belongs. Loading gives an empty set of
        // choices instead of an error.
        EXPECT_TRUE(practice::load_choices(g.value().get(), pid).empty());
    }
    ok("practice_choose", {{"projectId", pid}, {"category", "safety"}, {"choice", 0}});
    auto g = env.db().conn();
    auto stored = g.value().get().query_text("SELECT value FROM setting WHERE key='bid.practice." +
                                              std::to_string(pid) + "'");
    // The whole object is compared, so a leftover "method" entry would show. The first star opens
    // the query result, the second the optional inside it.
    EXPECT_EQ(json::parse(**stored), json({{"safety", 0}}));
}

TEST_F(SampleFixture, ProjectWithoutBidderSeesOnlyReferences) {
    int64_t pid = project();  // no company exists, so there is no bidder
    doc("通用标", "NULL", "", 0, "", "");
    int64_t generic = section(last_doc(), "施工方法", "method", "做法");
    auto cands = ok("practice_candidates", {{"projectId", pid}, {"category", "method"}});
    ASSERT_EQ(cands.size(), 1u);
    EXPECT_EQ(cands[0]["sectionId"], generic);
    EXPECT_EQ(cands[0]["tier"], "reference");
    auto g = env.db().conn();
    auto ctx = practice::project_context(g.value().get(), pid);
    EXPECT_FALSE(ctx.company.has_value());
    // Without a company the own tier is simply empty: the call succeeds with no value, and the
    // generic section is not offered in its place.
    auto own = practice::auto_sample(g.value().get(), "method", ctx, true);
    ASSERT_TRUE(own.ok());
    EXPECT_FALSE(own->has_value());
}

TEST_F(SampleFixture, BlockHeadersNamesAndNarrowing) {
    // The sample is filled by hand, so the wording of the block can be checked without rows in the
    // database.
    practice::PracticeSample s;
    s.doc_name = "某中学标";
    s.section_title = "主要施工方案";
    // The first line is wrapped in ideographic spaces and followed by a blank line, to show how
    // the text is cleaned when it reaches the block.
    s.text = "　土方开挖采用反铲挖掘机分层开挖　\n\n钢筋工程按图下料\n模板采用木模板体系";
    s.same_kind = true;
    // Of the three lines with text only the one holding 钢筋工程 is kept. The expected string is the
    // whole block: one header line, a line feed, then the chosen lines, each with "- " before it.
    std::string block = practice::sample_block_text(s, {"钢筋工程"});
    EXPECT_EQ(block,
              "本单位做法样板｜出自本单位《某中学标》「主要施工方案」（同类工程）。本小节的施工工艺、组织方式、管理措施**沿用这里的做法**，按本项目的工程概况改写；样板里的旧项目信息以及旧项目的工期、工程量、人员一律不得出现，换成本项目的或写待补；样板没写到而本项目评分点要求的，照常补写。\n- 钢筋工程按图下料");
    // Nothing relevant: the first characters of the untrimmed text.
    s.reference = true;
    // The names run from 名0 to 名30, 31 in all, and the header lists the first 30. So 名29 is
    // followed directly by the closing bracket and 名30 does not appear.
    for (int i = 0; i < 31; ++i) s.sensitive.push_back("名" + std::to_string(i));
    block = practice::sample_block_text(s, {"屋面防水"});
    EXPECT_NE(block.find("通用参考写法｜出自别家标书《某中学标》「主要施工方案」，**只参考结构与要点"), std::string::npos);
    EXPECT_NE(block.find("（含：名0、名1、"), std::string::npos);
    EXPECT_NE(block.find("名29）"), std::string::npos);
    EXPECT_EQ(block.find("名30"), std::string::npos);
    // The text follows the header's line feed at once, so the leading ideographic space is gone.
    // There is no "- " either, because this is running text and not selected lines.
    EXPECT_NE(block.find("\n土方开挖采用"), std::string::npos);
    s.sensitive.clear();
    s.reference = false;
    s.same_kind = false;
    // An empty query list takes the same way as a query that matches nothing. With reference off
    // again, the header is the own-company one with the note for another kind of project.
    block = practice::sample_block_text(s, {});
    EXPECT_NE(block.find("（不同类工程，工艺不适用的不要照搬）"), std::string::npos);
    EXPECT_EQ(block.find("（含："), std::string::npos);
    // A long text without relevant lines is cut at 2500 characters.
    std::string long_text;
    for (int i = 0; i < 3000; ++i) long_text += "字";
    s.text = long_text;
    block = practice::sample_block_text(s, {});
    // The header is a single line, so everything after the first line feed is sample text. 字 takes
    // three bytes in UTF-8, so 2500 characters are 7500 of the 9000 bytes.
    EXPECT_EQ(block.substr(block.find('\n') + 1), std::string(long_text.substr(0, 2500 * 3)));
}

TEST(PracticeLines, SelectionChargesAtMost300AndKeepsTextOrder) {
    std::string l301;
    for (int i = 0; i < 301; ++i) l301 += "钢";
    // With the four characters in front the line has 305 characters, just over the 300 that one
    // line may use.
    l301 = "钢筋工程" + l301;
    std::vector<std::string> lines{"模板工程", l301, "钢筋工程验收", "无关"};
    // 第3章 is dropped from the query before matching. 模板工程 shares only 工程 with it and is left out,
    // so one common pair of characters is not enough for a longer query.
    auto out = practice::relevant_sample_lines(lines, {"第3章 钢筋工程"}, 2500);
    std::string cut = "- " + std::string(l301.substr(0, 300 * 3)) + "…";
    EXPECT_EQ(out, cut + "\n- 钢筋工程验收");
    // A budget that fits only the shorter line.
    out = practice::relevant_sample_lines(lines, {"钢筋工程"}, 100);
    // The long line does not fit into 100 and is passed over, not cut further, and the search goes
    // on to the 6-character line behind it.
    EXPECT_EQ(out, "- 钢筋工程验收");
    // Once the chapter number is removed nothing is left to search for, and the result is empty.
    EXPECT_EQ(practice::relevant_sample_lines(lines, {"第1章"}, 2500), "");
    // A two-character query matches every line that holds it.
    EXPECT_EQ(practice::relevant_sample_lines({"模板", "模具", "安装模板"}, {"模板"}, 2500), "- 模板\n- 安装模板");
    // Time-limit clause lines come first, as in the tender-line selection.
    EXPECT_EQ(practice::relevant_sample_lines({"模板工程", "接到报修后2小时内到达现场", "钢筋工程验收"}, {"钢筋工程"}, 2500),
              "- 接到报修后2小时内到达现场\n- 钢筋工程验收");
}

TEST(PracticeResidue, FindingsFollowTheFilters) {
    // Each name tries one filter. 李 has one character, 甲建设 is part of an own name, 招标人名 stands in
    // the tender text, and 阳光小区 is not in the body, which has only 阳光. 某某花园 is in both documents,
    // once with spaces around it.
    std::vector<practice::ResidueDoc> docs{
        {"新标书", {" 某某花园 ", "李", "甲建设", "阳光小区", "招标人名", "啊啊"}},
        {"旧标书", {"某某花园", "旧地址路"}},
    };
    // The single character and the blank entry hide none of the expected findings.
    std::vector<std::string> own{"甲建设集团有限公司", "张", " "};
    std::string body = "某某花园一期，某某花园二期；李四；甲建设；旧地址路；招标人名；阳光；啊啊啊";
    auto found = practice::residue_findings(docs, own, "本次招标人名为某单位", body);
    // A name found in several documents is reported once, under the first of them. The output
    // follows the order of the documents and of the names in each. 啊啊啊 holds 啊啊 once, because
    // matches do not overlap.
    EXPECT_EQ(found, (std::vector<std::string>{"「某某花园」（出自《新标书》）× 2", "「啊啊」（出自《新标书》）× 1",
                                               "「旧地址路」（出自《旧标书》）× 1"}));
    EXPECT_TRUE(practice::residue_findings(docs, own, "", "干干净净").empty());
    // After a match the search goes on behind it, so "aaaa" gives 2 and not the 3 of overlapping
    // matches.
    EXPECT_EQ(practice::count_occurrences("aaaa", "aa"), 2u);
}

TEST_F(SampleFixture, ResidueCheckUsesBidderStaffFactsAndTender) {
    int64_t co = company("甲建设集团");
    int64_t pid = project();
    // The staff name is what keeps 王五 out of the findings below.
    ok("staff_create", {{"companyId", co},
                        {"input",
                         {{"name", "王五"}, {"title", ""}, {"idCard", ""}, {"socialSecurity", ""}, {"certInfo", ""},
                          {"contractInfo", ""}}}});
    facts(pid, "新建房建");
    // A one-character fact value does not hide the names that hold it.
    {
        // This replaces the facts written just above, under the same key. 新城中学 is hidden as a fact
        // of this project, while 房 is too short to hide 老房小区.
        json f{{"items", json::array({{{"key", "kind"}, {"value", "房"}}, {{"key", "name"}, {"value", "新城中学"}}})}};
        auto g = env.db().conn();
        ASSERT_TRUE(telka_desktop_lib::store::setting::set(g.value().get(), "bid.facts." + std::to_string(pid),
                                                           f.dump(), false)
                        .ok());
    }
    // The column holds the names as JSON text. The first three are excused by staff, company and
    // facts in turn; the last two have no excuse.
    doc("旧标", "NULL", "", 0, "", "", "[\"王五\",\"甲建设\",\"新城中学\",\"老房小区\",\"旧项目部\"]");
    auto g = env.db().conn();
    auto r = practice::residue_check(g.value().get(), pid, "王五 甲建设 新城中学 老房小区 老房小区 旧项目部");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (std::vector<std::string>{"「老房小区」（出自《旧标》）× 2", "「旧项目部」（出自《旧标》）× 1"}));
}

}  // namespace

#include "store/records/tender.hpp"

namespace {

TEST_F(SampleFixture, ResidueSkipsNamesThatStandInTheTender) {
    const auto dir = vorla_test::make_temp_dir("vorla-residue");
    // The stub has no pages, so the tender text can come only from the cache saved below.
    std::ofstream(dir / "招标文件.pdf") << "%PDF-1.4\n%%EOF\n";
    int64_t fid = env.add_tender_file(dir / "招标文件.pdf");
    int64_t pid = 0;
    {
        auto g = env.db().conn();
        auto& c = g.value().get();
        pid = *c.query_i64("SELECT project_id FROM tender_file WHERE id=" + std::to_string(fid)).value();
        // The cache entry is saved together with the hash recorded for this very file.
        auto hash = *c.query_text("SELECT sha256 FROM tender_file WHERE id=" + std::to_string(fid)).value();
        telka_desktop_lib::store::extract::ExtractedDoc doc;
        doc.kind = "pdf";
        // 18 counts characters, not bytes: 11 in the first line, the line feed, and 6 in the
        // second. The document total is the same because there is one page.
        doc.pages.push_back({1, "招标人：某某花园管理处\n地址：新城路", 18});
        doc.page_count = 1;
        doc.char_count = 18;
        ASSERT_TRUE(telka_desktop_lib::store::tender::save_text_cache(c, fid, hash, doc).ok());
    }
    // 某某花园 is excused because the tender has it inside the longer 某某花园管理处.
    doc("早年的标", "NULL", "", 0, "", "", "[\"某某花园\",\"旧项目部\"]");
    doc("去年的标", "NULL", "", 0, "", "", "[\"旧项目部\",\"老城小区\"]");
    auto g = env.db().conn();
    auto r = practice::residue_check(g.value().get(), pid, "某某花园 旧项目部 旧项目部 老城小区");
    ASSERT_TRUE(r.ok()) << r.error();
    // Both documents name 旧项目部, and the finding goes to the one inserted later. The creation times
    // are equal, so here the newer id comes first.
    EXPECT_EQ(*r, (std::vector<std::string>{"「旧项目部」（出自《去年的标》）× 2", "「老城小区」（出自《去年的标》）× 1"}));
}

}  // namespace

// Outline nodes, outline suggestion from tenders read off PDF files,
// outline append, and the drawing-parameter check.
#include "bid_fixture.hpp"
#include "store/bid/drawparams.hpp"
#include "store/bid/outline.hpp"
#include "commands/bid_plan.hpp"
#include "store/bid/titles.hpp"
#include "support/word_maker.hpp"

namespace bid_test {

namespace longgen = telka_desktop_lib::store::longgen;
namespace outline = telka_desktop_lib::store::outline;
namespace drawparams = telka_desktop_lib::store::drawparams;

// Unknown members such as note are dropped, and the writer puts out all five known ones in a fixed
// order. Whole numbers come back as decimals, 2 as 2.0.
TEST(OutlineNodes, ReadAndWriteBack) {
    auto r = longgen::read_outline_nodes(R"([{"title":"A","weight":2,"pages":1.5,"note":1}])");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(longgen::write_outline_nodes(*r), R"([{"title":"A","weight":2.0,"pages":1.5,"locked":false,"children":[]}])");
    // The title is the one member an entry must have; the others fall back to 0.0, false and an
    // empty list.
    auto one_title = longgen::read_outline_nodes(R"([{"title":"施工方案"}])");
    ASSERT_TRUE(one_title.ok());
    EXPECT_EQ(longgen::write_outline_nodes(*one_title),
              R"([{"title":"施工方案","weight":0.0,"pages":0.0,"locked":false,"children":[]}])");
    EXPECT_EQ(longgen::write_outline_nodes(*longgen::read_outline_nodes(" [ ] ")), "[]");
    // Members may come in any order, and an unknown one may hold nested values, which are skipped
    // whole. A negative weight is kept.
    auto deep = longgen::read_outline_nodes(
        R"([{"children":[{"title":"b","locked":true,"weight":-1,"x":{"y":[1,{}]}}],"title":"a","pages":2.5}])");
    ASSERT_TRUE(deep.ok()) << deep.error();
    EXPECT_EQ(longgen::write_outline_nodes(*deep),
              R"([{"title":"a","weight":0.0,"pages":2.5,"locked":false,"children":[{"title":"b","weight":-1.0,"pages":0.0,"locked":true,"children":[]}]}])");
    // One bad entry refuses the whole text: a missing title at either level, a repeated or null
    // member, a wrong type, a top level that is no array of objects, or words after the closing
    // bracket.
    for (const char* bad : {R"([{"weight":1}])", R"([{"title":"a","title":"b"}])", R"([{"title":"a","pages":null}])",
                            R"([{"title":"a","children":[{"pages":1}]}])", R"({"title":"a"})", R"([1])",
                            R"([{"title":"a","locked":0}])", R"([{"title":"a"}] x)", R"([{"title":1}])"}) {
        auto b = longgen::read_outline_nodes(bad);
        EXPECT_FALSE(b.ok()) << bad;
    }
    // A repeated member can be seen just in the text, since a parsed json value has already
    // dropped one of the two.
    EXPECT_NE(longgen::read_outline_nodes(R"([{"title":"a","title":"b"}])").error().find("duplicate field `title`"),
              std::string::npos);
    // Deep nesting is refused, not a crash.
    std::string nest;
    // Each round opens one more children list, so the text is 300 levels deep and otherwise well
    // formed. Depth is the one reason to refuse it.
    for (int i = 0; i < 300; ++i) nest += "[{\"title\":\"x\",\"children\":";
    nest += "[]";
    for (int i = 0; i < 300; ++i) nest += "}]";
    EXPECT_FALSE(longgen::read_outline_nodes(nest).ok());
    // The argument-value reader follows the same rules.
    EXPECT_FALSE(longgen::read_outline_nodes_value(json::parse(R"([{"title":"a","pages":null}])")).ok());
    EXPECT_TRUE(longgen::read_outline_nodes_value(json::parse(R"([{"title":"a"}])")).ok());
}

// The two readers differ. The longgen one skips titles that are blank after trimming but returns
// the others untrimmed; the coverage one keeps a title of two spaces and skips just the empty one
// and the number. Unreadable text gives an empty list, not an error.
TEST(OutlineTitles, ReadersSkipWhatTheyMust) {
    namespace store = telka_desktop_lib::store;
    EXPECT_EQ(store::longgen::outline_titles(""), std::vector<std::string>{});
    EXPECT_EQ(store::longgen::outline_titles("nope"), std::vector<std::string>{});
    EXPECT_EQ(store::longgen::outline_titles(R"([{"title":"  "}])"), std::vector<std::string>{});
    EXPECT_EQ(store::longgen::outline_titles(R"([{"title":" 第1章 总体概述 "},{"x":1},2])"),
              std::vector<std::string>{" 第1章 总体概述 "});
    EXPECT_EQ(store::coverage::outline_titles(R"([{"title":"  "},{"title":""},{"title":3}])"),
              std::vector<std::string>{"  "});
}

TEST(OutlineSuggest, PureCases) {
    namespace gen = telka_desktop_lib::store::gen;
    // With neither tender nor items the qualification list falls back to eight standard chapters,
    // while the technical and business lists stay empty.
    auto s = outline::suggest({}, {});
    EXPECT_TRUE(s.technical.empty());
    EXPECT_TRUE(s.business.empty());
    ASSERT_EQ(s.qualification.size(), 8u);
    EXPECT_EQ(s.qualification.front(), "第1章 营业执照");
    EXPECT_EQ(s.qualification.back(), "第8章 其他资格证明文件");
    // Items 1 and 2 are close enough to share a chapter, the price item 3 does not belong in the
    // technical bid, item 4 has no score, and the title of item 5 is cut to 24 characters.
    std::vector<gen::PlanItem> items = {{"施工组织设计", "", "10分", 1},
                                        {"施工组织设计方案", "", "8分", 2},
                                        {"投标报价", "", "30分", 3},
                                        {"无分值项", "", "", 4},
                                        {"这是一个标题长度超过二十四个字的技术评分项目名称用于截断测试", "", "5分", 5}};
    s = outline::suggest({}, items);
    // A general chapter leads the list once there are items, so the first item becomes 第2章.
    EXPECT_EQ(s.technical, (std::vector<std::string>{"第1章 项目理解与总体技术方案", "第2章 施工组织设计",
                                                     "第3章 这是一个标题长度超过二十四个字的技术评分项目名称"}));
    // Item 2 has no chapter of its own but its id is listed, because the chapter of item 1 answers
    // it too.
    EXPECT_EQ(s.technical_ids, (std::vector<int64_t>{1, 2, 5}));
    // The bracketed remark goes with the colon and spaces behind it. The leading number stays;
    // taking that off is another step.
    EXPECT_EQ(outline::strip_format_suffix("一、投标函（格式）： "), "一、投标函");
    EXPECT_EQ(outline::strip_format_suffix("授权委托书（如有）"), "授权委托书");
}

class OutlineCmds : public BidEnv {
protected:
    // A tender written as text, printed to PDF by LibreOffice, stored and read
    // by the PDF reader; answers the project id, or 0 without LibreOffice.
    int64_t tender_project(const std::string& text) {
        // The counter gives each call its own directory, so a second tender in one test does not
        // meet the files of the first.
        auto dir = env_->root() / ("lo-" + std::to_string(++n_));
        std::filesystem::create_directories(dir);
        { std::ofstream(dir / "tender.txt") << text; }
        auto pdf = vorla_test::soffice_convert(dir / "tender.txt", "pdf", dir / "out");
        // An empty path and a path to no file both mean that nothing was converted; the caller
        // skips on 0.
        if (pdf.empty() || !std::filesystem::exists(pdf)) return 0;
        int64_t file_id = env_->add_tender_file(pdf);
        // The suggestion is asked for by project id alone, so the text has to be read into the
        // store before the id is handed out.
        auto r = env_->call("tender_extract_text", json{{"fileId", file_id}});
        EXPECT_TRUE(r.ok) << r.body;
        // The upload gives a file id, so the project it was put under is looked up in its row.
        return std::stoll(one("SELECT project_id FROM tender_file WHERE id=" + std::to_string(file_id)));
    }
    int n_ = 0;
};

TEST_F(OutlineCmds, SuggestFromLibreOfficeTenders) {
    // The sentence in the first chapter matters: it has the deposit receipt sealed with the price
    // table, which moves 投标保证金凭证 from the business list to the price list.
    int64_t p = tender_project(
        "第一章 招标公告\n本项目报价表与投标保证金凭证须单独密封。\n第六章 投标文件格式\n一、投标函（格式）\n"
        "投标人名称：\n二、法定代表人身份证明：\n姓名：\n三、开标一览表\n四、投标保证金凭证\n");
    if (p == 0) GTEST_SKIP() << "LibreOffice is not installed";
    auto s = ok("bid_outline_suggest", {{"projectId", p}});
    // Each list is numbered from 第1章 on its own, whatever number the form had in the tender, and
    // （格式） and the final colon are gone.
    EXPECT_EQ(s["business"], json::array({"第1章 投标函", "第2章 法定代表人身份证明"}));
    // The price forms, and what is sealed with the price, are the price document's outline.
    EXPECT_EQ(s["price"], json::array({"第1章 开标一览表", "第2章 投标保证金凭证"}));
    // No scoring items were stored for this project, so nothing feeds the technical list.
    EXPECT_EQ(s["technical"], json::array());
    EXPECT_EQ(s["qualification"].size(), 8u);
    // The order is read off the raw answer, as parsing would sort the members.
    auto raw = env_->call("bid_outline_suggest", json{{"projectId", p}}).body;
    EXPECT_LT(raw.find("\"technical\""), raw.find("\"business\""));
    EXPECT_LT(raw.find("\"qualification\""), raw.find("\"technicalIds\""));
    EXPECT_LT(raw.find("\"technicalIds\""), raw.find("\"price\""));
    // No tender text at all.
    auto none = ok("bid_outline_suggest", {{"projectId", project_}});
    EXPECT_EQ(none["qualification"][0], "第1章 营业执照");
    EXPECT_EQ(none["qualification"].size(), 8u);
    EXPECT_EQ(none["business"], json::array());
}

TEST_F(OutlineCmds, AppendAddsChaptersForUnplacedItems) {
    auto add_item = [&](const std::string& title) {
        exec("INSERT INTO parse_result (project_id, category, title, content, extra_json) VALUES (" +
             std::to_string(project_) + ", 'scoring', '" + title + "', '', '{\"score\":\"5分\"}')");
        // Nothing else writes to the table meanwhile, so the highest id is the row just added.
        return std::stoll(one("SELECT max(id) FROM parse_result"));
    };
    auto a = add_item("应急抢修响应机制");
    auto b = add_item("应急抢修响应机制及措施");
    // This title equals that of an outline chapter below, so the item must not bring a second one.
    auto covered = add_item("施工组织");
    auto id = doc();
    ok("bid_save_outline", {{"id", id}, {"outlineJson", R"([{"title":" 第1章 施工组织 ","extra":1},{"title":"第2章 质量"},{"title":" "}])"}});
    auto r = ok("bid_outline_append",
                {{"projectId", project_}, {"docType", "technical"}, {"scoringIds", {b, a, covered, a, 9999}}});
    // Five ids add one chapter: b and a are similar and share it, covered is answered by chapter
    // 1, the second a is a repeat, and 9999 does not exist. The shared chapter takes the title of
    // a although b comes first in the list. Numbering goes on from 2.
    EXPECT_EQ(r, json::array({"第1章 施工组织", "第2章 质量", "第3章 应急抢修响应机制响应"}));
    // The stored outline is rewritten in plain form: extra and the blank entry are gone and the
    // title is trimmed. The last newline comes from the sqlite3 program.
    EXPECT_EQ(sqlite3_cli("SELECT outline_json FROM bid_document WHERE id=" + std::to_string(id)),
              R"([{"title":"第1章 施工组织"},{"title":"第2章 质量"},{"title":"第3章 应急抢修响应机制响应"}])"
              "\n");
    // A project without a document of that type starts at chapter 1; an empty title.
    auto blank = add_item("");
    // An item without a title still gets a chapter, under the general name 补充响应.
    auto r2 = ok("bid_outline_append", {{"projectId", project_}, {"docType", "business"}, {"scoringIds", {blank}}});
    EXPECT_EQ(r2, json::array({"第1章 补充响应"}));
    // Unknown ids leave the list, rewritten in its plain form.
    auto r3 = ok("bid_outline_append", {{"projectId", project_}, {"docType", "technical"}, {"scoringIds", {12345}}});
    EXPECT_EQ(r3.size(), 3u);
}

TEST(DrawParams, FindingsTable) {
    // The drawing text comes first, the bid text second. 两层 and 3层 are compared as numbers, 2
    // against 3, which gives the finding. The header in 【】 names the source, reported without its
    // folder.
    auto f = drawparams::extract("【图纸/加固-01.dwg】\n碳纤维布粘贴两层", "采用碳纤维布粘贴3层加固。");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].name, "碳纤维布层数");
    EXPECT_EQ(f[0].body_value, "3层");
    EXPECT_EQ(f[0].drawing_values, (std::vector<std::string>{"2层"}));
    EXPECT_EQ(f[0].drawing_sources, (std::vector<std::string>{"加固-01.dwg"}));
    EXPECT_EQ(f[0].excerpt, "采用碳纤维布粘贴3层加固");
    // 三 and 3 are the same value, so there is no finding. Without drawing text there is nothing to
    // compare with.
    EXPECT_TRUE(drawparams::extract("碳纤维布贴三层", "碳纤维布贴3层").empty());
    EXPECT_TRUE(drawparams::extract("", "碳纤维布贴3层").empty());
    // Repeats are reported once; no headers give no sources.
    std::string body;
    // Ten sentences differ in their number but repeat the same parameter and value, so one finding
    // stands for all, with the excerpt from the first.
    for (int i = 0; i < 10; ++i) body += "第" + std::to_string(i) + "处碳纤维布粘贴3层。";
    f = drawparams::extract("碳纤维布粘贴2层", body);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].excerpt, "第0处碳纤维布粘贴3层");
    EXPECT_TRUE(f[0].drawing_sources.empty());
    // The required word, the gap widths and the floor test.
    EXPECT_TRUE(drawparams::extract("钢筋网面层厚度50mm", "面层厚度40mm").empty());
    // The same thickness now has 钢筋网 before it in the bid text as well; without that word, as in
    // the line above, 面层厚度 could mean another layer.
    EXPECT_EQ(drawparams::extract("钢筋网面层厚度50mm", "钢筋网面层厚度40mm").size(), 1u);
    // A comma between name and value breaks the link, so 共3层 is not read as the cloth's layers.
    EXPECT_TRUE(drawparams::extract("碳纤维布2层", "碳纤维布，共3层").empty());
    // 2层楼板 is a floor of the building and not a count of layers.
    EXPECT_TRUE(drawparams::extract("碳纤维布2层", "碳纤维布粘贴于梁底2层楼板").empty());
    // The value may also stand before the name.
    EXPECT_EQ(drawparams::extract("高强螺栓10.9级", "采用8.8级高强螺栓").at(0).body_value, "8.8级");
    std::string sixty;
    for (int i = 0; i < 54; ++i) sixty += "字";
    // The sentence runs past the limit, so the excerpt is its first 40 characters, 120 bytes here,
    // and an ellipsis. The value B级 itself lies behind the cut, yet the finding is still made.
    f = drawparams::extract("植筋胶A级", sixty + "植筋胶B级");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].excerpt, std::string(sixty.substr(0, 40 * 3)) + "…");
    // Number words besides the plain numerals are read too: 两 as 2 and 单 as 1.
    EXPECT_EQ(drawparams::capture_value("两"), "2");
    EXPECT_EQ(drawparams::capture_value("单"), "1");
}

}  // namespace bid_test

namespace bid_test {

namespace formtpl = telka_desktop_lib::store::formtpl;

// All lines are put on page 1 and paged is not set, so tests that need page starts build their
// lines themselves.
std::vector<telka_desktop_lib::store::clauses::TenderLine> tender_of(const std::vector<std::string>& texts) {
    std::vector<telka_desktop_lib::store::clauses::TenderLine> out;
    for (const auto& t : texts) out.push_back({1, t});
    return out;
}

// Title and section are joined by a bar, so one comparison covers both; a form outside any section
// ends in a bare bar.
std::vector<std::string> part_titles(const std::vector<formtpl::ResponsePart>& parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.push_back(p.title + "|" + p.section);
    return out;
}

TEST(ResponseParts, TheFourWays) {
    // Table of contents first, then the chapter itself; a business-part list.
    auto a = formtpl::response_parts(tender_of({"第六章 投标文件格式\t12", "第一章 须知", "第六章 投标文件格式",
                                                "商务部分", "1. 投标函", "致：招标人", "2. 开标一览表（如有）",
                                                "| 项目 | 报价 |", "3. 法定代表人身份证明（格式）", "5. 跳号表",
                                                "第七章 附录", "1. 其他"}));
    // A skipped number is a gap in the run, not a line of the form before (real tenders skip one: （七） to （九）).
    EXPECT_EQ(part_titles(a), (std::vector<std::string>{"投标函|商务部分", "开标一览表|商务部分",
                                                        "法定代表人身份证明|商务部分", "跳号表|商务部分"}));
    ASSERT_EQ(a.size(), 4u);
    // Lines between two form headings belong to the form above them, tables included. A form
    // directly followed by the next heading has none.
    EXPECT_EQ(a[0].lines, (std::vector<std::string>{"致：招标人"}));
    EXPECT_EQ(a[1].lines, (std::vector<std::string>{"| 项目 | 报价 |"}));
    EXPECT_TRUE(a[2].lines.empty());
    EXPECT_EQ(a[1].kind, formtpl::FormKind::Price);
    // Attachments; one alone is not enough.
    auto b = formtpl::response_parts(tender_of({"第八章 投标文件格式", "（一）资格审查响应文件", "附件1 投标函",
                                                "内容", "附件 2－1：报价表"}));
    // The number may have a second part after a full-width dash, as in 2－1, and a colon before the
    // title. The section comes from the line above the attachments.
    EXPECT_EQ(part_titles(b), (std::vector<std::string>{"投标函|资格审查响应文件", "报价表|资格审查响应文件"}));
    // Numeral headings: a bare list is discarded when the forms start again at one.
    auto d = formtpl::response_parts(tender_of({"第六章 投标文件格式", "一、投标函", "二、报价表", "三、资格证明",
                                                "一、投标函", "正文一", "正文二", "二十一、其他资料"}));
    // The first run of three is a list of contents, since 一 comes again. In the second run 二十一
    // does not follow 一, so it opens no form.
    EXPECT_EQ(part_titles(d), (std::vector<std::string>{"投标函|"}));
    EXPECT_TRUE(formtpl::response_parts(tender_of({"没有格式章"})).empty());
    // A table heading row is enough, and so are two lines that end in a colon with nothing to fill
    // them. No lines at all make no form.
    EXPECT_TRUE(formtpl::is_fillable_form({"| 序号 | 名称 |"}));
    EXPECT_TRUE(formtpl::is_fillable_form({"投标人名称：", "日期：  "}));
    EXPECT_FALSE(formtpl::is_fillable_form({"格式自定", "| a |"}));
    EXPECT_FALSE(formtpl::is_fillable_form({}));
    // Blanks drawn as underscores.
    EXPECT_TRUE(formtpl::is_fillable_form({"致：某某市第一人民医院", "项目名称：__________ 投标人：________（加盖单位章）"}));
    // One blank is too few; the form above has two on a single line, so blanks count rather than
    // lines.
    EXPECT_FALSE(formtpl::is_fillable_form({"致：某某市第一人民医院", "投标人：____（加盖单位章）"}));
    // ASCII and full-width underscores both count, in runs: four and three make two blanks, and
    // the run of two is too short.
    EXPECT_EQ(formtpl::underscore_blanks("本人____（姓名）系＿＿＿（投标人名称）的法定代表人，委托__为代理人"), 2u);
}

TEST(FormHeadings, AsBuyersWriteThem) {
    // Each line in a format chapter over a body with two blanks: the form it heads. A line that heads none (a
    // contents line, a sentence, a numbered line of a form's body) stands in the body of a form "1.投标函" before it.
    struct Row {
        std::string line;
        std::string title;
    };
    const std::vector<Row> rows{
        {"附件一 投标函", "投标函"},
        {"附件十五 廉洁承诺书", "廉洁承诺书"},
        {"附件十：投标保证金格式", "投标保证金"},
        {"附件二 法定代表人授权委托书（格式）", "法定代表人授权委托书"},
        {"附件3 开标一览表", "开标一览表"},
        {"附件一 投标函……………………12", ""},               // a contents line
        {"附件一所列资料应当真实有效，否则投标无效。", ""},  // a sentence
        {"15.投标函格式", "投标函"},
        {"7.法定代表人授权委托书格式", "法定代表人授权委托书"},
        {"3. 法定代表人身份证明", "法定代表人身份证明"},
        {"4．投标保证金（格式）", "投标保证金"},
        {"（二）授权委托书", "授权委托书"},
        {"二、开标一览表（报价表）", "开标一览表"},
        {"（三）股东成员组成说明书，加盖单位章；或打印有股东成员名称的相关页面", "股东成员组成说明书"},
        {"2.我方承诺按招标文件要求提供服务", ""},  // a numbered line of the form's body
        {"1. 投标报价：", ""},
        {"5.投标函格式\t23", ""},
    };
    for (const auto& r : rows) {
        // An empty title means the line opens no form. It is placed inside the form "1.投标函", and
        // that must stay the one form found.
        if (r.title.empty()) {
            auto parts = formtpl::response_parts(
                tender_of({"第六章 投标文件格式", "1.投标函", "致：招标人", r.line, "投标人名称：", "日期："}));
            EXPECT_EQ(part_titles(parts), std::vector<std::string>{"投标函|"}) << r.line;
            continue;
        }
        // Here the line stands directly below the chapter heading, so the form can come from
        // nothing else, and the two blank lines must end up as its body.
        auto parts = formtpl::response_parts(tender_of({"第六章 投标文件格式", r.line, "投标人名称：", "日期："}));
        // The count has to hold before parts[0] is read, hence the assertion that stops the test.
        ASSERT_EQ(parts.size(), 1u) << r.line << ": " << ::testing::PrintToString(part_titles(parts));
        EXPECT_EQ(parts[0].title, r.title) << r.line;
        EXPECT_EQ(parts[0].lines, (std::vector<std::string>{"投标人名称：", "日期："})) << r.line;
    }
    // Attachments after a form's own words are forms of their own.
    auto annexed = formtpl::response_parts(
        tender_of({"第六章 投标文件格式", "一、资格声明", "致：招标人", "附件一 投标函", "投标人名称：", "日期："}));
    // The attachment heading ends 资格声明 although it uses another numbering style than 一、.
    EXPECT_EQ(part_titles(annexed), (std::vector<std::string>{"资格声明|", "投标函|"}));
}

TEST(FormHeadings, FormatChapterByItsBodyHeading) {
    struct Row {
        std::string line;
        bool heading;
    };
    // Spaces between the characters and a bracketed remark are accepted. A page number, after a
    // tab, a space or leader dots, marks a contents line, and words running on after the title
    // mark a reference to the chapter.
    const std::vector<Row> rows{
        {"第六章 投标文件格式", true},
        {"第八章  响应文件格式", true},
        {"第 六 章  投 标 文 件 格 式", true},
        {"第六章 投标文件格式（附件）", true},
        {"第六部分 应提交的有关格式范例", true},
        {"第六章 投标文件格式\t39", false},
        {"第六章 投标文件格式…………………………39", false},
        {"第六章 投标文件格式 39", false},
        {"第六章“投标文件格式”规定的格式填写，并按要求签字盖章", false},
        {"第六章投标文件格式中规定的各类表格均须填写完整", false},
        {"第三章 评标办法", false},
    };
    // The lines below the heading are the same in all rows, so whether a form is found depends on
    // the first line alone.
    for (const auto& r : rows) {
        auto parts = formtpl::response_parts(tender_of({r.line, "一、投标函", "投标人名称：", "日期："}));
        EXPECT_EQ(part_titles(parts), r.heading ? std::vector<std::string>{"投标函|"} : std::vector<std::string>{}) << r.line;
    }
}

TEST(FormHeadings, FormsOfTheChapterAndNothingBeyondIt) {
    struct Row {
        std::string name;
        std::vector<std::string> lines;
        std::vector<std::string> parts;
        std::vector<std::string> business;
    };
    // The traps are headings from other chapters with the same numbering, a reference to the
    // format chapter at the start of a wrapped line, body lines numbered 1. and 2. inside forms 15
    // and 16, and chapter headings split after the number.
    const std::vector<Row> rows{
        {"contents entry, a wrapped reference, attachments in Chinese numerals",
         {"目录", "第二章 投标人须知\t5", "第六章 投标文件格式\t39", "第二章 投标人须知", "一、总则", "1.1 项目概况",
          "投标文件应按", "第六章“投标文件格式”要求编写。", "二、评标程序", "三、投标文件的编制", "第六章 投标文件格式",
          "附件一 投标函", "致：某某采购中心", "投标人名称：", "附件二 法定代表人身份证明", "姓名：", "附件三 授权委托书格式",
          "本人（姓名）系（投标人名称）的法定代表人", "附件四 开标一览表", "| 项目名称 | 投标报价 |",
          "第七章 合同条款", "一、合同协议书", "二、通用条款"},
         {"投标函|", "法定代表人身份证明|", "授权委托书|", "开标一览表|"},
         {"第1章 投标函", "第2章 法定代表人身份证明", "第3章 授权委托书"}},
        {"numbered forms that start above one, numbered body lines",
         {"第五章 投标文件格式", "15.投标函格式", "致：某某采购中心", "1.我方已仔细研究招标文件的全部内容。",
          "2.我方承诺在投标有效期内不撤销投标文件。", "16.法定代表人授权委托书格式", "被授权人：", "17.开标一览表",
          "| 序号 | 名称 | 报价 |"},
         {"投标函|", "法定代表人授权委托书|", "开标一览表|"},
         {"第1章 投标函", "第2章 法定代表人授权委托书"}},
        {"a heading split over two lines, numeral forms with and without 格式",
         {"第六章", "投标文件格式", "一、投标函格式", "投标人名称：", "二、开标一览表（报价表）", "| 序号 | 报价 |",
          "三、法定代表人授权委托书", "被授权人：", "第七章", "合同条款", "一、合同协议书"},
         {"投标函|", "开标一览表|", "法定代表人授权委托书|"},
         {"第1章 投标函", "第2章 法定代表人授权委托书"}},
    };
    // The same lines go through the form reader and the suggestion. The business list is the forms
    // without 开标一览表, which belongs to the price document, numbered afresh so that no gap is left.
    for (const auto& r : rows) {
        EXPECT_EQ(part_titles(formtpl::response_parts(tender_of(r.lines))), r.parts) << r.name;
        EXPECT_EQ(outline::suggest(tender_of(r.lines), {}).business, r.business) << r.name;
    }
}

TEST_F(OutlineCmds, ReorderKeepsSameTitlesInBodyOrder) {
    auto id = doc();
    ok("bid_save_outline", {{"id", id}, {"outlineJson", R"([{"title":"甲"},{"title":"乙"}])"}});
    // The digits behind the headings tell the two 乙 chapters apart after the move.
    save(id, "<h2>乙</h2>1<h2>甲</h2>2<h2>乙</h2>3");
    EXPECT_EQ(ok("bid_reorder_chapters", {{"projectId", project_}, {"docType", "technical"}}),
              json::array({"甲", "乙", "乙"}));
    // 甲 moves to the front by the outline, and the two 乙 follow in the order they had, 1 before 3.
    // The digits travel with their headings, and the blocks are joined by newlines.
    EXPECT_EQ(ok("bid_get", {{"id", id}})["content"], "<h2>甲</h2>2\n<h2>乙</h2>1\n<h2>乙</h2>3");
}

// A number, a missing member and a value that is no object all give an empty string instead of an
// exception, so the reader can be used on unchecked input.
TEST(JsonStringField, OnlyStringMembers) {
    EXPECT_EQ(telka_desktop_lib::commands::json_string_field(json{{"a", "x"}}, "a"), "x");
    EXPECT_EQ(telka_desktop_lib::commands::json_string_field(json{{"a", 1}}, "a"), "");
    EXPECT_EQ(telka_desktop_lib::commands::json_string_field(json::array({"a"}), "a"), "");
    EXPECT_EQ(telka_desktop_lib::commands::json_string_field(json{{"b", "x"}}, "a"), "");
}

}  // namespace bid_test

namespace bid_test {

TEST(OutlineSuggest, BusinessSources) {
    // A business index table with a single main row falls through to the format chapter.
    auto s = outline::suggest(tender_of({"商务部分", "目录索引表", "| 序号 | 名称 |", "| 1 | 投标函 |",
                                         "| 1.1 | 附表 |", "第六章 投标文件格式", "一、授权委托书", "二、承诺书"}),
                              {});
    // Row 1.1 is a sub-row and does not count, which leaves one main row, too few for an index.
    EXPECT_EQ(s.business, (std::vector<std::string>{"第1章 授权委托书", "第2章 承诺书"}));
    // An index table of two main rows is taken, sub-rows and 如有 marks dropped.
    s = outline::suggest(tender_of({"商务部分", "目录", "| 序号 | 名称 |", "| 1 | 投标函（如有） |", "| 1.1 | 附 |",
                                    "| 2 | 技术偏离表 |", "| 3 | 资信证明 |", "正文"}),
                         {});
    // Numbering follows the main rows 1, 2 and 3. 技术偏离表 stays in the business list since the
    // bidder's own index puts it there.
    EXPECT_EQ(s.business, (std::vector<std::string>{"第1章 投标函", "第2章 技术偏离表", "第3章 资信证明"}));
    // A composition list with an over-long entry is refused; the next marker's list is taken.
    s = outline::suggest(tender_of({"投标文件构成如下：", "（1）投标函；", "（2）这一条目的名称非常非常长超过了二十四个字的限制所以整张清单作废",
                                    "另：响应文件组成", "（1）投标函；", "（2）授权书；", "（3）报价表。"}),
                         {});
    // 报价表 is a price form and is left out, so three entries give two chapters. The marks at the
    // end of the entries are cut off.
    EXPECT_EQ(s.business, (std::vector<std::string>{"第1章 投标函", "第2章 授权书"}));
    // The format chapter's one form beside its price form is the business bid's chapter (else the bid has no
    // 投标函 to write); the price form is the price document's.
    s = outline::suggest(tender_of({"第六章 投标文件格式", "一、投标函", "二、开标一览表"}), {});
    EXPECT_EQ(s.business, (std::vector<std::string>{"第1章 投标函"}));
    // The price form starts the numbering of its own list again at 第1章.
    EXPECT_EQ(s.price, (std::vector<std::string>{"第1章 开标一览表"}));
    // A composition list with one survivor gives no list.
    s = outline::suggest(tender_of({"投标文件组成如下：", "（1）投标函；", "（2）报价表。"}), {});
    // 报价表 goes to the price side first, and the single entry left is too little to call a list.
    EXPECT_TRUE(s.business.empty());
    // A format chapter of one form alone gives none either.
    s = outline::suggest(tender_of({"第六章 投标文件格式", "一、投标函", "致：__________"}), {});
    EXPECT_TRUE(s.business.empty());
}

TEST(OutlineSuggest, QualificationFromPartsAndTable) {
    auto s = outline::suggest(tender_of({"第八章 投标文件格式", "（一）资格审查响应文件", "附件1 营业执照", "附件2 质疑函",
                                         "附件3 资质证书"}),
                              {});
    // 质疑函 is no proof of qualification and is dropped; the numbers close up, so 附件3 becomes 第2章.
    EXPECT_EQ(s.qualification, (std::vector<std::string>{"第1章 营业执照", "第2章 资质证书"}));
    s = outline::suggest(tender_of({"| 1 | 资格证明文件 |", "| 1.1 | 营业执照（如有） |", "| 1.2 | 安全生产许可证 |",
                                    "| 2 | 商务文件 |", "| 2.1 | 投标函 |"}),
                         {});
    // The sub-rows under 资格证明文件 are taken until main row 2 starts another group, so 投标函 stays out.
    EXPECT_EQ(s.qualification, (std::vector<std::string>{"第1章 营业执照", "第2章 安全生产许可证"}));
}

TEST(ResponseParts, FormatSectionsWay) {
    // PDF pages: a form's name as the first line of its page starts it.
    std::vector<telka_desktop_lib::store::clauses::TenderLine> lines = {
        {1, "第六章 响应文件格式"}, {1, "一、商务文件格式"}, {1, "1. 封面"}, {1, "封面内容"}, {2, "2. 投标函"},
        {2, "致招标人："}, {2, "1. 我方承诺"}, {3, "3. 投标保证金"}, {4, "法定代表人授权书"}, {4, "授权内容"},
        {5, "二、技术文件格式"}, {5, "1. 技术方案"}, {5, "方案正文"}};
    // The flag says that the page numbers are real, which lets the first line of a page count as a
    // heading.
    for (auto& l : lines) l.paged = true;
    auto parts = formtpl::response_parts(lines);
    // The cover is a form of its own: tenders prescribe it (投标文件封面, 资格证明/商务技术/报价文件封面).
    EXPECT_EQ(part_titles(parts),
              (std::vector<std::string>{"封面|商务文件格式", "投标函|商务文件格式", "投标保证金|商务文件格式",
                                        "法定代表人授权书|商务文件格式", "技术方案|技术文件格式"}));
    ASSERT_EQ(parts.size(), 5u);
    // "1. 我方承诺" stays in the body of form 2, because its number goes back instead of on to 3.
    EXPECT_EQ(parts[1].lines, (std::vector<std::string>{"致招标人：", "1. 我方承诺"}));
    // 法定代表人授权书 has no number and is a form because it opens page 4. It also ends the deposit form
    // on page 3.
    EXPECT_EQ(parts[3].lines, (std::vector<std::string>{"授权内容"}));
    // The second section starts its numbering again at 1, and its form is of the technical kind.
    EXPECT_EQ(parts[4].kind, formtpl::FormKind::Technical);
}

}  // namespace bid_test

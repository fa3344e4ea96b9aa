// The pure steps between a chunk of tender text and the saved items: score
// texts, matching keys, labels, the extraction prompt, quote location, the
// reply reader and the rule items.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "store/records/parse.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
using parse::ExtractedItem;

namespace steps_test {

std::string read_golden(const std::string& name) {
    std::ifstream in(std::string(VORLA_TESTS_DIR) + "/parse/golden/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::u32string u32(const std::string& s) { return parse::halfwidth(s); }

}  // namespace steps_test

using namespace steps_test;

TEST(ScoreText, TableOfReadings) {
    struct Row {
        const char* text;
        std::optional<double> min, max;
        const char* unit;
        const char* display;
        bool review;
    };
    const Row rows[] = {
        {"8-12分", 8, 12, "point", "8~12分", false},
        {"10%", 10, 10, "percent", "10%", false},
        {"１０％", std::nullopt, std::nullopt, "", "待人工核（原文：１０％）", true},
        {"满分20分，每项2分", 2, 20, "point", "2~20分", false},
        {"0.5", 0.5, 0.5, "point", "0.5分", false},
        {"3.0", 3, 3, "point", "3分", false},
        {"-", std::nullopt, std::nullopt, "", "待人工核", true},
        {"   ", std::nullopt, std::nullopt, "", "待人工核", true},
        {"待定", std::nullopt, std::nullopt, "", "待人工核（原文：待定）", true},
        {"总分的5%，最高3分", 3, 5, "percent", "3~5%", false},
    };
    for (const auto& r : rows) {
        auto s = parse::parse_score_text(r.text);
        EXPECT_EQ(s.min, r.min) << r.text;
        EXPECT_EQ(s.max, r.max) << r.text;
        EXPECT_EQ(s.unit, r.unit) << r.text;
        EXPECT_EQ(s.display, r.display) << r.text;
        EXPECT_EQ(s.needs_review, r.review) << r.text;
    }
    EXPECT_EQ(parse::find_numbers("1.5.3"), (std::vector<double>{1.5, 3}));
    EXPECT_EQ(parse::find_numbers(".5 -5 1,200 12."), (std::vector<double>{5, 5, 1, 200, 12}));
    EXPECT_EQ(parse::extra_score(R"({"score":10})"), "10");
    EXPECT_EQ(parse::extra_score(R"({"score":" 8分 "})"), " 8分 ");
    EXPECT_EQ(parse::extra_score("{broken"), "-");
    EXPECT_EQ(parse::extra_score(""), "-");
    EXPECT_EQ(parse::extra_score(R"({"score":null})"), "-");
}

TEST(ParseRecord, MatchKeysLabelsAndAnchors) {
    EXPECT_EQ(parse::match_key("投标截止时间："), parse::match_key("投标\u3000截止时间"));
    EXPECT_EQ(parse::match_key("Bid Deadline"), parse::match_key("bid deadline."));
    EXPECT_NE(parse::match_key("（一）资格"), parse::match_key("(一)资格"));
    EXPECT_EQ(parse::match_key("ＡＢＣ"), "ａｂｃ");
    EXPECT_EQ(parse::match_key("ΣΑΣ Straße"), "σασstraße");
    EXPECT_EQ(parse::match_key("İ"), "i\u0307");
    EXPECT_EQ(parse::match_key(" ,.:、。，："), "");

    EXPECT_EQ(parse::anchor_kind("a.DOCX", ""), "segment");
    EXPECT_EQ(parse::anchor_kind("a.docx.pdf", ""), "page");
    EXPECT_EQ(parse::anchor_kind("docx", ""), "page");
    EXPECT_EQ(parse::anchor_kind("a.pdf", "DocX"), "segment");
    EXPECT_EQ(parse::anchor_kind("a.docx", "pdf"), "page");
    EXPECT_EQ(parse::anchor_label("page", 12), "P.12");
    EXPECT_EQ(parse::anchor_label("segment", 26), "约第 26 段");
    EXPECT_EQ(parse::anchor_label("segment", std::nullopt), "");

    EXPECT_EQ(parse::status_label("ai", "ai"), "AI抽取");
    EXPECT_EQ(parse::status_label("doubt", "ocr"), "存疑·OCR识别");
    EXPECT_EQ(parse::status_label("confirmed", "manual"), "已确认·人工新增");
    EXPECT_EQ(parse::status_label("whatever", "edited"), "AI抽取·人工修改");
}

TEST(ParseRecord, UserScoreExtras) {
    EXPECT_EQ(parse::item_extras(" 8 ", ""), R"({"score":8})");
    EXPECT_EQ(parse::item_extras("2.5", ""), R"({"score":2.5})");
    EXPECT_EQ(parse::item_extras("8-12分", ""), R"({"score":"8-12分"})");
    EXPECT_EQ(parse::item_extras("inf", ""), R"({"score":"inf"})");
    EXPECT_EQ(parse::item_extras("", "0.3"), R"({"weight":"0.3"})");
    EXPECT_EQ(parse::item_extras("10", "30%"), R"({"score":10,"weight":"30%"})");
    EXPECT_EQ(parse::item_extras(" ", " "), "");
    std::string big = parse::item_extras("1e300", "");
    EXPECT_EQ(big.rfind(R"({"score":1)", 0), 0u) << big;
    EXPECT_EQ(big.find('"', 9), std::string::npos) << "a number, not a text: " << big;
}

TEST(ExtractionPrompt, SystemMessageIsByteExact) {
    std::string all = parse::extraction_system_prompt({});
    EXPECT_EQ(all, read_golden("extraction_system_all.txt"));
    EXPECT_EQ(all.size(), 2828u);
    EXPECT_EQ(parse::extraction_system_prompt({"scoring"}), read_golden("extraction_system_scoring.txt"));
    std::string mats = parse::extraction_system_prompt({"materials"});
    EXPECT_NE(mats.find("JSON 顶层固定 1 个键：\"materials\"(应标需提交材料)。"), std::string::npos);
    EXPECT_EQ(mats.find("basic 的 title"), std::string::npos);
    EXPECT_EQ(mats.find("scoring 元素"), std::string::npos);
    std::string none = parse::extraction_system_prompt({"nothing"});
    EXPECT_NE(none.find("JSON 顶层固定 0 个键：。"), std::string::npos);

    auto one = parse::extraction_prompt("TEXT", std::make_pair(1u, 1u), {});
    auto absent = parse::extraction_prompt("TEXT", std::nullopt, {});
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].role, "system");
    EXPECT_EQ(one[1].role, "user");
    EXPECT_EQ(one[1].content, "招标文件文本如下：\nTEXT");
    EXPECT_EQ(absent[1].content, one[1].content);
    auto part = parse::extraction_prompt("TEXT", std::make_pair(2u, 5u), {});
    EXPECT_EQ(part[1].content,
              "以下是同一份招标文件的**第 2 部分（共 5 部分）**。请只抽取这段文本里真实出现的内容，不要补充、不要推测其它部分可能有什么；这段没写到的类给空数组。\n招标文件文本如下：\nTEXT");
}

TEST(ExtractionPrompt, PageMarkedText) {
    extract::ExtractedDoc doc;
    doc.kind = "DOCX";
    doc.pages = {{3, "  甲乙  ", 0}, {7, "   ", 0}, {9, "丙丁", 0}};
    EXPECT_EQ(parse::render_pages_text(doc, 100), "\n[第3段]\n甲乙\n[第9段]\n丙丁");
    EXPECT_EQ(parse::render_pages_text(doc, 0), "\n[第3段]\n甲乙\n…（文本过长，已截断）");
    doc.kind = "pdf";
    EXPECT_EQ(parse::render_pages_text(doc, 14), "\n[第3页]\n甲乙\n[第9页]\n丙丁\n…（文本过长，已截断）");
    doc.pages = {{1, " ", 0}};
    EXPECT_EQ(parse::render_pages_text(doc, 0), "");
}

TEST(QuoteLocation, NormalisedSearchAndPieces) {
    auto text = u32("投标保证金为人民币５万元");
    EXPECT_EQ(parse::find_quote_positions(text, "投标保证金为人民币 5 万元"), (std::vector<size_t>{0}));
    auto quoted = u32("须提供「营业执照」副本、税务登记证");
    EXPECT_FALSE(parse::find_quote_positions(quoted, "须提供“营业执照”副本,税务").empty());
    auto five = u32("本条投标保证金另行缴纳");
    EXPECT_TRUE(parse::find_quote_positions(five, "投标保证金").empty());
    EXPECT_FALSE(parse::find_quote_positions(five, "投标保证金另").empty());
    auto pieces = u32("详见投标人须知前附表第3条，逾期送达的不予受理");
    EXPECT_EQ(parse::find_quote_positions(pieces, "投标人须知前附表...不予受理"), (std::vector<size_t>{2}));
    EXPECT_TRUE(parse::find_quote_positions(pieces, "投标人须知…否决").empty());
    EXPECT_TRUE(parse::find_quote_positions(pieces, "……").empty());

    auto a = parse::anchor_text("前言文字甲乙\n[第3页]\n甲乙丙丁戊己\n[第4页]\n甲乙丙丁戊己\n[第１２页]\n庚");
    auto pos = parse::find_quote_positions(a.chars, "甲乙丙丁戊己");
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_EQ(a.pages[pos[0]], std::optional<uint32_t>(3));
    EXPECT_EQ(a.pages[pos[1]], std::optional<uint32_t>(4));
    EXPECT_EQ(a.pages[0], std::nullopt);
    EXPECT_EQ(a.pages.back(), std::nullopt) << "a full-width page number clears the page";

    // The stored quote is the page's own text where the model changed blanks or full-width forms,
    // cut at the page's end and before a Word heading line.
    const std::string chunk = "\n[第3页]\n投标人须提交　营业执照（副本）复印件，\n并加盖公章。\n[第4页]\n其余\n# 第二章 说明";
    auto b = parse::anchor_text(chunk);
    const std::pair<const char*, const char*> rows[] = {
        {"投标人须提交营业执照(副本)复印件,", "投标人须提交　营业执照（副本）复印件，"},
        {"营业执照(副本)复印件,并加盖公章.", "营业执照（副本）复印件，\n并加盖公章。"},
        {"并加盖公章。其余", "并加盖公章。"},
        {"其余 # 第二章 说明", "其余"},
    };
    for (const auto& [quote, page_text] : rows) {
        auto at = parse::find_quote_positions(b.chars, quote);
        ASSERT_EQ(at.size(), 1u) << quote;
        EXPECT_EQ(parse::verbatim_at(chunk, b, at[0], parse::halfwidth(quote).size()), page_text) << quote;
    }
}

TEST(ReplyReader, CannedReplies) {
    const std::string chunk =
        "\n[第3页]\n投标人须提供近三年类似工程业绩证明材料。\n[第4页]\n评标时按综合评估法打分。\n[第5页]\n投标人须提供近三年类似工程业绩证明材料。";
    const std::string body = R"({
 "basic":[{"title":"项目名称","content":"某道路工程","sourcePage":"第12页"}],
 "qualification":[{"title":"业绩","content":"近三年类似业绩","sourceQuote":"投标人须提供近三年类似工程业绩证明材料","sourcePage":5},
                  {"title":"业绩二","content":"另一条","sourceQuote":"投标人须提供近三年类似工程业绩证明材料","sourcePage":4}],
 "scoring":[{"title":"技术方案","content":"方案","score":"8-12分","weight":"10%","sourcePage":"P.3-5"},
            {"title":"备注：","content":"评分说明"},
            {"title":"符合性","content":"任意一项不满足响应无效"},
            {"title":"业绩","content":"按项计分"},
            {"title":"零分项","content":"x","score":0}],
 "invalid":[{"title":null,"content":"  "}],
 "doc_req":[{"title":123,"content":true,"sourcePage":7.9,"sourceQuote":"完全编造的一句引文内容"}],
 "materials":[{"title":"营业执照","content":"副本","sourcePage":"无"},{"title":"资质","content":"x","sourcePage":41},{"title":"资质二","content":"y","sourcePage":0}]
})";
    const std::string reply = "好的，抽取结果如下：\n```json\n" + body + "\n```\n以上，请核对。";
    auto r = parse::parse_reply(reply, 40, chunk);
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& items = r->items;
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[0].category, "basic");
    EXPECT_EQ(items[0].source_page, 12);
    EXPECT_EQ(items[1].source_page, 5) << "the quote stands on pages 3 and 5: the model's 5 is kept";
    EXPECT_EQ(items[2].source_page, 3) << "the model's 4 is replaced by the first page the quote stands on";
    EXPECT_EQ(items[3].title, "技术方案");
    EXPECT_EQ(items[3].source_page, 3);
    EXPECT_EQ(items[3].extra_json, R"({"score":"8-12分","weight":"10%"})");
    EXPECT_EQ(items[4].category, "docReq");
    EXPECT_EQ(items[5].category, "invalid");
    EXPECT_EQ(items[6].category, "scoring");
    EXPECT_EQ(items[7].category, "scoring");
    EXPECT_EQ(items[7].extra_json, R"({"score":0})");
    EXPECT_EQ(items[8].category, "docReq");
    EXPECT_EQ(items[8].title, "123");
    EXPECT_EQ(items[8].content, "true");
    EXPECT_EQ(items[8].source_page, 7);
    EXPECT_EQ(items[8].source_quote, "");
    EXPECT_EQ(items[9].source_page, std::nullopt);
    EXPECT_EQ(items[10].source_page, std::nullopt);
    EXPECT_EQ(items[11].source_page, std::nullopt);
    EXPECT_EQ(r->verified, 2u);
    EXPECT_EQ(r->dropped, 1u);
    EXPECT_EQ(r->paged, 1u);
    ASSERT_EQ(r->notes.size(), 2u);
    EXPECT_NE(r->notes[0].find("评分表里有 2 条没有分值的行不是评分点"), std::string::npos) << r->notes[0];
    EXPECT_EQ(r->notes[1],
              "模型给出的原文位置有 2 处超出实际范围（本文件有效范围 1~40，出现过 41），这些条目已去掉溯源位置、内容照常保留，请人工核对原文出处。");
}

// Page marks that a tender's own text holds ("详见[第9页]", a line "[第0页]") are text of the page
// they stand on: quotes found after them keep that page, never one the document does not have.
TEST(ReplyReader, MarksInsideThePageTextAreText) {
    const std::string chunk = "\n[第3页]\n详见[第9页]所列条件：投标人须提供近三年类似工程业绩证明材料。\n[第0页]\n"
                              "评标时按综合评估法打分。\n[第99页]\n投标保证金为人民币贰万元整。\n[第4页]\n其余条款见合同。";
    const std::string reply = R"({"qualification":[
        {"title":"业绩","content":"近三年业绩","sourceQuote":"投标人须提供近三年类似工程业绩证明材料"},
        {"title":"评标","content":"综合评估法","sourceQuote":"评标时按综合评估法打分"},
        {"title":"保证金","content":"贰万元","sourceQuote":"投标保证金为人民币贰万元整","sourcePage":99},
        {"title":"合同","content":"见合同","sourceQuote":"其余条款见合同"}]})";
    auto r = parse::parse_reply(reply, 5, chunk);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->items.size(), 4u);
    const std::int64_t pages[] = {3, 3, 3, 4};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(r->items[i].source_page, pages[i]) << r->items[i].title;
    // Without a page count a mark inside a line is still text; one on its own line counts.
    auto a = parse::anchor_text(chunk);
    auto at = parse::find_quote_positions(a.chars, "投标保证金为人民币贰万元整");
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(a.pages[at[0]], std::optional<uint32_t>(99));
    at = parse::find_quote_positions(a.chars, "投标人须提供近三年类似工程业绩证明材料");
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(a.pages[at[0]], std::optional<uint32_t>(3));
}

TEST(ReplyReader, Refusals) {
    auto none = parse::parse_reply("没有结果", 0, "");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "LLM 响应中未找到 JSON 对象");
    EXPECT_EQ(parse::parse_reply("} 然后 {", 0, "").error(), "LLM 响应中未找到 JSON 对象");
    auto dup = parse::parse_reply(R"({"docReq":[],"doc_req":[]})", 0, "");
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().rfind("解析六类 JSON 失败: duplicate field `docReq`", 0), 0u) << dup.error();
    auto two = parse::parse_reply(R"({"basic":[]} 另外 {"scoring":[]})", 0, "");
    ASSERT_FALSE(two.ok());
    EXPECT_EQ(two.error().rfind("解析六类 JSON 失败: ", 0), 0u);
    auto bad = parse::parse_reply(R"({"scoring":"无"})", 0, "");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("expected a sequence"), std::string::npos) << bad.error();
    auto both = parse::parse_reply(R"({"basic":[{"source_page":1,"sourcePage":2}]})", 0, "");
    ASSERT_FALSE(both.ok());
    EXPECT_NE(both.error().find("duplicate field `source_page`"), std::string::npos);
    auto empty = parse::parse_reply(R"({"scoring":[]})", 0, "");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->items.empty());
    EXPECT_TRUE(empty->notes.empty());
    auto far = parse::parse_reply(R"({"basic":[{"title":"a","sourcePage":900},{"title":"b","sourcePage":-2}]})", 0, "");
    ASSERT_TRUE(far.ok());
    EXPECT_EQ(far->items[0].source_page, 900);
    EXPECT_EQ(far->items[1].source_page, std::nullopt);
    ASSERT_EQ(far->notes.size(), 1u);
    EXPECT_NE(far->notes[0].find("出现过 0）"), std::string::npos) << far->notes[0];
}

TEST(RuleItems, ClausesFactsOcrAndNote) {
    std::string forty = "投标人未按规定提交投标保证金的其投标将被否决并且不予退还已缴纳的任何费用款项等等";
    ASSERT_EQ(telka_desktop_lib::util::utf8_length(forty), 40u);
    std::vector<rules::InvalidClause> clauses = {{"star", "★", "★投标人须具备有效的营业执照", "q1", 3},
                                                 {"veto", "投标无效", forty, "q2", 4},
                                                 {"odd", "x", "没有前缀的条款", "q3", 5}};
    auto items = parse::invalid_clause_items(clauses);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "★投标人须具备有效的营业执照");
    EXPECT_EQ(items[0].extra_json, R"({"isStar":true,"mark":"★","markKind":"star","rule":"w14-fatal"})");
    EXPECT_EQ(items[0].source_page, 3);
    EXPECT_EQ(items[0].source_quote, "q1");
    EXPECT_EQ(items[1].title, "【废标】" + telka_desktop_lib::util::take_chars(forty, 28));
    EXPECT_EQ(items[1].content, forty);
    EXPECT_EQ(items[2].title, "没有前缀的条款");

    rules::Fact open{"openTime", "开标时间", "2024-05-10T09:30:00", "原文", 2, "llm", ""};
    rules::Fact name{"projectName", "项目名称", "某工程", "项目名称：某工程", 1, "rule", ""};
    std::vector<ExtractedItem> model = {{"basic", " 开标时间 ", "2024年5月10日", "", 2, "模型引文", false},
                                        {"basic", "项目名称", "别的名字", "", 1, "", false},
                                        {"basic", "开标时间", "详见招标公告", "", {}, "", false},
                                        {"basic", "投标截止时间", "详见招标公告", "", {}, "", false},
                                        {"basic", "联系人", "张三", "", {}, "", false}};
    auto basic = parse::basic_fact_items({open, name}, model);
    ASSERT_EQ(basic.size(), 3u);
    EXPECT_EQ(basic[0].source_quote, "模型引文");
    EXPECT_EQ(basic[0].extra_json,
              R"({"factKey":"openTime","factSource":"llm","otherValue":"","raw":"原文","rule":"w14-fact"})");
    EXPECT_EQ(basic[1].source_quote, "项目名称：某工程");
    EXPECT_EQ(basic[2].title, "联系人");

    std::vector<ExtractedItem> marks = {{"a", "", "", "", 3, "", false}, {"a", "", "", "", {}, "", false},
                                        {"a", "", "", "", 0, "", false}, {"a", "", "", "", 4, "", false}};
    EXPECT_EQ(parse::mark_ocr_items(marks, {}), 0u);
    EXPECT_EQ(parse::mark_ocr_items(marks, {3, 0}), 1u);
    EXPECT_TRUE(marks[0].from_ocr);
    EXPECT_FALSE(marks[2].from_ocr);

    EXPECT_FALSE(parse::reparse_note({}).has_value());
    parse::SaveOutcome o;
    o.kept = 3;
    EXPECT_EQ(*parse::reparse_note(o), "本次重新解析保留了你的 3 条人工成果（已确认 / 存疑 / 手工新增或修改过的条目）。");
    o.conflicts = 1;
    EXPECT_EQ(*parse::reparse_note(o),
              "本次重新解析保留了你的 3 条人工成果（已确认 / 存疑 / 手工新增或修改过的条目）；其中 1 条模型这次给出了不同内容，已标为「存疑」并把新内容附在条目上，请逐条裁决。");
}

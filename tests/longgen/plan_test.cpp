// The plan and unit store through bid_long_get / bid_long_save: units per leaf,
// kept texts, targets that follow the page budget, locked pages, the tender's
// page limit, the deletion cascade, and the outline readers' nesting bound.
#include <gtest/gtest.h>

#include <map>

#include "longgen_env.hpp"
#include "store/longgen/outline_reply.hpp"
#include "store/longgen/plan.hpp"

namespace longgen_test {

namespace sl = telka_desktop_lib::store::longgen;

using PlanSave = LongGenFixture;

TEST_F(PlanSave, FreshProjectAnswersTheEmptyStatus) {
    auto st = ok("bid_long_get");
    EXPECT_TRUE(st["plan"].is_null());
    EXPECT_EQ(st["units"], json::array());
    EXPECT_EQ(st["chapters"], json::array());
    EXPECT_EQ(st["running"], false);
    for (const char* k : {"total", "done", "failed", "chars", "targetChars"}) EXPECT_EQ(st[k], 0) << k;
    EXPECT_EQ(st["pagesDone"].get<double>(), 0.0);
    EXPECT_EQ(st["lastError"], "");
    // Keys in their documented order.
    std::vector<std::string> keys;
    for (auto& [k, v] : st.items()) keys.push_back(k);
    auto r = call("bid_long_get");
    EXPECT_LT(r.body.find("\"plan\""), r.body.find("\"units\""));
    EXPECT_LT(r.body.find("\"targetChars\""), r.body.find("\"pagesDone\""));
    EXPECT_LT(r.body.find("\"pagesDone\""), r.body.find("\"lastError\""));
}

TEST_F(PlanSave, ThreeLevelTreeGivesOneUnitPerLeafAndKeepsWrittenTexts) {
    json chapters = json::array(
        {node("第3章 施工方案", json::array({node("施工准备", json::array({leaf("技术准备"), leaf("现场准备")})),
                                             leaf("主体施工")})),
         json{{"title", "质量保证"}, {"weight", 1}, {"pages", 0.5}, {"locked", true}}});
    save(chapters, 20, 200);
    auto labels = column("SELECT label FROM long_gen_unit ORDER BY chapter_idx, unit_idx");
    EXPECT_EQ(labels, (std::vector<std::string>{"1.1.1 技术准备", "1.1.2 现场准备", "1.2 主体施工", "第2章 质量保证"}));
    for (const auto& t : column("SELECT target_chars FROM long_gen_unit")) {
        EXPECT_GE(std::stoi(t), 600);
        EXPECT_LE(std::stoi(t), 5000);
    }
    EXPECT_EQ(column("SELECT outline_json FROM bid_document WHERE id=" + std::to_string(doc_id()))[0],
              R"([{"title":"第1章 施工方案"},{"title":"第2章 质量保证"}])");

    // Written units keep their text and attempts through an identical save.
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get().exec("UPDATE long_gen_unit SET status='done', html='<p>甲</p>', chars=1, attempts=2").ok());
    }
    save(chapters, 20, 200);
    EXPECT_EQ(column("SELECT html || '/' || attempts || '/' || status FROM long_gen_unit"),
              std::vector<std::string>(4, "<p>甲</p>/2/done"));

    // A new page budget resets exactly the units whose target changed.
    auto before = column("SELECT target_chars FROM long_gen_unit ORDER BY chapter_idx, unit_idx");
    save(chapters, 30, 200);
    auto after = column("SELECT target_chars FROM long_gen_unit ORDER BY chapter_idx, unit_idx");
    auto html = column("SELECT html FROM long_gen_unit ORDER BY chapter_idx, unit_idx");
    auto status = column("SELECT status FROM long_gen_unit ORDER BY chapter_idx, unit_idx");
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            ++changed;
            EXPECT_EQ(html[i], "") << i;
            EXPECT_EQ(status[i], "pending") << i;
        } else {
            EXPECT_EQ(html[i], "<p>甲</p>") << i;
            EXPECT_EQ(status[i], "done") << i;
        }
    }
    EXPECT_EQ(changed, 3);  // the locked half page stays at 600 characters

    // Deleting the project empties both tables.
    auto del = env_.call("tender_delete_project", json{{"id", project_}});
    ASSERT_TRUE(del.ok) << del.body;
    EXPECT_EQ(column("SELECT count(*) FROM long_gen_unit")[0], "0");
    EXPECT_EQ(column("SELECT count(*) FROM long_gen_plan")[0], "0");
}

TEST_F(PlanSave, LockedPagesStayAndTheRestIsSharedByWeight) {
    json chapters = json::array({json{{"title", "甲"}, {"weight", 1}, {"pages", 30}, {"locked", true}},
                                 json{{"title", "乙"}, {"weight", 1}}, json{{"title", "丙"}, {"weight", 3}}});
    auto r = call("bid_long_save", {{"totalPages", 100}, {"charsPerPage", 100000}, {"chapters", chapters}});
    ASSERT_TRUE(r.ok) << r.body;
    auto st = json::parse(r.body);
    EXPECT_EQ(st["plan"]["charsPerPage"], 3000);
    const auto& ch = st["plan"]["chapters"];
    EXPECT_EQ(ch[0]["pages"].get<double>(), 30);
    EXPECT_EQ(ch[1]["pages"].get<double>(), 17.5);
    EXPECT_EQ(ch[2]["pages"].get<double>(), 52.5);
    EXPECT_EQ(ch[0]["title"], "第1章 甲");

    chapters[0]["pages"] = 130;
    r = call("bid_long_save", {{"totalPages", 100}, {"charsPerPage", 0}, {"chapters", chapters}});
    ASSERT_TRUE(r.ok) << r.body;
    st = json::parse(r.body);
    EXPECT_EQ(st["plan"]["charsPerPage"], 200);
    EXPECT_EQ(st["plan"]["chapters"][0]["pages"].get<double>(), 130);
    EXPECT_EQ(st["plan"]["chapters"][1]["pages"].get<double>(), 0);
    EXPECT_EQ(st["plan"]["chapters"][2]["pages"].get<double>(), 0);
}

// Characters per page outside 200–3000 are stored as the nearer bound, and the answer says so.
TEST_F(PlanSave, CharactersPerPageOutsideTheRangeAreHeldAndSaid) {
    json chapters = json::array({leaf("施工方案")});
    struct Row {
        std::int64_t asked;
        int stored;
        std::string note;
    };
    const std::vector<Row> rows{
        {40, 200, "每页字数只能填 200–3000，填的 40 已按 200 字保存"},
        {-5, 200, "每页字数只能填 200–3000，填的 -5 已按 200 字保存"},
        {200, 200, ""},
        {3000, 3000, ""},
        {3001, 3000, "每页字数只能填 200–3000，填的 3001 已按 3000 字保存"},
        {800, 800, ""},
    };
    for (const auto& row : rows) {
        auto r = call("bid_long_save", {{"totalPages", 100}, {"charsPerPage", row.asked}, {"chapters", chapters}});
        ASSERT_TRUE(r.ok) << r.body;
        auto st = json::parse(r.body);
        EXPECT_EQ(st["plan"]["charsPerPage"], row.stored) << row.asked;
        EXPECT_EQ(st["pageBudgetNote"], row.note) << row.asked;
        EXPECT_EQ(ok("bid_long_get")["plan"]["charsPerPage"], row.stored) << row.asked;
    }
}

TEST_F(PlanSave, RefusalsComeInTheirOrder) {
    auto r = call("bid_long_save", {{"totalPages", 5}, {"charsPerPage", 800}, {"chapters", json::array()}});
    EXPECT_EQ(r.body, "目标页数请填 10–2000 页");
    r = call("bid_long_save", {{"totalPages", 100}, {"charsPerPage", 800}, {"chapters", json::array()}});
    EXPECT_EQ(r.body, "细纲至少要有一章");
}

TEST_F(PlanSave, TenderPageLimitRefusesAboveItUnlessIgnored) {
    add_tender_text("三、技术标编制要求\n技术标页数不超过100页，超出部分不予评审。\n");
    json chapters = json::array({leaf("施工方案")});
    auto r = call("bid_long_save", {{"totalPages", 120}, {"charsPerPage", 800}, {"chapters", chapters}});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body.rfind("[PAGE_LIMIT]招标文件规定技术标不超过 100 页", 0), 0u) << r.body;
    EXPECT_NE(r.body.find("建议 90 页"), std::string::npos) << r.body;
    EXPECT_TRUE(call("bid_long_save", {{"totalPages", 100}, {"charsPerPage", 800}, {"chapters", chapters}}).ok);
    EXPECT_TRUE(call("bid_long_save",
                     {{"totalPages", 120}, {"charsPerPage", 800}, {"chapters", chapters}, {"ignorePageLimit", true}})
                    .ok);
}

TEST(LongGenStore, PageBudgetNoteSaysWhenTheTextRunsLong) {
    struct Row {
        std::uint64_t chars;
        std::uint32_t per_page, target;
        std::optional<std::uint32_t> cap;
        std::string want;
    };
    const std::string tail = "：请删减篇幅，或在细纲里调低各章页数后重写超长的章";
    const std::vector<Row> rows{
        {80000, 800, 100, std::nullopt, ""},                 // on target
        {88000, 800, 100, std::nullopt, ""},                 // a tenth over is still on budget
        {96000, 800, 100, std::nullopt, "已写约 96000 字，按每页 800 字估约 120.0 页，超出目标 100 页" + tail},
        {84000, 800, 100, 100u, "已写约 84000 字，按每页 800 字估约 105.0 页，超出招标文件限定的 100 页" + tail},
        {100000, 800, 100, 120u,
         "已写约 100000 字，按每页 800 字估约 125.0 页，超出目标 100 页，也超出招标文件限定的 120 页" + tail},
        {0, 800, 100, 10u, ""},
    };
    for (const auto& r : rows) EXPECT_EQ(sl::page_budget_note(r.chars, r.per_page, r.target, r.cap), r.want) << r.chars;
}

TEST_F(PlanSave, TextPastThePageCapIsNamedInTheStatusAndTheAssembly) {
    add_tender_text("三、技术标编制要求\n技术标页数不超过100页，超出部分不予评审。\n");
    json chapters = json::array({leaf("施工方案")});
    ASSERT_TRUE(call("bid_long_save", {{"totalPages", 100}, {"charsPerPage", 800}, {"chapters", chapters}}).ok);
    EXPECT_EQ(ok("bid_long_get")["pageBudgetNote"], "");
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(g->get().exec("UPDATE long_gen_unit SET status='done', chars=90000, html='<p>正文</p>'").ok());
    }
    const std::string note = "已写约 90000 字，按每页 800 字估约 112.5 页，超出目标 100 页，也超出招标文件限定的 100 页"
                             "：请删减篇幅，或在细纲里调低各章页数后重写超长的章";
    EXPECT_EQ(ok("bid_long_get")["pageBudgetNote"], note);
    // Saving the same plan answers what reading it answers.
    auto saved = call("bid_long_save", {{"totalPages", 100}, {"charsPerPage", 800}, {"chapters", chapters}});
    ASSERT_TRUE(saved.ok) << saved.body;
    EXPECT_EQ(json::parse(saved.body)["pageBudgetNote"], note);
    auto a = ok("bid_long_assemble", {{"includePartial", false}});
    EXPECT_EQ(a["chapters"], 1);
    EXPECT_EQ(a["chars"], 90000);
    EXPECT_EQ(a["pages"].get<double>(), 112.5);
    EXPECT_EQ(a["targetPages"], 100);
    EXPECT_EQ(a["pageCap"], 100);
    EXPECT_EQ(a["pageBudgetNote"], note);
}

std::string nested_nodes(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"([{"title":"x","children":)";
    s += "[]";
    for (int i = 0; i < depth; ++i) s += "}]";
    return s;
}

TEST_F(PlanSave, EveryOutlineReaderRefusesDeepNesting) {
    // The argument.
    auto r = env_.call("bid_long_save", R"({"projectId":)" + std::to_string(project_) +
                                            R"(,"docType":"technical","totalPages":100,"charsPerPage":800,"chapters":)" +
                                            nested_nodes(5000) + "}");
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.body.find("recursion limit exceeded"), std::string::npos) << r.body.substr(0, 300);
    EXPECT_EQ(column("SELECT count(*) FROM long_gen_plan")[0], "0");
    // A model reply.
    auto parsed = sl::parse_sections_reply(R"({"sections":)" + nested_nodes(5000) + "}");
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().rfind("细纲 JSON 解析失败：recursion limit exceeded", 0), 0u) << parsed.error();
    // The stored tree.
    save(json::array({leaf("甲")}));
    {
        auto g = env_.db().conn();
        auto st = g->get().prepare("UPDATE long_gen_plan SET outline_json=?");
        st->bind(1, nested_nodes(5000));
        ASSERT_TRUE(st->run().ok());
    }
    r = call("bid_long_get");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body.rfind("长篇细纲损坏: recursion limit exceeded", 0), 0u) << r.body;
}

TEST(LongGenStore, UnitsOfAPlanCarryNumbersLabelsAndBoundedTargets) {
    sl::LongGenPlan p;
    p.chars_per_page = 1000;
    sl::OutlineNode mixed{"第三章 施工方案", 1, 0, false, {}};
    mixed.children.push_back({"准备", 1, 0.5, false, {}});
    sl::OutlineNode sec{"2.1 主体", 1, 0, false, {}};
    sec.children.push_back({"（一）钢筋", 1, 12, false, {}});
    sec.children.push_back({"模板", 1, 3.3, false, {}});
    mixed.children.push_back(sec);
    p.chapters.push_back(mixed);
    p.chapters.push_back({"项目理解", 1, 2, false, {}});
    auto units = sl::plan_units(p);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(sl::unit_label(units[0]), "3.1 准备");
    EXPECT_EQ(units[0].target_chars, 600u);
    EXPECT_EQ(sl::unit_label(units[1]), "3.2.1 钢筋");
    EXPECT_EQ(units[1].target_chars, 5000u);
    EXPECT_EQ(units[2].target_chars, 3300u);
    EXPECT_EQ(units[2].unit_idx, 2);
    EXPECT_EQ(sl::unit_label(units[3]), "项目理解");
    EXPECT_EQ(sl::unit_key(units[1]), "第三章 施工方案|主体|钢筋|5000");
    EXPECT_EQ(sl::heading_path(units[1]), "第三章 施工方案 > 3.2 主体 > 3.2.1 钢筋");
    EXPECT_EQ(sl::chapter_outline_text(units, 0), "3.1 准备\n3.2 主体\n  3.2.1 钢筋\n  3.2.2 模板\n");
    EXPECT_EQ(sl::sibling_labels(units, units[1]), (std::vector<std::string>{"3.2.2 模板"}));
    EXPECT_TRUE(sl::sibling_labels(units, units[0]).empty());
}

TEST(LongGenStore, PagesSpreadByWeightWithNonPositiveWeightsCountingOne) {
    std::vector<sl::OutlineNode> n{{"a", 2, 0, false, {}}, {"b", 1, 0, false, {}}, {"c", 0, 0, false, {}}};
    sl::distribute_pages(n, 100);
    EXPECT_EQ(n[0].pages, 50);
    EXPECT_EQ(n[1].pages, 25);
    EXPECT_EQ(n[2].pages, 25);
}

TEST(LongGenStore, ModelOutlinesAreReadFromProseWithCleanedTitlesAndWeights) {
    auto r = sl::parse_chapters_reply(
        "好的，下面是章节：\n{\"chapters\":[{\"title\":\"第一章 总体概述\",\"weight\":\"8%\",\"children\":[{\"title\":\"x\"}]},"
        "{\"title\":\"\",\"weight\":3},{\"title\":\"高\",\"weight\":\"高\"},{\"title\":null}]}\n以上。");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0].title, "总体概述");
    EXPECT_EQ((*r)[0].weight, 8);
    EXPECT_TRUE((*r)[0].children.empty());
    EXPECT_EQ((*r)[1].weight, 1.0);
    EXPECT_EQ(sl::parse_chapters_reply("没有").error(), "模型没有返回 JSON");
    EXPECT_EQ(sl::parse_sections_reply("{\"sections\":[]}").error(), "模型返回的细纲为空");
    auto dup = sl::parse_sections_reply(R"({"sections":[{"title":"a","title":"b"}]})");
    ASSERT_FALSE(dup.ok());
    EXPECT_NE(dup.error().find("duplicate field `title`"), std::string::npos) << dup.error();
    auto deep = sl::parse_sections_reply(
        R"({"sections":[{"title":"二级","children":[{"title":"三级","children":[{"title":"四级"}]}]}]})");
    ASSERT_TRUE(deep.ok());
    EXPECT_TRUE((*deep)[0].children[0].children.empty());
}

TEST(LongGenStore, RawOutlineNodesKeepRawValuesAndReadSectionsAsChildren) {
    struct Case {
        const char* text;
        const char* error;  // empty: reads
        std::size_t children;
    };
    const Case cases[] = {
        {R"([{}])", "", 0},
        {R"([{"title": 12, "weight": "8%"}])", "", 0},
        {R"([{"title": "a", "children": null}])", "", 0},
        {R"([{"title": "a", "sections": [{"title": "b"}]}])", "", 1},
        {R"([{"title": "a", "Children": [{"title": "b"}]}])", "", 0},
        {R"([{"title": "a", "sections": [{"title": "b"}], "children": []}])", "duplicate field `children`", 0},
        {R"([{"title": "a", "sections": {}}])", "a sequence", 0},
        {R"(["a"])", "struct RawNode", 0},
        {R"({"title": "a"})", "a sequence", 0},
    };
    for (const auto& c : cases) {
        telka_desktop_lib::ipc::json::Reader r(c.text);
        std::vector<sl::RawNode> out;
        auto st = sl::parse_raw_node(r, out);
        if (*c.error) {
            ASSERT_FALSE(st.ok()) << c.text;
            EXPECT_NE(st.error().find(c.error), std::string::npos) << c.text << " -> " << st.error();
            continue;
        }
        ASSERT_TRUE(st.ok()) << c.text << " -> " << st.error();
        ASSERT_EQ(out.size(), 1u) << c.text;
        EXPECT_EQ(out[0].children.size(), c.children) << c.text;
    }
    telka_desktop_lib::ipc::json::Reader r(R"([{"title": 12, "weight": "8%"}])");
    std::vector<sl::RawNode> out;
    ASSERT_TRUE(sl::parse_raw_node(r, out).ok());
    EXPECT_EQ(out[0].title, 12);
    EXPECT_EQ(out[0].weight, "8%");
}

TEST(LongGenStore, HeadingsAboveFiveBecomeFive) {
    EXPECT_EQ(sl::demote_headings(R"(<H2 class="x">标题</H2><h6>留</h6><header>留</header><h4>四</h4>)"),
              R"(<h5 class="x">标题</h5><h6>留</h6><header>留</header><h5>四</h5>)");
}

TEST(LongGenStore, DirectoryExcerptMarksShortHeadingLines) {
    std::vector<store::clauses::TenderLine> lines;
    lines.push_back({1, std::string(28, 'a') + "技术标"});  // 31 characters: no window
    lines.push_back({1, "无关"});
    EXPECT_EQ(sl::directory_excerpt(lines, 6000), "");
    lines.push_back({1, "技术标编制要求"});
    lines.push_back({1, "一、施工方案"});
    EXPECT_EQ(sl::directory_excerpt(lines, 6000), "技术标编制要求\n一、施工方案");
    EXPECT_EQ(sl::directory_excerpt(lines, 8), "技术标编制要求");
}

}  // namespace longgen_test

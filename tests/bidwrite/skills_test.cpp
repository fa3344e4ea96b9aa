// Writing skills: the embedded files, the parser's rules, the nature of a
// project, the recommendation, the prompt blocks and the two commands.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "store/records/setting.hpp"
#include "store/skills/skills.hpp"
#include "support/command_env.hpp"

using namespace telka_desktop_lib;
namespace sk = telka_desktop_lib::store::skills;

namespace skilltest {

// Expected number of entries in each list of one skill.
struct Counts {
    const char* id;
    size_t guide, must, pitfalls, figures, standards;
};

// A small text the parser accepts. It leaves out natures and by_nature so that ParserEdges can
// check their defaults.
const std::string kGood =
    "---\nid: t\nname: 测试\ndoc_types: technical\n---\n## 写法要点\n- 一条\n## 必写内容\n- 成品保护：成品保护\n";

}  // namespace skilltest

TEST(Skills, CatalogueHasTheFourteenFilesWithTheirCounts) {
    // Row order is part of the test: the loop pairs rows with all_skills() by index, so a new
    // skill needs its row at the same position.
    const std::vector<skilltest::Counts> table = {
        {"building-new", 8, 10, 4, 2, 8},    {"renovation", 7, 10, 4, 2, 6},   {"decoration", 7, 8, 3, 2, 4},
        {"steel-structure", 8, 9, 3, 2, 4},  {"mep", 7, 9, 3, 2, 6},           {"municipal-road", 7, 9, 3, 2, 3},
        {"municipal-pipe", 7, 9, 3, 2, 3},   {"landscape", 7, 9, 3, 1, 2},     {"supervision", 7, 9, 4, 2, 3},
        {"farmland", 7, 9, 4, 2, 3},         {"epc", 7, 9, 4, 1, 2},           {"hydraulic", 7, 8, 4, 2, 4},
        {"goods-supply", 7, 8, 4, 0, 2},     {"survey-design", 7, 8, 4, 1, 4},
    };
    ASSERT_EQ(sk::skill_files().size(), 14u);
    const auto& all = sk::all_skills();
    // Must hold before the loop, which indexes the catalogue by the table's positions.
    ASSERT_EQ(all.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& s = all[i];
        const auto& t = table[i];
        EXPECT_EQ(s.id, t.id);
        EXPECT_EQ(s.guide.size(), t.guide) << t.id;
        EXPECT_EQ(s.must.size(), t.must) << t.id;
        EXPECT_EQ(s.pitfalls.size(), t.pitfalls) << t.id;
        EXPECT_EQ(s.figures.size(), t.figures) << t.id;
        EXPECT_EQ(s.standards.size(), t.standards) << t.id;
        EXPECT_EQ(s.doc_types, std::vector<std::string>{"technical"}) << t.id;
        EXPECT_NE(s.name.find(" · "), std::string::npos) << t.id;
    }
    // The numbers below are catalogue positions: 0 is building-new, 1 renovation, 8 supervision
    // and 9 farmland. Inserting a skill ahead of them shifts these checks.
    EXPECT_EQ(all[1].specializes, "building-new");
    EXPECT_EQ(all[8].natures, std::vector<std::string>{"监理"});
    EXPECT_TRUE(all[8].by_nature);
    EXPECT_EQ(all[0].natures, std::vector<std::string>{"施工"});
    EXPECT_EQ(all[9].kinds, (std::vector<std::string>{"高标准农田", "农田建设", "土地整治"}));
    // One required item can carry several keywords, and a keyword may contain a space.
    EXPECT_EQ(all[1].must[3].keys, (std::vector<std::string>{"拉拔", "GB 50550", "加固工程施工质量验收"}));
}

TEST(Skills, ParserMessages) {
    struct Case {
        std::string text, message;
    };
    // Each text breaks one rule and expects the exact message. The figure entry has only
    // separators after its colon, which leaves no keyword. The last text has a complete header and
    // a valid item but no 写法要点 section, and that section is as mandatory as id, name and
    // doc_types.
    const std::vector<Case> cases = {
        {"id: x\n", "技能文件要以 --- 开头"},
        {"---\nid: x\nname: y\n", "技能文件头部缺结束的 ---"},
        {"---\nid: x\nname: 甲\ndoc_types: technical\n---\n## 其他\n- a\n", "不认识的小节「其他」"},
        {"---\nid: x\nname: 甲\ndoc_types: technical\n---\n- 先写\n## 写法要点\n", "「先写」不在任何小节下"},
        {"---\nid: x\nname: 甲\ndoc_types: technical\n---\n## 必写内容\n- 成品保护\n",
         "必写内容「成品保护」要写成「名称：关键词1|关键词2」"},
        {"---\nid: x\nname: 甲\ndoc_types: technical\n---\n## 配图\n- 流程图： | |\n", "配图「流程图」没有关键词"},
        {"---\nid: x\nname: 甲\ndoc_types: technical\nnatures: 工程\n---\n## 写法要点\n- a\n",
         "技能「甲」的 natures 不认识「工程」"},
        {"---\nid: x\nname: 甲\ndoc_types: technical\n---\n## 必写内容\n- a：b\n", "技能「甲」缺 id / name / doc_types / 写法要点"},
    };
    for (const auto& c : cases) {
        auto r = sk::parse_skill(c.text);
        // error() is read next, so an accepted text has to end the test here.
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.message);
    }
}

TEST(Skills, ParserEdges) {
    auto plain = sk::parse_skill(skilltest::kGood);
    ASSERT_TRUE(plain.ok()) << plain.error();
    std::string crlf;
    // Rewrites each line ending as CRLF. Together with the two byte order marks put in front, the
    // text must still parse to the same skill.
    for (char ch : skilltest::kGood) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    auto bom = sk::parse_skill("\xEF\xBB\xBF\xEF\xBB\xBF" + crlf);
    ASSERT_TRUE(bom.ok()) << bom.error();
    // Comparing the JSON checks the serialised fields in one step.
    EXPECT_EQ(sk::skill_json(*bom), sk::skill_json(*plain));
    // A skill that names no nature counts as 施工.
    EXPECT_EQ(plain->natures, std::vector<std::string>{"施工"});
    EXPECT_FALSE(plain->by_nature);

    // Packs the tolerant cases into one text: a header line without a colon and an unknown key are
    // skipped, and a value of "True" does not switch by_nature on.
    auto listy = sk::parse_skill("---\nid: t\nname: 测试\ndoc_types: technical\nby_nature: True\nnoColonHere\n"
                                 "kinds: 高标准农田、农田建设，土地整治, \nunknown: 1\n---\n## 写法要点\n- 写：a|b\n-\n-   \n"
                                 "## 写法要点\n- 再一条\n");
    ASSERT_TRUE(listy.ok()) << listy.error();
    EXPECT_FALSE(listy->by_nature);
    // The list splits at 、, ， and the plain comma, and the blank piece after the last comma is
    // dropped.
    EXPECT_EQ(listy->kinds, (std::vector<std::string>{"高标准农田", "农田建设", "土地整治"}));
    // Guide lines keep their colon and bar as plain text, empty bullets vanish, and a repeated
    // heading adds to the same list instead of replacing it.
    EXPECT_EQ(listy->guide, (std::vector<std::string>{"写：a|b", "再一条"}));
    EXPECT_EQ(plain->must.size(), 1u);
    EXPECT_EQ(plain->must[0].keys, std::vector<std::string>{"成品保护"});
}

// Overlapping phrases are the point here. 设计、施工总承包 must not stop at the plain 施工总承包 answer, and
// 设计施工一体化 counts as 勘察设计. "Epc" in mixed case gives no nature, which value_or turns into an empty
// string.
TEST(Skills, NatureOfText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"某大厦设计、施工总承包", "工程总承包"}, {"某学校施工总承包", "施工"}, {"某道路监理服务", "监理"},
        {"某园区设计施工一体化", "勘察设计"},     {"某医院设备采购", "货物"},   {"某小区物业服务", "服务"},
        {"Epc项目", ""},
    };
    for (const auto& [text, nature] : cases) EXPECT_EQ(sk::nature_of_text(text).value_or(""), nature) << text;
}

TEST(Skills, Recommendation) {
    const auto& all = sk::all_skills();
    auto r = sk::recommend_skill(all, "本工程为新建项目，主体结构为框剪", "新建房建", "施工");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "building-new");
    // The reason names the project kind first and then the words found in the tender text, so its
    // wording depends on both inputs.
    EXPECT_EQ(r->reason, "工程概况的工程类型是「新建房建」；招标文件里有「新建、主体结构」");
    // The text mixes 改造, 加固 and 拆除 with 新建, 主体结构 and 地下室. Renovation, which specializes
    // building-new, has to win over it.
    auto reno = sk::recommend_skill(all, "改造 加固 拆除 新建 主体结构 地下室", "", "施工");
    ASSERT_TRUE(reno);
    EXPECT_EQ(reno->id, "renovation");
    // Nothing in the text matches here, so the nature alone must be enough to pick this skill.
    auto goods = sk::recommend_skill(all, "无关", "", "货物");
    ASSERT_TRUE(goods);
    EXPECT_EQ(goods->id, "goods-supply");
    EXPECT_EQ(goods->reason, "采购性质是「货物」");
    // The reverse case: renovation words without a fitting nature recommend nothing.
    EXPECT_FALSE(sk::recommend_skill(all, "改造 加固 拆除", "", "服务"));
    // The words are split between road works and pipe works. The expected winner is
    // municipal-road, which stands before municipal-pipe in the catalogue.
    auto tie = sk::recommend_skill(all, "交通导改 交通疏解 人行道 顶管 拉管 检查井", "", "施工");
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->id, "municipal-road");
}

TEST(Skills, GuidanceBlocks) {
    const sk::Skill* b = sk::find_skill("building-new");
    ASSERT_NE(b, nullptr);
    // A document type outside the skill's doc_types gives an empty block, with no heading left
    // over.
    EXPECT_EQ(sk::must_write_block(*b, "business", std::nullopt), "");
    EXPECT_EQ(sk::guidance_block_for(*b, "business", {"施工进度计划"}), "");
    // Without a chapter item the block lists the required content of the whole bid, joined by 、.
    // With one, it has another heading and a bullet for that item.
    std::string whole = sk::must_write_block(*b, "technical", std::nullopt);
    EXPECT_EQ(whole.rfind("【本行业技术标必须写到的内容（写作技能「房建施工 · 技术标」）】\n施工部署与流水段划分、", 0), 0u);
    EXPECT_EQ(sk::must_write_block(*b, "technical", std::string_view("施工进度计划")),
              "【本章要有对应小节的必写内容（写作技能「房建施工 · 技术标」）】\n- 施工进度计划");
    // A title that matches a required item narrows the guide to related lines and hands the other
    // items to other chapters.
    std::string g = sk::guidance_block_for(*b, "technical", {"施工进度计划"});
    EXPECT_NE(g.find("写法要点（只列与本节相关的）：\n- 进度计划写清总工期"), std::string::npos) << g;
    EXPECT_NE(g.find("本节要写透：施工进度计划\n以下由其他章节负责，本节不要展开：施工部署与流水段划分、"), std::string::npos);
    // A title that matches no item falls back to the guide under its general heading and the
    // book-wide list, which tells the model not to force unrelated content in.
    std::string none = sk::guidance_block_for(*b, "technical", {"投标函"});
    EXPECT_NE(none.find("写法要点：\n"), std::string::npos);
    EXPECT_NE(none.find("全书必须写到的内容（与本小节相关的就在本小节写透，不相关的不要硬塞）："), std::string::npos);
    const sk::Skill* r = sk::find_skill("renovation");
    ASSERT_NE(r, nullptr);
    // The text holds scattered keywords, not item names. Of renovation's ten required items only
    // one is left uncovered.
    auto missing = sk::missing_must_items(r->must, "植筋 碳纤维 GB50550 拆除 临时支撑 监测 不停业 管线保护 进度计划 文明施工 现状调查");
    EXPECT_EQ(missing, std::vector<std::string>{"加固检测与验收"});
}

// The environment is shared with other tests, so the code works with the ids it gets back and
// assumes no fixed id.
TEST(Skills, Commands) {
    auto& env = vorla_test::CommandEnv::shared();
    auto make_project = [&](const std::string& name) {
        auto r = env.call("tender_create_project", nlohmann::json{{"input", {{"code", ""}, {"name", name}, {"category", ""}, {"deadline", nullptr}, {"owner", ""}, {"stage", ""}, {"status", ""}, {"budget", nullptr}, {"remark", ""}}}});
        EXPECT_TRUE(r.ok) << r.body;
        auto j = nlohmann::json::parse(r.body);
        // Accepts either a bare id or an object that holds one.
        return j.is_object() ? j["id"].get<int64_t>() : j.get<int64_t>();
    };
    // ordered_json keeps the keys as the command wrote them; the default json type sorts them, and
    // the key order check below would fail.
    auto get = [&](int64_t id) {
        auto r = env.call("bid_skill_get", nlohmann::json{{"projectId", id}});
        EXPECT_TRUE(r.ok) << r.body;
        return nlohmann::ordered_json::parse(r.body);
    };
    int64_t epc = make_project("某大厦设计、施工总承包");
    auto v = get(epc);
    EXPECT_EQ(v["nature"], "工程总承包");
    // The reason quotes the project name, the source of the nature here.
    EXPECT_EQ(v["natureReason"], "项目名称「某大厦设计、施工总承包」");
    EXPECT_EQ(v["recommended"]["id"], "epc");
    EXPECT_EQ(v["effective"], "epc");
    EXPECT_EQ(v["choice"], "");
    EXPECT_EQ(v["skills"].size(), 14u);
    std::vector<std::string> keys;
    for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"skills", "choice", "recommended", "effective", "nature", "natureReason"}));

    EXPECT_EQ(get(make_project("某道路监理服务"))["nature"], "监理");
    auto none = get(make_project("Epc项目"));
    EXPECT_EQ(none["nature"], "");
    EXPECT_TRUE(none["recommended"].is_null());

    // Only lower-case "none" is the off switch. "NONE" is treated as an unknown skill id and
    // refused.
    auto bad = env.call("bid_skill_save", nlohmann::json{{"projectId", epc}, {"value", "NONE"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.body, "没有这个写作技能：NONE");
    // The value is trimmed before it is looked up and stored. A saved choice then takes the place
    // of the recommended epc.
    ASSERT_TRUE(env.call("bid_skill_save", nlohmann::json{{"projectId", epc}, {"value", " mep "}}).ok);
    auto chosen = get(epc);
    EXPECT_EQ(chosen["choice"], "mep");
    EXPECT_EQ(chosen["effective"], "mep");
    // "none" turns guidance off, so the effective skill is null and does not return to the
    // recommendation.
    ASSERT_TRUE(env.call("bid_skill_save", nlohmann::json{{"projectId", epc}, {"value", "none"}}).ok);
    EXPECT_TRUE(get(epc)["effective"].is_null());
    {
        // Written straight to the setting because the save command refuses unknown ids. The braces
        // give the connection back before the next command runs.
        auto g = env.db().conn();
        ASSERT_TRUE(store::setting::set(g.value().get(), "bid.skill." + std::to_string(epc), "gone", false).ok());
        EXPECT_FALSE(sk::effective_skill(g.value().get(), epc).has_value());
    }
    auto gone = get(epc);
    // A stored id that no longer matches a skill is still reported as the choice, but it has no
    // effect.
    EXPECT_EQ(gone["choice"], "gone");
    EXPECT_TRUE(gone["effective"].is_null());
}

TEST(Brief, SaveLimitsAndBlock) {
    auto& env = vorla_test::CommandEnv::shared();
    // One character too many. The message says 1001, so the spaces and the line break around the
    // text are trimmed before counting.
    std::string long_text(1001, 'a');
    auto r = env.call("bid_brief_save", nlohmann::json{{"projectId", 77}, {"text", "  " + long_text + "\n"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, "写作要求最多 1000 字，现在 1001 字，请精简后再保存");
    // 1000 characters but 3000 bytes in UTF-8: the limit counts characters.
    std::string cjk;
    for (int i = 0; i < 1000; ++i) cjk += "字";
    ASSERT_TRUE(env.call("bid_brief_save", nlohmann::json{{"projectId", 77}, {"text", "\n " + cjk + " \t"}}).ok);
    auto got = env.call("bid_brief_get", nlohmann::json{{"projectId", 77}});
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(nlohmann::json::parse(got.body), cjk);
    // The test saves nothing for 78, and the answer is still a JSON empty string, not null or an
    // error.
    EXPECT_EQ(env.call("bid_brief_get", nlohmann::json{{"projectId", 78}}).body, "\"\"");
    // Saving only blanks clears the earlier text.
    ASSERT_TRUE(env.call("bid_brief_save", nlohmann::json{{"projectId", 77}, {"text", "   "}}).ok);
    EXPECT_EQ(env.call("bid_brief_get", nlohmann::json{{"projectId", 77}}).body, "\"\"");
}

TEST(Skills, MissingFigures) {
    const sk::Skill* b = sk::find_skill("building-new");
    ASSERT_NE(b, nullptr);
    // The flow chart is named in the caption after the image; the lifting plan only far away.
    std::string far(900, 'x');
    std::string html = "<p>垂直运输安排见后文。</p>" + far + "<p>图 1</p><img src=\"asset:ab\" alt=\"示意\"><p>施工工艺流程图</p>";
    EXPECT_EQ(sk::missing_figures(b->figures, html), std::vector<std::string>{"垂直运输布置图"});
    // Naming both figures in plain text is not enough: without an image, both count as missing.
    EXPECT_EQ(sk::missing_figures(b->figures, "<p>施工工艺流程图 塔吊布置图</p>"),
              (std::vector<std::string>{"施工工艺流程图", "垂直运输布置图"}));
    // One image can cover both figures, one through its alt text and the other through the caption
    // after it.
    EXPECT_TRUE(sk::missing_figures(b->figures, "<img alt=\"塔吊布置图\"><p>工艺流程图</p>").empty());
}

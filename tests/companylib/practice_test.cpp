// The practice library's vocabulary and management commands over a real database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/practice/practice.hpp"
#include "support/command_env.hpp"

namespace {

using nlohmann::json;
namespace practice = telka_desktop_lib::store::practice;

TEST(PracticeVocabulary, ClassifiesByFirstMatchingCategory) {
    // Several titles hold words of two categories, and the order of the categories decides.
    // 质量安全保证体系 is quality, not safety, and 安全专项施工方案 is safety, not method. Spaces, the ideographic
    // one too, are ignored before matching, while letter case counts: "bim" does not match "BIM".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  \t　", "other"},
        {"第 三 章　施 工 进 度 计 划", "schedule"},
        {"BIM技术应用", "tech"},
        {"bim技术应用", "other"},
        {"施工组织设计", "deployment"},
        {"临时设施布置", "layout"},
        {"临时用电安全管理", "safety"},
        {"雨季施工质量保证", "quality"},
        {"安全文明施工措施", "safety"},
        {"质量安全保证体系", "quality"},
        {"安全专项施工方案", "safety"},
        {"主要施工方案", "method"},
        {"工程概况", "overview"},
    };
    for (const auto& [title, want] : cases) EXPECT_EQ(practice::classify_chapter(title), want) << title;
    EXPECT_EQ(practice::category_label("schedule"), "进度计划与工期保证");
    EXPECT_EQ(practice::category_label("other"), "其他");
    // An unknown code gets the label of "other" instead of an error or an empty string.
    EXPECT_EQ(practice::category_label("nonsense"), "其他");
}

TEST(PracticeVocabulary, NormalisesKinds) {
    EXPECT_EQ(practice::normalize_kind("  钢结构厂房 "), "钢结构");
    // The text names both municipal roads and renovation, and renovation wins, so the order of the
    // kinds matters here as well.
    EXPECT_EQ(practice::normalize_kind("市政道路改造加固工程"), "改造加固");
    // A kind outside the fixed list is kept as typed.
    EXPECT_EQ(practice::normalize_kind("学校"), "学校");
    EXPECT_EQ(practice::normalize_kind(""), "");
}

TEST(PracticeVocabulary, StringListsAndCleaning) {
    // Whitespace after the closing bracket is accepted; the next check shows that other trailing
    // text makes the whole list fail.
    auto ok = practice::parse_string_list("[\"a\",\"乙\"] \r\n\t");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value(), (std::vector<std::string>{"a", "乙"}));
    EXPECT_FALSE(practice::parse_string_list("[\"a\"] x").ok());
    EXPECT_FALSE(practice::parse_string_list("not json").ok());
    // Names are trimmed first, then empty and one-character ones are dropped. A single character
    // would match far too much ordinary text.
    auto cleaned = practice::clean_sensitive({" 张三 ", "李", "", "某某建设集团有限公司"});
    EXPECT_EQ(cleaned, (std::vector<std::string>{"张三", "某某建设集团有限公司"}));
    std::vector<std::string> many;
    for (int i = 0; i < 150; ++i) many.push_back("名称" + std::to_string(i));
    auto capped = practice::clean_sensitive(many);
    // The first 100 of the 150 names are kept in their order, so the last one is 名称99.
    ASSERT_EQ(capped.size(), 100u);
    EXPECT_EQ(capped.back(), "名称99");
}

// Each test has its own CommandEnv and starts without documents, which is why the tests can write
// the id 1 directly.
struct PracticeFixture : ::testing::Test {
    vorla_test::CommandEnv env;

    // On failure the error body is printed and a null json returned, since that text need not be
    // valid JSON.
    json ok(const char* name, const json& args) {
        auto o = env.call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }

    void exec(const std::string& sql) {
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(g.value().get().exec(sql).ok()) << sql;
    }
};

TEST_F(PracticeFixture, ListsSectionsAndEditsDocuments) {
    std::string long_text;
    for (int i = 0; i < 1000; ++i) long_text += "字";
    // The sensitive column is unreadable on purpose: the list must still show the document, with
    // an empty array in that place.
    exec("INSERT INTO practice_doc (name, created_at, sensitive) VALUES ('旧标书', '2026-01-01 10:00', 'not json')");
    // doc_id 1 relies on the insert above being the first row of an empty table.
    exec("INSERT INTO practice_section (doc_id, ord, title, category, text) VALUES "
         "(1, 0, '工程概况', 'overview', '" + long_text + "'), (1, 1, '附录', 'other', '短')");

    auto docs = ok("practice_list", json::object());
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]["sensitive"], json::array());
    EXPECT_EQ(docs[0]["sectionCount"], 2);
    // Sections in the category "other" are not counted as useful, so only 工程概况 counts.
    EXPECT_EQ(docs[0]["usefulCount"], 1);
    EXPECT_TRUE(docs[0]["companyId"].is_null());
    EXPECT_EQ(docs[0]["won"], false);

    auto secs = ok("practice_sections", {{"docId", 1}});
    ASSERT_EQ(secs.size(), 2u);
    EXPECT_EQ(secs[0]["chars"], 1000);
    // The list carries a preview of 300 characters, 900 bytes here, while chars gives the full
    // length. The whole text is fetched per section.
    EXPECT_EQ(secs[0]["text"].get<std::string>().size(), 300u * 3);
    EXPECT_EQ(ok("practice_section_text", {{"sectionId", secs[0]["id"]}}).get<std::string>(), long_text);
    auto missing = env.call("practice_section_text", json{{"sectionId", 999}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body.rfind("读章节失败：", 0), 0u);
    // An unknown document gives an empty list, whereas an unknown section is an error.
    EXPECT_EQ(ok("practice_sections", {{"docId", 42}}), json::array());

    // The listed row itself is sent back with changes, so the update has to accept its extra
    // members, such as the counts.
    json doc = docs[0];
    doc["name"] = "  新名  ";
    doc["projectKind"] = " 钢结构 ";
    doc["won"] = true;
    doc["sensitive"] = {" 张三 ", "李", "", "某某建设集团有限公司"};
    // A missing companyId is accepted just as a null one would be read from the list.
    doc.erase("companyId");
    auto back = ok("practice_update", {{"doc", doc}});
    // The reply shows the values after trimming and cleaning, not the ones sent.
    EXPECT_EQ(back["name"], "新名");
    EXPECT_EQ(back["projectKind"], "钢结构");
    EXPECT_EQ(back["won"], true);
    EXPECT_EQ(back["sensitive"], json({"张三", "某某建设集团有限公司"}));

    doc["id"] = 77;
    auto gone = env.call("practice_update", json{{"doc", doc}});
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.body.rfind("读做法资料失败：", 0), 0u) << gone.body;
    // The id is valid again, so the unknown company 555 is the only reason for the failure. The
    // message prefix tells this from a document that cannot be read.
    doc["id"] = 1;
    doc["companyId"] = 555;
    auto fk = env.call("practice_update", json{{"doc", doc}});
    EXPECT_FALSE(fk.ok);
    EXPECT_EQ(fk.body.rfind("保存失败：", 0), 0u) << fk.body;

    // Codes are compared exactly, so "Other" is refused although "other" exists.
    for (const char* bad : {"Other", ""}) {
        auto o = env.call("practice_set_category", json{{"sectionId", secs[1]["id"]}, {"category", bad}});
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.body, std::string("没有这个章节类型：") + bad);
    }
    // Moving 附录 out of "other" raises the useful count from 1 to 2.
    ok("practice_set_category", {{"sectionId", secs[1]["id"]}, {"category", "safety"}});
    EXPECT_EQ(ok("practice_list", json::object())[0]["usefulCount"], 2);

    ok("practice_delete", {{"docId", 1}});
    EXPECT_EQ(ok("practice_list", json::object()), json::array());
    EXPECT_EQ(ok("practice_sections", {{"docId", 1}}), json::array());
    // Deleting a document that is already gone succeeds, so a repeated request does no harm.
    EXPECT_TRUE(env.call("practice_delete", json{{"docId", 1}}).ok);
}

TEST_F(PracticeFixture, FixedListsHaveTheirShape) {
    auto cats = ok("practice_categories", json::object());
    ASSERT_EQ(cats.size(), 14u);
    // Entries are pairs of code and label. The last label is longer than the plain 其他 that
    // category_label gives for the same code.
    EXPECT_EQ(cats[13], json({"other", "其他（不参考）"}));
    EXPECT_EQ(cats[0], json({"overview", "工程概况与理解"}));
    auto kinds = ok("practice_kinds", json::object());
    ASSERT_EQ(kinds.size(), 7u);
    // Kinds are plain strings without a code; the text itself is what gets stored and compared.
    EXPECT_EQ(kinds[6], "新建房建");
}

}  // namespace

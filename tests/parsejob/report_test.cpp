// The parse report: the Markdown form against a golden file and pandoc, the
// JSON form's member order, and the command's save path rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "commands/parse_report.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

namespace {

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

std::string rep_read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

store::parse::ParseResult rep_item(std::int64_t id, const char* cat, const char* title, const char* content,
                                   std::optional<std::int64_t> page, const char* status = "ai", const char* source = "ai") {
    store::parse::ParseResult r;
    r.id = id;
    r.project_id = 1;
    r.file_id = 7;
    r.category = cat;
    r.title = title;
    r.content = content;
    r.source_page = page;
    r.confirm_status = status;
    r.source = source;
    return r;
}

std::vector<store::parse::ParseResult> rep_items() {
    std::vector<store::parse::ParseResult> v;
    v.push_back(rep_item(1, "basic", "项目名称", "城区道路养护项目", 1));
    v.back().superseded_by = 9;
    v.push_back(rep_item(2, "basic", "预算金额", "   ", std::nullopt, "confirmed", "edited"));
    v.push_back(rep_item(3, "scoring", "技术方案|施工组织", "方案完整\n得10分", 12));
    v.back().score_norm.display = "10分";
    v.back().superseded_by = 10;
    v.push_back(rep_item(4, "scoring", "业绩", "每项1分", std::nullopt, "doubt", "manual"));
    v.back().score_norm.display = "5分";
    v.back().score_norm.min = 0;
    v.back().score_norm.max = 5;
    v.push_back(rep_item(5, "invalid", "★未盖章", "投标文件未加盖公章\n的，投标无效", 26));
    v.back().anchor_kind = "segment";
    v.push_back(rep_item(6, "other", "不显示", "", std::nullopt));
    return v;
}

TEST(ParseReport, MarkdownMatchesGoldenAndRendersTablesInPandoc) {
    std::vector<std::string> notes{"招标文件.pdf：第 3、4 页无文字层（约占 40%），本次解析未覆盖这些页"};
    std::string md = commands::parse_report_markdown("城区道路养护项目", rep_items(), notes);
    EXPECT_EQ(md, rep_read(fs::path(VORLA_TESTS_DIR) / "parsejob" / "golden" / "report.md"));

    auto dir = vorla_test::CommandEnv::shared().root() / "report";
    fs::create_directories(dir);
    std::ofstream(dir / "r.md", std::ios::binary) << md;
    int rc = 0;
    std::string html = vorla_test::run_cmd("pandoc -f markdown -t html '" + (dir / "r.md").string() + "'", &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_NE(html.find("<table>"), std::string::npos) << html;
    EXPECT_NE(html.find("技术方案|施工组织"), std::string::npos) << "the escaped bar stays inside its cell";
    EXPECT_EQ(html.find("<table>", html.find("<table>") + 1), std::string::npos);
}

// What the rule layer read is labelled as its own, with what the model said of it;
// the model's items keep the review label.
TEST(ParseReport, RuleItemsNameTheRuleLayer) {
    struct Row {
        const char* extra;
        const char* status;
        const char* source;
        const char* label;
    };
    const Row rows[] = {
        {R"({"factKey":"bidDeadline","factSource":"rule","rule":"w14-fact"})", "ai", "ai", "规则识别"},
        {R"({"factKey":"budgetYuan","factSource":"both","rule":"w14-fact"})", "confirmed", "ai", "已确认·规则识别·模型相同"},
        {R"({"factKey":"agency","factSource":"conflict","otherValue":"某某公司","rule":"w14-fact"})", "doubt", "edited",
         "存疑·规则识别·模型给出「某某公司」·人工修改"},
        {R"({"factKey":"openTime","factSource":"llm","rule":"w14-fact"})", "ai", "ai", "AI抽取"},
        {R"({"isStar":true,"markKind":"veto","rule":"w14-fatal"})", "ai", "ai", "规则识别"},
        {R"({"score":"5分"})", "ai", "ocr", "AI抽取·OCR识别"},
        {"not json", "ai", "ai", "AI抽取"},
    };
    for (const auto& r : rows) {
        auto it = rep_item(1, "basic", "投标截止时间", "2026-01-21T09:20:00", 3, r.status, r.source);
        it.extra_json = r.extra;
        std::string md = commands::parse_report_markdown("项目", {it}, {});
        EXPECT_NE(md.find(std::string("〔") + r.label + "〕\n"), std::string::npos) << r.extra << "\n" << md;
    }
}

TEST(ParseReport, EmptyProjectHasHeaderOnly) {
    EXPECT_EQ(commands::parse_report_markdown("", {}, {}), "# 招标文件解析报告\n\n**项目**：\n\n共 0 条结构化条目。\n\n");
}

TEST(ParseReport, JsonHasSortedMembersAndEveryCategory) {
    std::string text = commands::parse_report_json(rep_items(), {});
    auto doc = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"basic", "docReq", "invalid", "materials", "qualification", "scoring",
                                              "uncoveredPages"}));
    EXPECT_TRUE(doc["docReq"].empty());
    ASSERT_EQ(doc["scoring"].size(), 2u);
    std::vector<std::string> item_keys;
    for (auto& [k, v] : doc["scoring"][0].items()) item_keys.push_back(k);
    EXPECT_TRUE(std::is_sorted(item_keys.begin(), item_keys.end()));
    EXPECT_EQ(item_keys.size(), 19u);
    EXPECT_TRUE(doc["scoring"][0]["scoreNorm"]["min"].is_null());
    EXPECT_EQ(doc["scoring"][1]["scoreNorm"]["max"], 5);
    EXPECT_EQ(doc["basic"][1]["sourcePage"], nullptr);
    EXPECT_NE(text.find("\n  \"basic\": ["), std::string::npos) << "two spaces per level";
}

// Every kind of member value: numbers with and without a fraction, absent
// optionals, escapes, control characters, characters outside the BMP, items of
// no report section (left out) and page notes.
std::vector<store::parse::ParseResult> rep_full_items() {
    auto v = rep_items();
    v[1].extra_json = R"({"score":"0.5分","weight":"x\y"})";
    v[1].source_quote = "“预算”\t与 \"引号\" / 斜线\\";
    v[1].conflict_note = std::string("tab\there\x01\x1f\x7f end");
    v[1].created_at = "2026-01-02 03:04:05";
    v[1].updated_at = "2026-01-02 03:04:06";
    v[1].superseded_note = "被 补遗1 覆盖 \xF0\x9F\x93\x84";
    v[1].anchor_label = "P.3";
    v[1].score_norm = {0.5, 12.25, "分", "0.5-12.25分", "0.5~12.25分", true};
    v[3].score_norm.raw = "5分";
    v[3].score_norm.unit = "分";
    v[3].file_id.reset();
    v[3].project_id = -3;
    v.push_back(rep_item(8, "uncoveredPages", "不显示", "", 2));
    v.push_back(rep_item(9, "materials", "营业执照", "复印件加盖公章\r\n原件备查", 1234567));
    v.back().score_norm.min = 100;
    v.back().score_norm.max = 1.0 / 3;
    v.push_back(rep_item(10, "qualification", "", "", std::nullopt, "", ""));
    return v;
}

TEST(ParseReport, JsonMatchesGolden) {
    std::vector<std::string> notes{"招标文件.pdf：第 3、4 页无文字层（约占 40%），本次解析未覆盖这些页", "第二条 \"说明\""};
    EXPECT_EQ(commands::parse_report_json(rep_full_items(), notes),
              rep_read(fs::path(VORLA_TESTS_DIR) / "parsejob" / "golden" / "report.json"));
    EXPECT_EQ(commands::parse_report_json({}, {}),
              "{\n  \"basic\": [],\n  \"docReq\": [],\n  \"invalid\": [],\n  \"materials\": [],\n"
              "  \"qualification\": [],\n  \"scoring\": [],\n  \"uncoveredPages\": []\n}");
}

TEST(ParseReport, CommandWritesThroughTheGuardAndAnswersThePath) {
    auto& env = vorla_test::CommandEnv::shared();
    auto dir = env.root() / "export";
    fs::create_directories(dir);
    auto md = (dir / "x.md").string();
    auto r = env.call("tender_export_report", nlohmann::json{{"projectId", 424242}, {"format", "JSON"}, {"savePath", md}});
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(nlohmann::json::parse(r.body), md);
    EXPECT_EQ(rep_read(md).rfind("# 招标文件解析报告\n\n**项目**：\n\n共 0 条", 0), 0u);
    auto js = (dir / "x.json").string();
    ASSERT_TRUE(env.call("tender_export_report", nlohmann::json{{"projectId", 424242}, {"format", "json"}, {"savePath", js}}).ok);
    EXPECT_EQ(nlohmann::json::parse(rep_read(js))["uncoveredPages"], nlohmann::json::array());
    auto bad = env.call("tender_export_report", nlohmann::json{{"projectId", 1}, {"format", "markdown"}, {"savePath", (dir / "x.txt").string()}});
    ASSERT_FALSE(bad.ok);
    EXPECT_EQ(bad.body.rfind("解析报告导出", 0), 0u) << bad.body;
    EXPECT_FALSE(fs::exists(dir / "x.txt"));
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary file left";
}

}  // namespace

namespace {

// The report's page notes from the stored lists: pages with a text layer that cannot be used are said to be so,
// the others keep the words for a missing layer; a cache older than the garbled list ('') reads as before.
TEST(ParseReport, PageNotesTellAMissingLayerFromOneThatCannotBeUsed) {
    vorla_test::CommandEnv env;
    struct Row {
        const char* ocr;
        const char* garbled;
        std::string note;
        bool unusable;
    };
    const std::vector<Row> rows{
        {"[3,4]", "", "a.pdf：第 3、4 页无文字层（约占 40%），本次解析未覆盖这些页", false},
        {"[3,4]", "[4]", "a.pdf：第 3 页无文字层，第 4 页的文字层乱码、无法使用（约占 40%），本次解析未覆盖这些页", true},
        {"[3,4]", "[3,4,9]", "a.pdf：第 3、4 页的文字层乱码、无法使用（约占 40%），本次解析未覆盖这些页", true},
        {"[]", "[4]", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.garbled);
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        auto& c = g->get();
        ASSERT_TRUE(c.exec("INSERT INTO tender_project (name) VALUES ('p')").ok());
        auto pid = c.last_insert_rowid();
        ASSERT_TRUE(c.exec("INSERT INTO tender_file (project_id, file_name, file_kind, text_page_count, text_ocr_pages,"
                           " text_garbled_pages) VALUES (" +
                           std::to_string(pid) + ", 'a.pdf', 'tender', 5, '" + row.ocr + "', '" + row.garbled + "')")
                        .ok());
        bool unusable = false;
        auto notes = commands::ocr_page_notes(c, pid, &unusable);
        EXPECT_EQ(notes, row.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.note});
        EXPECT_EQ(unusable, row.unusable);
        auto md = commands::parse_report_markdown("p", {}, notes, unusable);
        const char* heading = row.unusable ? "**本次解析未覆盖以下页面**（无文字层或文字层无法使用，且未做 AI 识别）："
                                           : "**本次解析未覆盖以下页面**（无文字层，疑似扫描件，且未做 AI 识别）：";
        EXPECT_EQ(md.find(heading) != std::string::npos, !row.note.empty()) << md;
    }
}

}  // namespace

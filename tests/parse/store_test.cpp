// The parse result store on a real migrated database file: saving a file's
// extraction (first parse, re-parse, kept work, conflicts, OCR doubts, roll
// back), listing with override marks, and the item edits.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/records/parse.hpp"
#include "tender/fixture.hpp"

using namespace telka_desktop_lib::store;
using parse::ExtractedItem;
using tender_test::Env;

namespace store_test {

ExtractedItem item(const std::string& cat, const std::string& title, const std::string& content,
                   const std::string& extra = "", std::optional<int64_t> page = std::nullopt, bool ocr = false) {
    return {cat, title, content, extra, page, "", ocr};
}

class ParseStore : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        exec("INSERT INTO tender_project (name) VALUES ('项目甲')");
        project_ = scalar("SELECT max(id) FROM tender_project");
        file_ = add_file("招标文件.pdf", "main", "pdf");
    }
    int64_t add_file(const std::string& name, const std::string& role, const std::string& kind) {
        exec("INSERT INTO tender_file (project_id, file_name, status, file_role, text_kind) VALUES (" +
             std::to_string(project_) + ",'" + name + "','parsing','" + role + "','" + kind + "')");
        return scalar("SELECT max(id) FROM tender_file");
    }
    parse::SaveOutcome save(const std::vector<ExtractedItem>& items, int64_t file = 0) {
        auto r = parse::save_file_results(db(), project_, file ? file : file_, items);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() ? *r : parse::SaveOutcome{};
    }
    std::vector<parse::ParseResult> list() {
        auto r = parse::list_results(db(), project_);
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : std::vector<parse::ParseResult>{};
    }
    const parse::ParseResult* by_title(const std::vector<parse::ParseResult>& l, const std::string& t) {
        for (const auto& r : l)
            if (r.title == t) return &r;
        return nullptr;
    }
    int64_t project_ = 0, file_ = 0;
};

}  // namespace store_test

using store_test::item;
using store_test::ParseStore;

TEST_F(ParseStore, FirstParseThenIdenticalReparse) {
    std::vector<ExtractedItem> items = {item("scoring", "技术方案", "方案完整", R"({"score":8})", 12),
                                        item("basic", "项目名称", "某工程", "", 1),
                                        item("materials", "营业执照", "副本", "", 5, true)};
    auto first = save(items);
    EXPECT_EQ(first.inserted, 3u);
    EXPECT_EQ(first.replaced + first.kept + first.conflicts + first.removed, 0u);
    EXPECT_EQ(text("SELECT status FROM tender_file WHERE id=" + std::to_string(file_)), "parsed");
    EXPECT_EQ(scalar("SELECT parse_progress FROM tender_file WHERE id=" + std::to_string(file_)), 100);
    auto l = list();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].category, "basic");
    EXPECT_EQ(l[1].category, "materials");
    EXPECT_EQ(l[1].confirm_status, "doubt");
    EXPECT_EQ(l[1].source, "ocr");
    EXPECT_EQ(l[2].confirm_status, "ai");
    EXPECT_EQ(l[2].anchor_label, "P.12");
    EXPECT_EQ(l[2].score_norm.display, "8分");
    EXPECT_EQ(scalar("SELECT count(DISTINCT uuid) FROM parse_result"), 3);
    std::string uuid = text("SELECT uuid FROM parse_result LIMIT 1");
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid[14], '7');

    int64_t max_before = scalar("SELECT max(id) FROM parse_result");
    auto again = save(items);
    EXPECT_EQ(again.replaced, 3u);
    EXPECT_EQ(again.inserted, 3u);
    EXPECT_EQ(again.kept + again.conflicts + again.removed, 0u);
    EXPECT_GT(scalar("SELECT min(id) FROM parse_result"), max_before) << "rows are written afresh";
    EXPECT_EQ(scalar("SELECT count(*) FROM parse_result"), 3);
}

TEST_F(ParseStore, KeptWorkConflictsAndRemovals) {
    save({item("scoring", "技术方案", "方案完整", R"({"score":8})"), item("qualification", "资质", "三级", ""),
          item("docReq", "密封", "封口盖章", ""), item("invalid", "废标一", "未盖章", ""),
          item("materials", "扫描件", "OCR 页", "", 3, true), item("materials", "扫描二", "OCR 页二", "", 4, true)});
    exec("UPDATE parse_result SET confirm_status='confirmed' WHERE title IN ('技术方案','资质','扫描二')");
    exec("UPDATE parse_result SET confirm_status='doubt', conflict_note='旧提示' WHERE title='密封'");
    exec("INSERT INTO parse_result (project_id,file_id,category,title,content,source,confirm_status) VALUES (" +
         std::to_string(project_) + "," + std::to_string(file_) + ",'basic','联系人','张三','manual','confirmed')");
    auto before = list();
    const auto* kept = by_title(before, "资质");
    ASSERT_TRUE(kept);
    std::string kept_updated = kept->updated_at;

    std::string long_content(301 * 3, '\0');
    long_content.clear();
    for (int i = 0; i < 301; ++i) long_content += "长";
    auto o = save({item("scoring", "技术方案：", " 方案完整 ", R"({"score":10})"),  // same content, new score
                   item("qualification", "资 质", " 三级 ", ""),                       // identical: dropped
                   item("docReq", "密封", long_content, ""),                           // content conflict on a doubt row
                   item("materials", "扫描件", "OCR 页", "", 3, true),                 // OCR doubt: replaced
                   item("materials", "扫描二", "OCR 页二改", "", 4, true)});           // confirmed OCR: kept
    EXPECT_EQ(o.kept, 5u) << "技术方案, 资质, 密封, 扫描二, 联系人";
    EXPECT_EQ(o.conflicts, 3u);
    EXPECT_EQ(o.replaced, 1u);
    EXPECT_EQ(o.removed, 1u) << "the untouched invalid item is gone";
    EXPECT_EQ(o.inserted, 1u);

    auto l = list();
    EXPECT_EQ(by_title(l, "废标一"), nullptr);
    const auto* score = by_title(l, "技术方案");
    ASSERT_TRUE(score);
    EXPECT_EQ(score->confirm_status, "doubt");
    EXPECT_EQ(score->content, "方案完整");
    EXPECT_EQ(score->extra_json, R"({"score":8})");
    EXPECT_EQ(score->conflict_note,
              "本次重新解析，模型对这一条给出了不同结果：\n· 新分值：10分（原为 8分）\n这条是你确认或修改过的，已原样保留。核对后请手工更新或直接确认，本提示会自动清除。");
    const auto* same = by_title(l, "资质");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->confirm_status, "confirmed");
    EXPECT_EQ(same->conflict_note, "");
    EXPECT_EQ(same->updated_at, kept_updated);
    const auto* note = by_title(l, "密封");
    ASSERT_TRUE(note);
    std::string shown;
    for (int i = 0; i < 300; ++i) shown += "长";
    EXPECT_EQ(note->conflict_note, "本次重新解析，模型对这一条给出了不同结果：\n· 新内容：" + shown +
                                       "…\n这条是你确认或修改过的，已原样保留。核对后请手工更新或直接确认，本提示会自动清除。");
    EXPECT_EQ(note->content, "封口盖章");
    const auto* ocr = by_title(l, "扫描二");
    ASSERT_TRUE(ocr);
    EXPECT_EQ(ocr->content, "OCR 页二");
    EXPECT_EQ(ocr->confirm_status, "doubt");
    EXPECT_NE(ocr->conflict_note.find("· 新内容：OCR 页二改\n"), std::string::npos);
    ASSERT_TRUE(by_title(l, "联系人"));
}

TEST_F(ParseStore, ReparseKeepsMarksOnItemsItRewrites) {
    save({item("scoring", "技术方案", "方案", R"({"score":8})"), item("scoring", "工期", "180天", R"({"score":5})")});
    auto l = list();
    int64_t marked_id = by_title(l, "技术方案")->id;
    int64_t other_id = by_title(l, "工期")->id;
    exec("INSERT INTO coverage_mark (project_id, scoring_id, mark) VALUES (" + std::to_string(project_) + "," +
         std::to_string(marked_id) + ",'answered')");
    exec("INSERT INTO precheck_mark (project_id, kind, ref_key, scoring_id, value) VALUES (" + std::to_string(project_) +
         ",'score','k1'," + std::to_string(marked_id) + ",'7')");
    auto o = save({item("scoring", "技术方案", "方案更新", R"({"score":8})"), item("scoring", "工期", "180天", R"({"score":5})")});
    EXPECT_EQ(o.replaced, 2u);
    EXPECT_EQ(o.inserted, 2u);
    auto after = list();
    const auto* kept = by_title(after, "技术方案");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, marked_id) << "the marked item is rewritten in place";
    EXPECT_EQ(kept->content, "方案更新");
    EXPECT_EQ(scalar("SELECT count(*) FROM coverage_mark WHERE scoring_id=" + std::to_string(marked_id)), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM precheck_mark WHERE scoring_id=" + std::to_string(marked_id)), 1);
    EXPECT_NE(by_title(after, "工期")->id, other_id);
}

TEST_F(ParseStore, FailureInTheMiddleRollsBackEverything) {
    save({item("scoring", "技术方案", "方案"), item("basic", "项目名称", "甲")});
    exec("UPDATE parse_result SET confirm_status='confirmed' WHERE title='项目名称'");
    exec("UPDATE tender_file SET status='parsing', parse_progress=40 WHERE id=" + std::to_string(file_));
    auto rows_before = list();
    // The file row update fails: the trigger stands in for a disk or lock failure at that step.
    exec("CREATE TRIGGER fail_file BEFORE UPDATE OF status ON tender_file BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
    auto r = parse::save_file_results(db(), project_, file_, {item("basic", "项目名称", "乙"), item("invalid", "新", "x")});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "更新文件状态失败: disk gone");
    auto rows_after = list();
    ASSERT_EQ(rows_after.size(), rows_before.size());
    for (size_t i = 0; i < rows_after.size(); ++i) {
        EXPECT_EQ(rows_after[i].id, rows_before[i].id);
        EXPECT_EQ(rows_after[i].confirm_status, rows_before[i].confirm_status);
        EXPECT_EQ(rows_after[i].conflict_note, rows_before[i].conflict_note);
    }
    EXPECT_EQ(text("SELECT status FROM tender_file WHERE id=" + std::to_string(file_)), "parsing");
    EXPECT_EQ(scalar("SELECT parse_progress FROM tender_file WHERE id=" + std::to_string(file_)), 40);
    exec("DROP TRIGGER fail_file");
    auto empty = save({});
    EXPECT_EQ(empty.removed, 1u);
    EXPECT_EQ(empty.kept, 1u);
}

TEST_F(ParseStore, OverrideMarksAndAnchors) {
    int64_t add = add_file("补遗一.pdf", "addendum", "pdf");
    int64_t qa = add_file("答疑.docx", "qa", "docx");
    int64_t add2 = add_file("补遗二.pdf", "addendum", "");
    save({item("scoring", "技术方案", "主", "", 7), item("basic", "工期", "主"), item("docReq", "密封", "主"),
          item("docReq", "：", "无键")},
         file_);
    save({item("scoring", "技术方案：", "补", "", 3), item("basic", "工期", "补遗"), item("invalid", "密封", "别类")}, add);
    save({item("scoring", "技术 方案", "答", "", 51), item("docReq", "：", "无键")}, qa);
    save({item("basic", "工期", "补二")}, add2);
    auto r = parse::list_with_supersede(db(), project_);
    ASSERT_TRUE(r.ok()) << r.error();
    std::map<std::pair<int64_t, std::string>, parse::ParseResult> got;
    for (const auto& x : *r) got[std::make_pair(*x.file_id, x.category + x.content)] = x;
    auto at = [&](int64_t f, const std::string& k) { return got[std::make_pair(f, k)]; };
    const auto qa_item = at(qa, "scoring答");
    EXPECT_FALSE(qa_item.superseded_by.has_value());
    EXPECT_EQ(qa_item.anchor_kind, "segment");
    EXPECT_EQ(qa_item.anchor_label, "约第 51 段");
    EXPECT_EQ(at(file_, "scoring主").superseded_by, qa_item.id);
    EXPECT_EQ(at(file_, "scoring主").superseded_note, "已被「答疑.docx」（答疑澄清）中的同名条目覆盖，请以那一条为准");
    EXPECT_EQ(at(file_, "scoring主").anchor_label, "P.7");
    EXPECT_EQ(at(add, "scoring补").superseded_by, qa_item.id);
    EXPECT_FALSE(at(file_, "basic主").superseded_by.has_value()) << "two addenda: nothing is marked";
    EXPECT_FALSE(at(file_, "docReq主").superseded_by.has_value()) << "other category never overrides";
    EXPECT_FALSE(at(file_, "docReq无键").superseded_by.has_value()) << "an empty key never groups";
    EXPECT_EQ(at(file_, "docReq无键").anchor_label, "");

    auto item_r = parse::get_item(db(), qa_item.id);
    ASSERT_TRUE(item_r.ok());
    EXPECT_EQ(item_r->anchor_label, "约第 51 段");
    auto missing = parse::get_item(db(), 999999);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("读取解析条目失败: ", 0), 0u);

    // A manual item without a file never overrides; an addendum item overrides it.
    parse::ParseItemInput in;
    in.project_id = project_;
    in.category = "invalid";
    in.title = "密封";
    in.content = "手工";
    auto manual = parse::upsert_item(db(), in);
    ASSERT_TRUE(manual.ok()) << manual.error();
    auto again = parse::list_with_supersede(db(), project_);
    for (const auto& x : *again)
        if (x.id == manual->id) EXPECT_EQ(x.superseded_note, "已被「补遗一.pdf」（补遗）中的同名条目覆盖，请以那一条为准");
}

TEST_F(ParseStore, ItemEditsValidationAndLog) {
    parse::ParseItemInput in;
    in.project_id = project_;
    in.file_id = file_;
    in.category = "Scoring";
    in.title = "  ";
    in.source_page = 0;
    EXPECT_EQ(parse::upsert_item(db(), in).error(), "未知的类别「Scoring」");
    in.category = "scoring";
    EXPECT_EQ(parse::upsert_item(db(), in).error(), "标题与内容不能同时为空");
    in.content = "内容";
    EXPECT_EQ(parse::upsert_item(db(), in).error(), "原文位置必须是大于 0 的整数");
    in.source_page = std::nullopt;
    in.score = "8";
    auto created = parse::upsert_item(db(), in);
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(created->title, "");
    EXPECT_EQ(created->confirm_status, "confirmed");
    EXPECT_EQ(created->source, "manual");
    EXPECT_EQ(created->created_at, created->updated_at);
    EXPECT_EQ(text("SELECT uuid FROM parse_result WHERE id=" + std::to_string(created->id)).substr(14, 1), "7");

    save({item("scoring", "技术方案", "方案", R"({"score":8,"rule":"x"})")});
    int64_t ai_id = scalar("SELECT id FROM parse_result WHERE title='技术方案'");
    exec("UPDATE parse_result SET confirm_status='doubt', conflict_note='冲突' WHERE id=" + std::to_string(ai_id));
    parse::ParseItemInput ed;
    ed.id = ai_id;
    ed.project_id = 999;
    ed.category = "scoring";
    ed.title = " 技术方案 ";
    ed.content = "改过";
    ed.weight = "30%";
    auto edited = parse::upsert_item(db(), ed);
    ASSERT_TRUE(edited.ok()) << edited.error();
    EXPECT_EQ(edited->source, "edited");
    EXPECT_EQ(edited->confirm_status, "doubt");
    EXPECT_EQ(edited->conflict_note, "");
    EXPECT_EQ(edited->project_id, project_);
    EXPECT_EQ(edited->extra_json, R"({"weight":"30%"})");
    ed.id = 424242;
    EXPECT_EQ(parse::upsert_item(db(), ed).error(), "解析条目不存在");

    ASSERT_TRUE(parse::delete_item(db(), ai_id).ok());
    EXPECT_EQ(parse::delete_item(db(), ai_id).error().rfind("读取解析条目失败: ", 0), 0u);
    EXPECT_EQ(text("SELECT group_concat(target, '|') FROM (SELECT target FROM op_log ORDER BY id)"),
              "新增 解析条目「」|修改 解析条目「技术方案」|删除解析条目「技术方案」");
    EXPECT_EQ(text("SELECT detail_json FROM op_log WHERE action='parse.item.delete'"),
              "{\"id\":" + std::to_string(ai_id) + ",\"category\":\"scoring\"}");
}

// The list command writes its answer straight from the rows: it is exactly the
// records' JSON, marks, anchors, scores and escapes included.
TEST_F(ParseStore, TheListAnswerIsTheRecordsJson) {
    auto answer_is_records = [&](const char* when) {
        auto records = parse::list_with_supersede(db(), project_);
        ASSERT_TRUE(records.ok()) << records.error();
        auto text = parse::list_json(db(), project_);
        ASSERT_TRUE(text.ok()) << text.error();
        EXPECT_EQ(*text, parse::serialize_results(*records)) << when;
    };
    answer_is_records("no items");
    save({item("scoring", "技术方案", "主\"引号\"\\反斜杠\n换行\t制表\x01控制", "{\"score\":\"8-12分\"}", 7),
          item("basic", "工期", "😀 emoji 与 ASCII", "{\"sc\\u006fre\":5}"), item("docReq", "：", "无键", "{}")},
         file_);
    answer_is_records("main file only");
    int64_t add = add_file("补遗\"一\".pdf", "addendum", "pdf");
    int64_t qa = add_file("答疑.docx", "qa", "docx");
    save({item("scoring", "技术方案：", "补", "", 3), item("basic", "工期", "补遗")}, add);
    save({item("scoring", "技术 方案", "答", "{\"score\":\"10%\"}", 51)}, qa);
    answer_is_records("with an addendum and a Q&A file");
    auto text = parse::list_json(db(), project_);
    ASSERT_TRUE(text.ok());
    auto list = nlohmann::json::parse(*text);
    ASSERT_EQ(list.size(), 6u);
    size_t marked = 0;
    for (const auto& x : list) marked += x["supersededBy"].is_null() ? 0 : 1;
    EXPECT_EQ(marked, 3u);  // the main and addendum 技术方案 under the Q&A one, the main 工期 under the addendum's
    EXPECT_NE(text->find("已被「补遗\\\"一\\\".pdf」（补遗）"), std::string::npos);
}

// The deviation table's rows through the commands: defaults, the form's edits,
// refusals of bad input and the batch verdict as one transaction.
#include "cov_fixture.hpp"

namespace cov_test {
namespace {

json row_input(const std::string& type, const std::string& clause, const std::string& result, json page = nullptr,
               int star = 0, const std::string& response = "") {
    json in{{"deviationType", type}, {"tenderClause", clause}, {"bidResponse", response}, {"result", result},
            {"isStar", star}};
    if (!page.is_null()) in["materialPage"] = page;
    return in;
}

class DeviationRows : public CovEnv {
protected:
    int64_t create(const json& input) {
        auto r = ok("deviation_create", {{"projectId", project_}, {"input", input}});
        return r.is_number() ? r.get<int64_t>() : 0;
    }
};

TEST_F(DeviationRows, InsertWithoutResultReadsPending) {
    auto [rc, out] = sqlite3_cli("INSERT INTO deviation (project_id, tender_clause) VALUES (" +
                                 std::to_string(project_) + ", '工期90日历天');");
    ASSERT_EQ(rc, 0) << out;
    auto list = ok("deviation_list", {{"projectId", project_}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["result"], "pending");
    EXPECT_EQ(list[0]["deviationType"], "business");
    // Keys in the answer's order.
    std::vector<std::string> keys;
    for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "projectId", "deviationType", "tenderClause", "bidResponse",
                                              "result", "materialPage", "isStar", "createdAt"}));
}

TEST_F(DeviationRows, CreateStoresNullPageAndUuid) {
    int64_t id = create(row_input("technical", "额定功率≥5kW", "none", nullptr, 1, "6kW"));
    ASSERT_GT(id, 0);
    auto row = ok("deviation_list", {{"projectId", project_}, {"dtype", "technical"}}).at(0);
    EXPECT_EQ(row["id"], id);
    EXPECT_TRUE(row["materialPage"].is_null());
    EXPECT_EQ(row["isStar"], 1);
    EXPECT_EQ(row["bidResponse"], "6kW");
    EXPECT_NE(row["createdAt"].get<std::string>().find("+00:00"), std::string::npos);
    EXPECT_EQ(one("SELECT length(uuid) FROM deviation WHERE id=" + std::to_string(id)), "36");
}

TEST_F(DeviationRows, RefusesBadInputBeforeWriting) {
    auto in = row_input("business", "条款", "pending");
    in["isStar"] = true;
    EXPECT_NE(fail("deviation_create", {{"projectId", project_}, {"input", in}}).find("expected i64"),
              std::string::npos);
    EXPECT_EQ(fail("deviation_create", {{"projectId", project_}, {"input", row_input("Business", "条款", "pending")}}),
              "未知的偏离类型：Business");
    EXPECT_EQ(fail("deviation_create", {{"projectId", project_}, {"input", row_input("business", "条款", "ok")}}),
              "未知的偏离判定：ok");
    EXPECT_EQ(one("SELECT COUNT(*) FROM deviation"), "0");
    int64_t id = create(row_input("business", "条款", "pending"));
    EXPECT_EQ(fail("deviation_update", {{"id", id}, {"input", row_input("Invalid", "改", "none")}}),
              "未知的偏离类型：Invalid");
    EXPECT_EQ(one("SELECT tender_clause FROM deviation WHERE id=" + std::to_string(id)), "条款");
    // A project that does not exist: the foreign key refuses.
    EXPECT_EQ(fail("deviation_create", {{"projectId", 9999}, {"input", row_input("business", "条款", "pending")}})
                  .rfind("新建偏离条目失败: ", 0),
              0u);
    EXPECT_NE(fail("deviation_create", {{"projectId", project_}, {"input", json::object()}}).find("deviationType"),
              std::string::npos);
}

TEST_F(DeviationRows, UpdateDeleteAndMissingRows) {
    int64_t id = create(row_input("business", "付款方式", "pending", 12));
    EXPECT_EQ(one("SELECT material_page FROM deviation WHERE id=" + std::to_string(id)), "12");
    ok("deviation_update", {{"id", id}, {"input", row_input("business", "付款方式", "positive", nullptr, 0, "预付30%")}});
    auto row = ok("deviation_list", {{"projectId", project_}}).at(0);
    EXPECT_TRUE(row["materialPage"].is_null());  // a page left out is cleared
    EXPECT_EQ(row["result"], "positive");
    EXPECT_EQ(row["bidResponse"], "预付30%");
    EXPECT_TRUE(ok("deviation_delete", {{"id", id}}).is_null());
    EXPECT_TRUE(ok("deviation_delete", {{"id", id}}).is_null());
    EXPECT_EQ(fail("deviation_update", {{"id", id}, {"input", row_input("business", "x", "none")}}), "偏离条目不存在");
}

TEST_F(DeviationRows, ListsAllTypesTogetherInIdOrder) {
    int64_t a = create(row_input("technical", "甲", "pending"));
    int64_t b = create(row_input("invalid", "乙", "pending"));
    int64_t c = create(row_input("business", "丙", "pending"));
    for (const json& args : {json{{"projectId", project_}}, json{{"projectId", project_}, {"dtype", nullptr}},
                             json{{"projectId", project_}, {"dtype", ""}}}) {
        auto list = ok("deviation_list", args);
        ASSERT_EQ(list.size(), 3u) << args.dump();
        EXPECT_EQ(list[0]["id"], a);
        EXPECT_EQ(list[1]["id"], b);
        EXPECT_EQ(list[2]["id"], c);
    }
    EXPECT_EQ(ok("deviation_list", {{"projectId", project_}, {"dtype", "invalid"}}).size(), 1u);
}

TEST_F(DeviationRows, BatchNoneFillsOnlyBlankResponses) {
    int64_t blank = create(row_input("business", "甲", "pending", nullptr, 0, "  "));
    int64_t written = create(row_input("business", "乙", "pending", nullptr, 0, "按招标要求执行"));
    EXPECT_EQ(ok("deviation_batch_set", {{"ids", {blank, written, 424242}}, {"result", "none"}}), 2);
    EXPECT_EQ(one("SELECT bid_response FROM deviation WHERE id=" + std::to_string(blank)), "完全响应");
    EXPECT_EQ(one("SELECT bid_response FROM deviation WHERE id=" + std::to_string(written)), "按招标要求执行");
    // Back to pending keeps the filled text.
    EXPECT_EQ(ok("deviation_batch_set", {{"ids", {blank, blank}}, {"result", "pending"}}), 2);
    EXPECT_EQ(rows("SELECT result, bid_response FROM deviation WHERE id=" + std::to_string(blank)),
              (std::vector<std::vector<std::string>>{{"pending", "完全响应"}}));
    EXPECT_EQ(ok("deviation_batch_set", {{"ids", json::array()}, {"result", "negative"}}), 0);
    EXPECT_EQ(fail("deviation_batch_set", {{"ids", json::array()}, {"result", "None"}}), "未知的偏离判定：None");
}

TEST_F(DeviationRows, FailingBatchChangesNothing) {
    int64_t first = create(row_input("business", "甲", "pending"));
    int64_t second = create(row_input("business", "乙", "pending"));
    auto [rc, out] = sqlite3_cli("CREATE TRIGGER stop_second BEFORE UPDATE ON deviation WHEN OLD.id=" +
                                 std::to_string(second) + " BEGIN SELECT RAISE(ABORT, '第二行不许改'); END;");
    ASSERT_EQ(rc, 0) << out;
    std::string e = fail("deviation_batch_set", {{"ids", {first, second}}, {"result", "none"}});
    EXPECT_EQ(e.rfind("批量更新失败: ", 0), 0u) << e;
    EXPECT_NE(e.find("第二行不许改"), std::string::npos);
    EXPECT_EQ(rows("SELECT result, bid_response FROM deviation ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"pending", ""}, {"pending", ""}}));
}


// A list longer than one written piece: vorla-cli writes it to its output as
// the rows are read; the rows and their texts (quotes, line breaks, controls,
// wide characters) are those the table holds, in id order, as the answer held
// whole gives them.
TEST_F(DeviationRows, LongListWrittenAsReadHoldsEveryRow) {
    auto [rc, out] = sqlite3_cli(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1500) "
        "INSERT INTO deviation (project_id, deviation_type, tender_clause, bid_response, result, material_page, is_star, "
        "created_at, uuid) SELECT " + std::to_string(project_) +
        ", CASE i%3 WHEN 0 THEN 'business' WHEN 1 THEN 'technical' ELSE 'invalid' END, "
        "'第' || i || '条 \"引号\" 与反斜杠 \\ ' || char(10) || '换行' || char(9) || char(1), "
        "replace(printf('%.*c', 40 + i%50, 'x'), 'x', '应'), CASE i%2 WHEN 0 THEN 'none' ELSE 'pending' END, "
        "CASE i%4 WHEN 0 THEN NULL ELSE i END, i%2, '2026-12-30T00:00:00+00:00', 'u' || i FROM n;");
    ASSERT_EQ(rc, 0) << out;
    auto whole = ok("deviation_list", {{"projectId", project_}});
    ASSERT_EQ(whole.size(), 1500u);
    auto cli = env_->cli("deviation_list", json{{"projectId", project_}}.dump());
    ASSERT_EQ(cli.code, 0) << cli.err;
    EXPECT_GT(cli.out.size(), 64u * 1024);
    EXPECT_EQ(ojson::parse(cli.out), whole);
    auto typed = env_->cli("deviation_list", json{{"projectId", project_}, {"dtype", "technical"}}.dump());
    ASSERT_EQ(typed.code, 0) << typed.err;
    EXPECT_EQ(ojson::parse(typed.out).size(), 500u);
    auto expect = rows("SELECT id, tender_clause, ifnull(material_page, 'null') FROM deviation ORDER BY id");
    ASSERT_EQ(expect.size(), whole.size());
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(std::to_string(whole[i]["id"].get<int64_t>()), expect[i][0]);
        EXPECT_EQ(whole[i]["tenderClause"].get<std::string>(), expect[i][1]);
        EXPECT_EQ(whole[i]["materialPage"].is_null() ? "null" : std::to_string(whole[i]["materialPage"].get<int64_t>()),
                  expect[i][2]);
    }
}

}  // namespace
}  // namespace cov_test

// Filling the deviation lists from the tender: requirement clauses, the
// disqualification items with their near-duplicates dropped, service time
// limits judged against the bid, and the rebuild that keeps touched rows.
#include "cov_fixture.hpp"

#include "store/deviation/deviation.hpp"

namespace cov_test {
namespace {

namespace dev = telka_desktop_lib::store::deviation;

dev::InvalidItem item(std::string title, std::string content, std::optional<int64_t> page = std::nullopt,
                      std::string kind = "pdf", std::string name = "招标文件.pdf") {
    return {std::move(title), std::move(content), page, std::move(kind), std::move(name)};
}

TEST(DeviationImportText, ClauseFromTitleAndContent) {
    EXPECT_EQ(dev::invalid_clause(item("【废标条款】投标文件未密封的。", "投标文件未密封的，按无效投标处理")),
              "【废标条款】投标文件未密封的，按无效投标处理");
    EXPECT_EQ(dev::invalid_clause(item("【废标条款】投标文件未密封的。", "不予受理", 12)),
              "【废标条款】投标文件未密封的。：不予受理（招标文件 P.12）");
    EXPECT_EQ(dev::invalid_clause(item("【废标条款】", "不予受理")), "【废标条款】：不予受理");
    EXPECT_EQ(dev::invalid_clause(item("报价超限", " \u3000", 8, "", "")), "报价超限（招标文件 P.8）");
    // Word files carry no page note; the kind decides, else the file name.
    EXPECT_EQ(dev::invalid_clause(item("资格不符", "不予受理", 5, "DOCX", "a.pdf")), "资格不符：不予受理");
    EXPECT_EQ(dev::invalid_clause(item("资格不符", "不予受理", 5, "", "招标.DocX")), "资格不符：不予受理");
    EXPECT_EQ(dev::invalid_clause(item("资格不符", "不予受理", 5, "pdf", "招标.docx")),
              "资格不符：不予受理（招标文件 P.5）");
}

TEST(DeviationImportText, ClauseKeyDropsTheSourceNote) {
    EXPECT_EQ(dev::clause_key("甲（招标文件 P.3）"), "甲");
    EXPECT_EQ(dev::clause_key("甲（招标文件 P.3）乙（招标文件 P.4）"), "甲（招标文件 P.3）乙");
    EXPECT_EQ(dev::clause_key("甲（招标文件 P.3）。"), "甲（招标文件 P.3）。");
    EXPECT_EQ(dev::clause_key("甲（说明）"), "甲（说明）");
}

TEST(DeviationImportText, NearDuplicates) {
    EXPECT_EQ(dev::match_key("ＡＢc, 1２③ 投标。"), "ａｂc1２③投标");
    std::vector<dev::InvalidItem> items = {
        item("【废标条款】投标文件未密封", "投标文件未密封的，按无效投标处理"),
        item("未密封", "投标文件 未密封的; 按无效投标处理!"),
        item("同长题", "投标文件未密封的按无效投标处理"),
        item("保证金", "未按招标文件要求提交投标保证金"),
        item("保证金无效", "未按招标文件要求提交投标保证金的，其投标无效"),
        item("短", "未密封"),
        item("短二", "投标文件未密封的"),
    };
    // 0 loses to 1 (shorter title); 2 ties 1 on length and comes later; 3 is
    // inside 4; short keys always stay.
    EXPECT_EQ(dev::drop_near_duplicates(items), (std::vector<std::size_t>{1, 4, 5, 6}));
    std::vector<dev::InvalidItem> tie = {item("甲乙", "一二三四五六七八九十"), item("丙丁", "一二三四五六七八九十")};
    EXPECT_EQ(dev::drop_near_duplicates(tie), (std::vector<std::size_t>{0}));
}

class DeviationImport : public CovEnv {
protected:
    void SetUp() override {
        CovEnv::SetUp();
        pdf_ = add_text_file("招标文件.pdf", "pdf",
                             {{1, "三、商务要求\n1. 付款方式：按月支付进度款\n2. ★投标有效期：90日历天"},
                              {2, "四、售后服务要求\n| 服务项目 | 要求 |\n| --- | --- |\n| 响应时间 | 接到报修后2小时内响应 |"}});
        word_ = insert("INSERT INTO tender_file (project_id, file_name, file_kind, text_kind) VALUES (" +
                       std::to_string(project_) + ", '补遗.docx', 'addendum', 'docx')");
        invalid("【废标条款】投标文件未密封的。", "投标文件未密封的，按无效投标处理", 12, pdf_);
        invalid("【废标条款】投标文件未密封的情形", "投标文件未密封的。按无效投标处理", 12, pdf_);
        invalid("资格不符", "不予受理", 5, word_);
        invalid("报价超过最高限价", "  ", 8, 0);
        exec("INSERT INTO parse_result (project_id, category, title, content) VALUES (" + std::to_string(project_) +
             ", 'scoring', '技术方案', '内容')");
        exec("INSERT INTO bid_document (project_id, doc_type, content) VALUES (" + std::to_string(project_) +
             ", 'technical', '<p>接到报修后4小时内响应。</p><p>一般故障1小时内响应。</p>')");
    }
    void invalid(const std::string& title, const std::string& content, int page, int64_t file) {
        exec("INSERT INTO parse_result (project_id, file_id, category, title, content, source_page) VALUES (" +
             std::to_string(project_) + ", " + (file ? std::to_string(file) : "NULL") + ", 'invalid', '" + title +
             "', '" + content + "', " + std::to_string(page) + ")");
    }
    std::vector<std::vector<std::string>> listed(const std::string& type) {
        return rows("SELECT tender_clause, bid_response, result, is_star FROM deviation WHERE project_id=" +
                    std::to_string(project_) + " AND deviation_type='" + type + "' ORDER BY id");
    }
    int64_t pdf_ = 0, word_ = 0;
};

TEST_F(DeviationImport, FillsThreeListsOnce) {
    auto r = ok("deviation_import_from_parse", {{"projectId", project_}, {"dtype", "business"}});
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"inserted", "removed", "uncovered", "unusableLayer", "notes"}));
    EXPECT_EQ(r["removed"], 0);
    EXPECT_EQ(r["notes"].dump(), "[]");  // as text: clang finds ordered_json == json ambiguous
    EXPECT_EQ(listed("invalid"), (std::vector<std::vector<std::string>>{
                                     {"【废标条款】投标文件未密封的，按无效投标处理（招标文件 P.12）", "", "pending", "1"},
                                     {"资格不符：不予受理", "", "pending", "1"},
                                     {"报价超过最高限价（招标文件 P.8）", "", "pending", "1"}}));
    auto biz = listed("business");
    ASSERT_EQ(biz.size(), 3u);
    EXPECT_EQ(biz[0][0], "1. 付款方式：按月支付进度款");
    EXPECT_EQ(biz[0][3], "0");
    EXPECT_EQ(biz[1][0], "2. ★投标有效期：90日历天");
    EXPECT_EQ(biz[1][3], "1");
    // The 4-hour promise breaks the 2-hour demand: negative, with that sentence.
    EXPECT_EQ(biz[2], (std::vector<std::string>{"【服务承诺】接到报修后2小时内响应", "接到报修后4小时内响应", "negative", "0"}));
    EXPECT_EQ(r["inserted"], 6);
    EXPECT_EQ(one("SELECT COUNT(DISTINCT created_at) FROM deviation"), "1");

    auto again = ok("deviation_import_from_parse", {{"projectId", project_}, {"dtype", "business"}});
    EXPECT_EQ(again["inserted"], 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM deviation"), "6");
}

TEST_F(DeviationImport, OtherTypesAndNotes) {
    auto r = ok("deviation_import_from_parse", {{"projectId", project_}, {"dtype", "invalid"}});
    EXPECT_EQ(r["inserted"], 4);  // three disqualification rows and the commitment
    EXPECT_EQ(r["notes"].dump(), "[]");
    auto t = ok("deviation_import_from_parse", {{"projectId", project_}, {"dtype", "technical"}});
    EXPECT_EQ(t["inserted"], 0);
    ASSERT_EQ(t["notes"].size(), 1u);
    EXPECT_EQ(t["notes"][0], "没在招标原文里认出「技术参数 / 技术要求」章节（或该章没有编号条目），本页未导入逐条条款。"
                             "请对照招标文件手工新增。");
}

TEST_F(DeviationImport, UncoveredPagesNote) {
    std::string pages = "[";
    for (int p = 3; p <= 30; ++p) pages += (p > 3 ? "," : "") + std::to_string(p);
    pages += "]";
    exec("UPDATE tender_file SET text_page_count=30, text_ocr_pages='" + pages + "' WHERE id=" + std::to_string(pdf_));
    auto r = ok("deviation_import_from_parse", {{"projectId", project_}, {"dtype", "business"}});
    ASSERT_EQ(r["uncovered"].size(), 1u);
    EXPECT_EQ(r["uncovered"][0],
              "招标文件.pdf：第 3、4、5、6、7、8、9、10、11、12、13、14、15、16、17、18、19、20、21、22 页 等 28 页"
              "无文字层（约占 93%），本次解析未覆盖这些页");
    EXPECT_EQ(r["unusableLayer"], false);

    // Two of those pages have a text layer that cannot be used: the answer says
    // so, for the page's alert not to call every page a scan.
    exec("UPDATE tender_file SET text_garbled_pages='[4,5]' WHERE id=" + std::to_string(pdf_));
    auto g = ok("deviation_import_from_parse", {{"projectId", project_}, {"dtype", "business"}});
    ASSERT_EQ(g["uncovered"].size(), 1u);
    EXPECT_NE(g["uncovered"][0].get<std::string>().find("乱码"), std::string::npos) << g["uncovered"][0];
    EXPECT_EQ(g["unusableLayer"], true);
}

TEST_F(DeviationImport, RebuildKeepsTouchedRows) {
    ok("deviation_import_from_parse", {{"projectId", project_}, {"dtype", "business"}});
    auto ids = rows("SELECT id FROM deviation WHERE deviation_type='business' ORDER BY id");
    ASSERT_EQ(ids.size(), 3u);
    exec("UPDATE deviation SET result='none', bid_response='完全响应' WHERE id=" + ids[0][0]);
    exec("UPDATE deviation SET material_page=4 WHERE id=" + ids[1][0]);
    exec("INSERT INTO deviation (project_id, deviation_type, tender_clause, bid_response) VALUES (" +
         std::to_string(project_) + ", 'business', '手工条款', '已写应答')");
    exec("INSERT INTO deviation (project_id, deviation_type, tender_clause, bid_response) VALUES (" +
         std::to_string(project_) + ", 'business', '手工空白', ' ')");
    auto r = ok("deviation_rebuild", {{"projectId", project_}, {"dtype", "business"}});
    EXPECT_EQ(r["removed"], 1);
    EXPECT_EQ(r["inserted"], 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM deviation WHERE tender_clause='手工空白'"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM deviation WHERE deviation_type='business'"), "4");

    // A failing import undoes the rebuild's delete too.
    exec("DELETE FROM deviation WHERE tender_clause LIKE '【服务承诺】%'");
    exec("INSERT INTO deviation (project_id, deviation_type, tender_clause) VALUES (" + std::to_string(project_) +
         ", 'business', '待清理')");
    auto before = rows("SELECT * FROM deviation ORDER BY id");
    auto [rc, out] = sqlite3_cli("CREATE TRIGGER no_new BEFORE INSERT ON deviation BEGIN SELECT RAISE(ABORT, '禁止新增'); END;");
    ASSERT_EQ(rc, 0) << out;
    std::string e = fail("deviation_rebuild", {{"projectId", project_}, {"dtype", "business"}});
    EXPECT_EQ(e, "导入服务承诺失败: 禁止新增");
    EXPECT_EQ(rows("SELECT * FROM deviation ORDER BY id"), before);
}

}  // namespace
}  // namespace cov_test

// Time-limit clauses, the bid commitment checks and the relevant-line choice.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/database/mod.hpp"
#include "store/bid/titles.hpp"
#include "store/rules/clauses.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"

namespace clauses = telka_desktop_lib::store::clauses;
namespace coverage = telka_desktop_lib::store::coverage;
namespace tender = telka_desktop_lib::store::tender;
namespace extract = telka_desktop_lib::store::extract;

namespace clauses_test {

// Expected values are in minutes, except for kind 维保期, which is in months.
struct LimitCase {
    const char* text;
    bool strict;
    // kinds, tasks and values of the expected records, in order
    std::vector<std::tuple<std::string, std::string, double>> want;
};

// Works on whole strings because a Chinese character is several bytes long, which std::string's
// fill constructor cannot repeat. Zero or a negative n gives "".
std::string clause_repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Puts the texts on one page, 1 unless told otherwise; tests that care about pages build their
// TenderLine values by hand.
std::vector<clauses::TenderLine> lines_of(std::initializer_list<const char*> texts, std::uint32_t page = 1) {
    std::vector<clauses::TenderLine> out;
    for (const char* t : texts) out.push_back({page, t});
    return out;
}

}  // namespace clauses_test

using namespace clauses_test;

TEST(TimeLimits, TableOfClauses) {
    // Units are converted with a day of 24 hours and a month of 30 days: 3天 is 3 * 1440 = 4320 and
    // 1个月 is 30 * 1440 = 43200. Working days count as plain days, so 5个工作日 is 7200. 完成 needs a
    // task next to it, and without one there is no record. One figure can serve two verbs, as in
    // 到达现场并解决. Strict mode drops limits that stand in scoring text (得2分, 3分); the same text
    // without strict keeps them.
    const std::vector<LimitCase> cases = {
        {"2小时内响应", true, {{"响应", "", 120}}},
        {"2.5小时内响应", true, {{"响应", "", 150}}},
        {"30分钟内响应", true, {{"响应", "", 30}}},
        {"3天内到场", true, {{"到场", "", 4320}}},
        {"1个月内完成部署", true, {{"完成", "部署", 43200}}},
        {"24小时内到达现场并解决", true, {{"到场", "", 1440}, {"解决", "", 1440}}},
        {"5个工作日内完成", true, {}},
        {"5个工作日内完成调试安装", true, {{"完成", "安装", 7200}}},
        {"２小时内响应", true, {}},
        {"4小时内响应的得2分", true, {}},
        {"4小时内响应的得2分", false, {{"响应", "", 240}}},
        {"服务分一档（3分）：4小时内响应", true, {}},
        {"服务分一档（3分）：4小时内响应", false, {{"响应", "", 240}}},
        {"质保期3年", true, {{"维保期", "", 36}}},
        {"2年免费质保", true, {{"维保期", "", 24}}},
        {"维保期12个月", true, {{"维保期", "", 12}}},
        {"接到通知后2小时内响应，质保期3年", true, {{"响应", "", 120}, {"维保期", "", 36}}},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        auto got = clauses::find_time_limits(c.text, c.strict);
        // Must stop the test here, since the loop below indexes want by the size of got.
        ASSERT_EQ(got.size(), c.want.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, std::get<0>(c.want[i])) << c.text;
            EXPECT_EQ(got[i].task, std::get<1>(c.want[i])) << c.text;
            EXPECT_DOUBLE_EQ(got[i].value, std::get<2>(c.want[i])) << c.text;
            // in_months tells a reader how to take value: 36 with the flag is three years, without
            // it 36 minutes.
            EXPECT_EQ(got[i].in_months, got[i].kind == "维保期") << c.text;
        }
    }
}

TEST(TimeLimits, TextAndContext) {
    auto one = clauses::find_time_limits("2小时内响应", true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text, "2小时内响应");
    EXPECT_EQ(one[0].context, "2小时内响应");
    // The context is the sentence around the limit, bounded here by 。 and ；. The blank inside it
    // is kept as written.
    auto in_sentence = clauses::find_time_limits("一、总则。接到报修后 2小时内响应；其余略", true);
    ASSERT_EQ(in_sentence.size(), 1u);
    EXPECT_EQ(in_sentence[0].context, "接到报修后 2小时内响应");
    // 85 characters plus the 6 of 2小时内响应 make 91. The context is cut to the first 80, so the limit
    // itself falls outside it; code that needs the limit's words has text for that.
    std::string long_sentence = clause_repeat("甲", 85) + "2小时内响应";
    auto cut = clauses::find_time_limits(long_sentence, true);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].context, clause_repeat("甲", 80) + "…");
}

TEST(TimeLimits, TenderTableRows) {
    // The 得3分 cell does not drop the limit in the cell before it, and the |---| row yields
    // nothing.
    auto got = clauses::table_time_limits(lines_of({"| 响应时间 | 2小时内响应 | 得3分 |", "|---|---|---|"}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].context, "2小时内响应");  // each cell is a sentence of its own
    // The same limit on pages 1 and 7 is reported once: the page does not make it a different one.
    std::vector<clauses::TenderLine> twice = {{1, "| 2小时内响应 |"}, {7, "| 2小时内响应 |"}};
    EXPECT_EQ(clauses::table_time_limits(twice).size(), 1u);
    EXPECT_TRUE(clauses::table_time_limits(lines_of({"| --- | --- |"})).empty());
}

// A warranty a requirement row states by its label cell reads as in prose; a ★ / ▲ line or row marks its limits.
TEST(TimeLimits, TableRowWarrantyAndMarks) {
    struct Case {
        const char* line;
        const char* context;  // "" for no warranty term
        double months;
        bool star;
    };
    // When the label cell names a warranty, label and value are joined with ： into one sentence,
    // leaving out the number or ★ cell in front. So | 1 | 质保期 | 不少于3年 | reads as 质保期：不少于3年 and
    // gives 3 * 12 = 36 months. A label without a period in its value gives nothing.
    const Case cases[] = {
        {"| 1 | 质保期 | 不少于3年 |", "质保期：不少于3年", 36, false},
        {"| ★ | 免费保修期 | 24个月 |", "免费保修期：24个月", 24, true},
        {"★3. 质保期：验收合格后不少于2年", "★3. 质保期：验收合格后不少于2年", 24, true},
        {"| 1 | 服务期 | 合同签订后12个月内完成 |", "", 0, false},  // no warranty's word: the label reads nothing new
        {"| 质保期 | 详见合同条款 |", "", 0, false},
    };
    for (const auto& c : cases) {
        // Points into got, so got must stay alive and unchanged until the checks below are done.
        // Rows without a warranty may still yield other limits, which is why the kind is searched
        // for instead of expecting an empty list.
        const clauses::TimeLimit* warranty = nullptr;
        auto got = clauses::table_time_limits(lines_of({c.line}));
        for (const auto& t : got)
            if (t.kind == "维保期") warranty = &t;
        if (!*c.context) {
            EXPECT_EQ(warranty, nullptr) << c.line;
            // The checks after this read through the pointer, which is null for these rows.
            continue;
        }
        ASSERT_NE(warranty, nullptr) << c.line;
        EXPECT_EQ(warranty->context, c.context) << c.line;
        EXPECT_DOUBLE_EQ(warranty->value, c.months) << c.line;
        EXPECT_EQ(warranty->star, c.star) << c.line;
    }
}

TEST(TimeLimits, BidCommitments) {
    auto split = clauses::bid_time_commitments("<p>接到报修后2小时内到场</p><p>其他说明文字</p>", {});
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].context, "接到报修后2小时内到场");
    // A sentence of 16 or more characters that the tender holds is a quote, not a commitment.
    auto tender = lines_of({"供应商须在接到采购人通知后2小时内响应并到场处理。"});
    EXPECT_TRUE(clauses::bid_time_commitments("<p>供应商须在接到采购人通知后2小时内响应并到场处理。</p>", tender).empty());
    // Nine characters, below the 16 needed for a quote. The sentence stays a commitment even
    // though the tender holds it word for word.
    EXPECT_EQ(clauses::bid_time_commitments("<p>通知后2小时内响应</p>", lines_of({"通知后2小时内响应"})).size(), 1u);
    // A sentence that opens with the 【服务承诺】 mark is not collected as a commitment of the body
    // text.
    EXPECT_TRUE(clauses::bid_time_commitments("<p>【服务承诺】2小时内响应</p>", {}).empty());
    // <br> ends a sentence just as a paragraph does, so 甲 is not part of the context. at(0) throws
    // on an empty result, which fails the test cleanly.
    EXPECT_EQ(clauses::bid_time_commitments("甲<br>2小时内响应", {}).at(0).context, "2小时内响应");
}

TEST(TimeLimits, CommitmentTexts) {
    // The leading mark and the closing 。 play no part in the comparison.
    EXPECT_TRUE(clauses::same_commitment("【服务承诺】接到报修后2小时内到场并处理完毕。", "接到报修后2小时内到场并处理完毕"));
    // A text that is nothing but the mark normalizes to empty, and two empty texts are equal.
    EXPECT_TRUE(clauses::same_commitment("", "【服务承诺】"));
    // The second text, 14 characters long, is the end of the first, which is enough for a match
    // despite the three extra characters in front.
    EXPECT_TRUE(clauses::same_commitment("甲乙丙接到报修后2小时内到场并处理", "接到报修后2小时内到场并处理"));
    // 11 characters never match by suffix.
    EXPECT_FALSE(clauses::same_commitment("甲接到报修后2小时内到场", "接到报修后2小时内到场"));
    // Repeated marks, the blank after them and a run of closing punctuation all go.
    EXPECT_EQ(clauses::normalize_commitment("【服务承诺】【服务承诺】 2小时内响应；;。"), "2小时内响应");
    std::string thirty_one = clause_repeat("字", 31);
    // The mark is removed before the length is measured: 31 characters remain and are cut to 30.
    EXPECT_EQ(clauses::commitment_label("【服务承诺】" + thirty_one), clause_repeat("字", 30) + "…");
    // Unlike normalize_commitment, the label keeps the blank behind the mark.
    EXPECT_EQ(clauses::commitment_label("【服务承诺】 短"), " 短");
}

TEST(RelevantLines, ClauseStageCap) {
    std::vector<clauses::TenderLine> lines;
    // Builds a line of exactly `chars` characters that holds a time limit; the limit takes 6 of
    // them, so `chars` must be at least 6.
    auto clause_line = [](int chars) { return clause_repeat("甲", chars - 6) + "2小时内响应"; };
    lines.push_back({1, clause_line(400)});
    lines.push_back({1, clause_line(400)});
    lines.push_back({1, clause_line(300)});
    lines.push_back({1, clause_line(150)});
    lines.push_back({1, clause_line(100)});
    // There are no queries and the budget is 50, yet about 1000 characters come out: lines with a
    // time limit are picked in a stage with a cap of its own. The two long lines are cut to 300
    // each and the third adds 300. The 150 line no longer fits, but the 100 line after it does, so
    // a line that is too long is skipped and does not end the stage.
    std::string out = clauses::select_relevant_lines(lines, {}, 50);
    std::vector<std::string> rendered;
    // Splits at newlines and keeps empty pieces. The <= lets a trailing newline produce a last
    // empty entry, so stray line ends would show up in the count.
    for (std::size_t at = 0; at <= out.size();) {
        auto nl = out.find('\n', at);
        rendered.push_back(out.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    ASSERT_EQ(rendered.size(), 4u);
    EXPECT_EQ(rendered[0], "- " + clause_repeat("甲", 300) + "…");
    // Exactly 300 characters is still within the limit, so no … is added.
    EXPECT_EQ(rendered[2], "- " + clause_line(300));
    EXPECT_EQ(rendered[3], "- " + clause_line(100));
}

TEST(RelevantLines, ScoresAndOrder) {
    auto lines = lines_of({"无关的一行", "本工程计划工期为180日历天", "工程概况：某学校改造", "工期要求见合同", "其他"});
    // 工期 is a two-character term: every line holding it scores 1.
    EXPECT_EQ(clauses::select_relevant_lines(lines, {"工期"}, 9000),
              "- 本工程计划工期为180日历天\n- 工期要求见合同");
    // The budget keeps the first of equal scores; the output stays in line order.
    EXPECT_EQ(clauses::select_relevant_lines(lines, {"工期"}, 14), "- 本工程计划工期为180日历天");
    // 第3章 is dropped from the query. The rest gives 工程概 and 程概况, both found in the third line;
    // 本工程计划 shares 工程 but neither of the terms.
    EXPECT_EQ(clauses::select_relevant_lines(lines, {"第3章 工程概况"}, 9000), "- 工程概况：某学校改造");
    // Nothing is left once the chapter number goes, and a query without terms selects no lines.
    EXPECT_EQ(clauses::select_relevant_lines(lines, {"第1章"}, 9000), "");
    // "12" leaves no terms and gets no set at all, so positions in the result need not match
    // positions in the query list.
    EXPECT_EQ(clauses::query_term_sets({"第3章 施工方案", "12"}).size(), 1u);
    // Terms are overlapping windows of three characters: 施工方案 gives two.
    EXPECT_EQ(clauses::query_term_sets({"第3章 施工方案"})[0], (std::vector<std::string>{"施工方", "工方案"}));
    // Punctuation, digits, blanks and Latin letters go, while the Chinese numeral 一 and the 分 left
    // over from 30分 stay.
    EXPECT_EQ(clauses::comparison_form("一、技术方案（30分）A.b 《x》"), "一技术方案分");
    // Both windows of aaaa are the same and are kept once; a single character is too short for a
    // term.
    EXPECT_EQ(coverage::title_ngrams("aaaa"), (std::vector<std::string>{"aaa"}));
    EXPECT_TRUE(coverage::title_ngrams("甲").empty());
    EXPECT_EQ(coverage::title_ngrams("甲甲甲甲"), (std::vector<std::string>{"甲甲甲"}));
}

// The title form keeps ASCII; the selection's form drops it on top, so Latin
// words and numbering in a query never dilute its term set.
TEST(RelevantLines, SelectionDropsAsciiWhereTitlesKeepIt) {
    // Here blanks alone are removed. The selection's form below goes further and leaves nothing of
    // the same text.
    EXPECT_EQ(coverage::normalize_title("1.1 Scope: A,B"), "1.1Scope:A,B");
    EXPECT_EQ(clauses::comparison_form("1.1 Scope: A,B"), "");
    // Dropping is limited to ASCII and blanks, the ideographic one included. The corner brackets
    // and the full-width ｘ survive.
    EXPECT_EQ(clauses::comparison_form("「BIM」应用　ｘ"), "「」应用ｘ");
    std::vector<clauses::TenderLine> lines{{1, "施工方案编制说明"}, {2, "BIM 模型交付"}};
    // With ASCII kept the query would share 2 of its 5 n-grams (0.4) and miss.
    EXPECT_EQ(clauses::query_term_sets({"第3章 BIM 施工方案"})[0], (std::vector<std::string>{"施工方", "工方案"}));
    EXPECT_EQ(clauses::select_relevant_lines(lines, {"第3章 BIM 施工方案"}, 9000), "- 施工方案编制说明");
    // The second line does contain BIM, but the query has no terms left after ASCII is dropped, so
    // Latin-only queries find nothing.
    EXPECT_EQ(clauses::select_relevant_lines(lines, {"BIM"}, 9000), "");
}

namespace clauses_test {

// Gives each test its own environment with one project. The helpers take the connection
// themselves, so tests call them before taking a guard of their own, or in a scope where theirs
// has already ended.
class ClauseStore : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<vorla_test::CommandEnv>();
        project_ = insert("INSERT INTO tender_project (name) VALUES ('p')");
    }
    void exec(const std::string& sql) {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto st = g->get().exec(sql);
        ASSERT_TRUE(st.ok()) << st.error() << " in " << sql;
    }
    // The insert and its row id under one hold of the connection (start-up work
    // may write on it in between otherwise).
    std::int64_t insert(const std::string& sql) {
        auto g = env_->db().conn();
        EXPECT_TRUE(g.ok());
        auto st = g->get().exec(sql);
        EXPECT_TRUE(st.ok()) << st.error() << " in " << sql;
        return g->get().last_insert_rowid();
    }
    // Adds a file row to the project and, with cache set, stores its page texts under the same
    // hash as the row. Pages are saved in the order given, so a test can hand them over unsorted.
    std::int64_t add_file(const std::string& kind, const std::string& hash,
                          std::vector<std::pair<std::uint32_t, std::string>> pages, bool cache = true) {
        std::int64_t id = insert("INSERT INTO tender_file (project_id, file_name, file_kind, sha256) VALUES (" + std::to_string(project_) +
             ", 'f', '" + kind + "', '" + hash + "')");
        if (cache) {
            extract::ExtractedDoc doc;
            doc.kind = "pdf";
            for (auto& [n, t] : pages) doc.pages.push_back({n, t, 0});
            doc.page_count = static_cast<std::uint32_t>(pages.size());
            // insert() has let go of its own hold by now, so this takes the connection afresh.
            auto g = env_->db().conn();
            EXPECT_TRUE(tender::save_text_cache(g->get(), id, hash, doc).ok());
        }
        return id;
    }
    std::unique_ptr<vorla_test::CommandEnv> env_;
    std::int64_t project_ = 0;
};

}  // namespace clauses_test

using clauses_test::ClauseStore;

TEST_F(ClauseStore, TenderLinesAndQuotes) {
    // Page 3 is given before page 1 but must be read after it. The \r, the blank line and the
    // ideographic space at the end have to disappear, while the blank inside 乙 页三 stays.
    std::int64_t b = add_file("tender", "hb", {{3, "乙 页三\n丙"}, {1, "甲\r\n\n  乙\u3000\n"}});
    // A file of this kind is not tender text: 清单 must be missing from the lines.
    add_file("purchase_list", "hp", {{1, "清单"}});
    // Also contains 乙页三, so it competes with page 3 of the first file for the quote below. The
    // earlier file wins.
    std::int64_t a = add_file("tender", "ha", {{1, "乙页三在此"}});
    auto g = env_->db().conn();
    auto lines = clauses::load_tender_lines(g->get(), project_);
    ASSERT_TRUE(lines.ok());
    std::vector<std::string> texts;
    for (auto& l : *lines) texts.push_back(std::to_string(l.page) + ":" + l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1:甲", "1:乙", "3:乙 页三", "3:丙", "1:乙页三在此"}));
    // Blanks in the stored text are ignored, so 乙页三 matches 乙 页三 on page 3.
    EXPECT_EQ(clauses::locate_quote(g->get(), project_, "乙页三"), std::make_optional(std::make_pair(b, 3u)));
    EXPECT_EQ(clauses::locate_quote(g->get(), project_, "在此"), std::make_optional(std::make_pair(a, 1u)));
    // The quote itself is not stripped of blanks, so the caller has to pass it already compacted.
    EXPECT_FALSE(clauses::locate_quote(g->get(), project_, "乙 页三").has_value());
    EXPECT_FALSE(clauses::locate_quote(g->get(), project_, "").has_value());
}

TEST_F(ClauseStore, UnsourcedFigures) {
    // Of these sentences just 3小时内 is to be reported, and once despite standing there twice. 每2小时
    // and 7×24小时内 are not taken as promised limits, and 2个工作日内 is backed by the tender's 2工作日 内,
    // which differs by 个 and a blank.
    std::string bid = "<p>每2小时巡检一次</p><p>7×24小时内响应</p><p>接到报修后3小时内响应</p>"
                      "<p>接到报修后3小时内响应</p><p>2个工作日内答复</p>";
    {
        // The block ends this hold before add_file() takes the connection for itself.
        auto g = env_->db().conn();
        auto none = clauses::check_responses(g->get(), project_, bid);
        ASSERT_TRUE(none.ok());
        EXPECT_TRUE(none->empty());  // no tender text: nothing to compare with
    }
    add_file("tender", "h1", {{1, "服务要求：2工作日 内给出书面答复"}});
    auto g = env_->db().conn();
    auto got = clauses::check_responses(g->get(), project_, bid);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, (std::vector<std::string>{"「3小时内」：…接到报修后3小时内响应…"}));
}

TEST_F(ClauseStore, CommitmentConflicts) {
    // The texts go into the statement unescaped, so they must not contain a single quote.
    auto row = [&](const std::string& clause, const std::string& response, const std::string& result) {
        exec("INSERT INTO deviation (project_id, tender_clause, bid_response, result) VALUES (" +
             std::to_string(project_) + ", '" + clause + "', '" + response + "', '" + result + "')");
    };
    // An extension answered without an amount is reported even though the row is marked positive.
    row("【服务承诺】保修期延长", "我方承诺延长服务期限", "positive");
    // 5个点 does not count as a percentage, so the required rate is reported as missing.
    row("【服务承诺】结算价下浮5%", "下浮5个点", "none");
    // The clause asks for 响应 and the answer speaks of 到场: a different kind of limit, so this is
    // reported as off the point and the hours are not compared.
    row("【服务承诺】2小时内响应", "4小时内到场", "none");
    // Clause and answer agree here; the conflict comes from the 2 hours in the body text added
    // below.
    row("【服务承诺】4小时内到场", "4小时内到场", "none");
    // Same texts as the row before, but a negative result takes the row out of the check.
    row("【服务承诺】4小时内到场", "4小时内到场", "negative");
    // 4 against 8 hours would be a conflict, but the clause lacks the 【服务承诺】 mark and is left
    // alone.
    row("普通条款 4小时内到场", "8小时内到场", "none");
    {
        auto g = env_->db().conn();
        // The body commits 2 hours to arrive in a sentence no response quotes.
        ASSERT_TRUE(g->get().exec("INSERT INTO bid_document (project_id, doc_type, content) VALUES (" +
                                  std::to_string(project_) + ", 'technical', '<p>故障发生后2小时内到场</p>')").ok());
    }
    auto g = env_->db().conn();
    auto got = clauses::commitment_conflicts(g->get(), project_);
    ASSERT_TRUE(got.ok()) << got.error();
    // Comparing the whole list also proves that the last two rows add nothing and that messages
    // follow the order of the rows.
    EXPECT_EQ(*got, (std::vector<std::string>{
                        "「保修期延长」的应答写「延长服务期」，没写具体增加多少",
                        "「结算价下浮5%」要求的是比例 / 费率，应答里没写",
                        "「2小时内响应」的应答写的是「4小时内到场」，不是这一条要求的内容",
                        "「4小时内到场」的应答写「4小时内到场」，正文写的是「2小时内到场」",
                    }));
}

TEST_F(ClauseStore, NoCommitmentRowsReadsNothingElse) {
    // 2 against 4 hours would be worth a message, but a pending row is not checked yet, so nothing
    // remains to compare.
    exec("INSERT INTO deviation (project_id, tender_clause, bid_response, result) VALUES (" + std::to_string(project_) +
         ", '【服务承诺】2小时内响应', '4小时内响应', 'pending')");
    // A broken bid table would fail the check if it were read.
    exec("DROP TABLE bid_document");
    auto g = env_->db().conn();
    auto got = clauses::commitment_conflicts(g->get(), project_);
    // Success is the point here: had the check loaded the body text first, the dropped table would
    // have turned this into an error.
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_TRUE(got->empty());
}

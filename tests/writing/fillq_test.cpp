// Fill-in questions without the model: listing, reading the model's list,
// fallback questions, trimming and cleaning suggestions, and the order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/json_write.hpp"
#include "store/writing/fillq.hpp"

namespace fillq = telka_desktop_lib::store::fillq;
using fillq::FillItem;
using fillq::FillQuestion;

namespace fillq_test {

// The parameter order differs from FillItem's: here the heading comes last, in the record it
// stands between token and before. Mixing them up compiles, since all four are strings.
FillItem item(std::uint32_t id, std::string token = "【待补】", std::string before = "", std::string after = "",
              std::string heading = "") {
    return FillItem{id, std::move(token), std::move(heading), std::move(before), std::move(after)};
}

// hint and token stay empty. A source can be given because it decides whether a company suggestion
// survives.
FillQuestion question(std::string kind, std::vector<std::uint32_t> ids, std::string suggestion = "",
                      std::string source = "") {
    FillQuestion q;
    q.question = "q";
    q.kind = std::move(kind);
    q.ids = std::move(ids);
    q.suggestion = std::move(suggestion);
    q.source = std::move(source);
    return q;
}

}  // namespace fillq_test

using namespace fillq_test;

TEST(FillQ, ListingShowsLabelAndCutContext) {
    std::string before(100, 'b');
    // A control character in front of 100 letters: it must not appear in the output or count
    // towards the limit.
    before = "\x01" + before;
    auto text = fillq::placeholder_listing(
        {item(3, "【待补】", "表头：序号 | 证书名称 | 证书编号；本行：1 | 安全生产许可证 | ", "", "第三章 资质"),
         item(4, "（请确认承诺档位）", "质保期", "年，自竣工起", std::string(40, 'h') + "XYZ")});
    // The listing shows a label and not the token itself, so "（请确认承诺档位）" appears as 【待确认承诺】. The
    // 43-character heading is cut to its first 30.
    std::string expected = "待补处共 2 个：\n#3 [第三章 资质] …表头：序号 | 证书名称 | 证书编号；本行：1 | 安全生产许可证 | 【待补】…\n#4 [" +
                           std::string(30, 'h') + "] …质保期【待确认承诺】年，自竣工起…\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(fillq::printable_chars(before, 80, true), std::string(80, 'b'));
    // Both the tab and U+0085 count as control characters and are removed. Limits are in
    // characters, so 中 is one.
    EXPECT_EQ(fillq::printable_chars("a\tb\u0085c中", 10, false), "abc中");
    // The last argument picks the side that is kept: true keeps the end, for text before a blank,
    // and false keeps the start, for text after it.
    EXPECT_EQ(fillq::printable_chars("一二三四五", 2, true), "四五");
    EXPECT_EQ(fillq::printable_chars("一二三四五", 2, false), "一二");
}

TEST(FillQ, ReadsTheObjectBetweenTheBracesAndOneQuestionPerId) {
    std::vector<FillItem> batch = {item(3), item(4), item(5), item(6, "（请确认承诺档位）")};
    // The first entry names its places through both id and ids: "#3", "4" and " +5 " are read as
    // 3, 4 and 5, the repeated 3 counts once, and -1 and 4294967296 are ignored. Later entries
    // fail on their own: 4 is already taken, 99 is not in the batch, "x" is no number and the last
    // question is empty.
    std::string reply = "好的：\n{\"questions\":[{\"id\":3,\"ids\":[\"#3\",\"4\",\" +5 \",-1,4294967296],"
                        "\"question\":\" 几个人？ \",\"kind\":\" Param \",\"suggestion\":\" 3 \",\"hint\":\" 填数字 \"},"
                        "{\"id\":4,\"question\":\"重复\"},{\"id\":99,\"question\":\"不在这批\"},"
                        "{\"id\":6,\"question\":\"承诺几天\",\"kind\":\"company\"},{\"id\":\"x\",\"question\":\"坏编号\"},"
                        "{\"id\":5,\"question\":\"\"}], \"other\": 1}\n以上。";
    auto qs = fillq::parse_questions(reply, batch);
    ASSERT_TRUE(qs.ok()) << qs.error();
    ASSERT_EQ(qs->size(), 4u);
    // One entry covering three places becomes three questions with equal text, each with a single
    // id. The texts are trimmed and " Param " becomes "param".
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*qs)[i].question, "几个人？");
        EXPECT_EQ((*qs)[i].kind, "param");
        EXPECT_EQ((*qs)[i].suggestion, "3");
        EXPECT_EQ((*qs)[i].hint, "填数字");
        EXPECT_EQ((*qs)[i].source, "");
        EXPECT_EQ((*qs)[i].token, "【待补】");
    }
    EXPECT_EQ((*qs)[0].ids, std::vector<std::uint32_t>{3});
    EXPECT_EQ((*qs)[1].ids, std::vector<std::uint32_t>{4});
    EXPECT_EQ((*qs)[2].ids, std::vector<std::uint32_t>{5});
    // The token outranks the model's answer: a place marked for a commitment is "commit" even
    // though the reply said "company".
    EXPECT_EQ((*qs)[3].kind, "commit");
    EXPECT_EQ((*qs)[3].token, "（请确认承诺档位）");
}

TEST(FillQ, KindsOutsideTheListBecomeOther) {
    std::vector<FillItem> batch = {item(1), item(2), item(3)};
    // Case doesn't matter, so "ROLE" is accepted, but "commitment" is not shortened to "commit". A
    // missing kind also becomes "other".
    auto qs = fillq::parse_questions(
        R"({"questions":[{"id":1,"question":"a","kind":"commitment"},{"id":2,"question":"b","kind":"ROLE"},{"id":3,"question":"c"}]})",
        batch);
    ASSERT_TRUE(qs.ok());
    EXPECT_EQ((*qs)[0].kind, "other");
    EXPECT_EQ((*qs)[1].kind, "role");
    EXPECT_EQ((*qs)[2].kind, "other");
}

TEST(FillQ, ReplyFailures) {
    std::vector<FillItem> batch = {item(1)};
    // Each of these lacks an opening brace followed by a closing one, so the error is about
    // missing JSON and not about parsing it.
    for (const char* r : {"没有 JSON", "} 反了 {", "{", "}"}) {
        auto q = fillq::parse_questions(r, batch);
        ASSERT_FALSE(q.ok());
        EXPECT_EQ(q.error(), "模型没有返回 JSON");
    }
    // A null question makes the whole reply unreadable, unlike an empty string, which loses just
    // its own entry.
    auto bad = fillq::parse_questions(R"({"questions":[{"question":null}]})", batch);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().rfind("问题清单 JSON 解析失败：", 0), 0u) << bad.error();
    auto dup = fillq::parse_questions(R"({"questions":[],"questions":[]})", batch);
    ASSERT_FALSE(dup.ok());
    EXPECT_NE(dup.error().find("duplicate field `questions`"), std::string::npos);
    // A missing list is read as an empty one. That is no error, and the places are then left to
    // the fallback questions.
    auto none = fillq::parse_questions("{}", batch);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

TEST(FillQ, FallbackQuestionsCoverWhatTheModelSkipped) {
    std::vector<FillItem> batch = {item(1, "【待补】", "前面很长的一句话，" + std::string("项目部设在距现场约") + "\n", "", "施工部署"),
                                   item(2), item(3, "（请确认承诺档位）", "承诺")};
    std::vector<FillQuestion> parsed = {question("param", {2})};
    // Despite its name, this returns a fallback question for each item of the batch whose id no
    // parsed question has. Place 2 is covered, so 1 and 3 remain.
    auto fb = fillq::dedup_items(batch, parsed);
    ASSERT_EQ(fb.size(), 2u);
    // The text before the blank is 18 characters long once the line break is gone, under the limit
    // of 24, so all of it is used.
    EXPECT_EQ(fb[0].question, "…前面很长的一句话，项目部设在距现场约【待补】");
    EXPECT_EQ(fb[0].hint, "施工部署");
    EXPECT_EQ(fb[0].kind, "other");
    EXPECT_EQ(fb[0].ids, std::vector<std::uint32_t>{1});
    EXPECT_EQ(fb[0].suggestion, "");
    EXPECT_EQ(fb[1].kind, "commit");
    std::string long_before(30, 'x');
    // Of 30 characters the last 24 are kept, those nearest the blank. The label is 【待补】 whatever
    // the token was.
    EXPECT_EQ(fillq::fallback_question(item(9, "t", long_before)).question, "…" + std::string(24, 'x') + "【待补】");
    EXPECT_EQ(fillq::dedup_items(batch, {}).size(), 3u);
}

TEST(FillQ, SuggestionLosesTheWordsAroundIt) {
    // The arguments are the suggestion, the text before and the text after. "不超过" ends the text
    // before and is cut from the front, then "个" begins the text after and is cut from the end,
    // leaving "1".
    EXPECT_EQ(fillq::placeholder_context("不超过1个", "每班组不超过", "个作业班"), "1");
    // Spaces at the edges of all three texts are ignored, otherwise neither overlap would be
    // found.
    EXPECT_EQ(fillq::placeholder_context(" 控制在15天 ", "工期控制在 ", " 天内完成"), "15");
    // A cut that would leave nothing is not made, so the suggestion stays. In the "天天" case the
    // first cut is made and the second is not.
    EXPECT_EQ(fillq::placeholder_context("个", "个", "个"), "个");
    EXPECT_EQ(fillq::placeholder_context("约 200m²", "堆场", "的场地"), "约 200m²");
    EXPECT_EQ(fillq::placeholder_context("天天", "天", "天"), "天");
}

TEST(FillQ, BareNumbersBeforeAWordAreDropped) {
    // Returns the suggestion or an empty string, not a yes or no. A bare number stays before 天, 名,
    // m or nothing, but is dropped before 平.
    EXPECT_EQ(fillq::is_quantity_text("15", "天内完成"), "15");
    EXPECT_EQ(fillq::is_quantity_text("200", "平方米的堆场"), "");
    // "约" in front doesn't make it more than a bare number, while a unit of its own does, as the
    // next case shows. Full-width digits are treated like ordinary ones.
    EXPECT_EQ(fillq::is_quantity_text("约 200", " 平方米"), "");
    EXPECT_EQ(fillq::is_quantity_text("约 200m²", "平方米"), "约 200m²");
    EXPECT_EQ(fillq::is_quantity_text("３", "名"), "３");
    EXPECT_EQ(fillq::is_quantity_text("３", "平"), "");
    EXPECT_EQ(fillq::is_quantity_text("12.5", "m"), "12.5");
    EXPECT_EQ(fillq::is_quantity_text("12", ""), "12");
}

TEST(FillQ, PlausibilityRulesAndOrder) {
    // The input is in nearly reversed order to exercise the sorting as well. A param suggestion
    // needs a number, where "两" counts and "若干" doesn't; a company name stays only with a source;
    // commit, project and other lose theirs here.
    std::vector<FillQuestion> qs = {question("param", {9}, "若干"),
                                    question("param", {8}, "两"),
                                    question("param", {7}, "3 天"),
                                    question("role", {6}, "质量负责人、安全负责人"),
                                    question("role", {5}, "项目经理"),
                                    question("role", {4}, "项目负责人、技术负责人、施工员"),
                                    question("company", {3}, "张三"),
                                    question("commit", {2}, "30 天"),
                                    question("project", {1}, "七层"),
                                    question("other", {10}, "x"),
                                    question("company", {11}, "李四", "项目班子 · 项目负责人"),
                                    question("other", {}, ""),
                                    question("company", {0}, "")};
    auto out = fillq::drop_implausible_suggestions(qs);
    std::vector<std::pair<std::string, std::string>> got;
    // Questions are never removed, only their suggestions emptied, so 13 go in and 13 come out.
    // One without ids is written as "-" and sorts first within its kind.
    for (const auto& q : out)
        got.emplace_back(q.kind + ":" + (q.ids.empty() ? std::string("-") : std::to_string(q.ids[0])), q.suggestion);
    std::vector<std::pair<std::string, std::string>> want = {
        {"company:0", ""},       {"company:3", ""},  {"company:11", "李四"},
        {"commit:2", ""},        {"param:7", "3 天"}, {"param:8", "两"},
        {"param:9", ""},         {"role:4", ""},     {"role:5", ""},
        {"role:6", "质量负责人、安全负责人"},        {"project:1", ""},
        {"other:-", ""},         {"other:10", ""}};
    EXPECT_EQ(got, want);
}

TEST(FillQ, RecordsTravelInTheirKeyOrder) {
    auto q = question("param", {3}, "1");
    q.hint = "h";
    q.token = "t";
    // Compared as text because the key order is part of what is tested.
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(q),
              R"({"question":"q","kind":"param","ids":[3],"suggestion":"1","hint":"h","token":"t","source":""})");
    // A record can also come as an array read by position: id, token, heading. Trailing fields may
    // be missing in either form, but the token may not, as the last check shows.
    auto items = telka_desktop_lib::ipc::json::read_text<std::vector<FillItem>>(R"([{"id":1,"token":"x"},[2,"y","h"]])");
    ASSERT_TRUE(items.ok()) << items.error();
    EXPECT_EQ((*items)[1].heading, "h");
    EXPECT_FALSE(telka_desktop_lib::ipc::json::read_text<std::vector<FillItem>>(R"([{"id":1}])").ok());
}

// The tender form's own blanks (drawn lines left after filling, the place of a form the tender does not
// give) are nobody's to suggest: asked as "form", named by the words before or after them.
TEST(FillQ, TenderFormBlanksAreNamedAndLeftToTheBidder) {
    // question is filled in only where form is true. The cases cover a label before the blank, a
    // label inside a bracket, one found after the blank, and a whole chapter named by its heading.
    // The ★ token within a sentence and a run of just two underscores are not form blanks.
    struct Case {
        FillItem it;
        bool form;
        std::string question;
    } cases[] = {
        {item(1, "________", "投标总报价（大写）：", "（¥______）", "第1章 投标函"), true, "投标总报价（大写）"},
        {item(2, "______", "投标总报价（大写）：________（¥", "），工期", "第1章 投标函"), true, "¥"},
        {item(3, "____", "我方承诺工期", "日历天。", "第1章 投标函"), true, "我方承诺工期"},
        {item(4, "＿＿＿", "", "（委托代理人签字）", "第2章 授权委托书"), true, "委托代理人签字"},
        {item(5, "★需人工填写", "", "：招标文件没有给出「投标函」的格式，本章没有让 AI 代写", "第1章 投标函"), true,
         "「第1章 投标函」整章待写"},
        {item(6, "★需人工填写", "施工准备控制在", "天内完成", "第二章 施工部署"), false, ""},
        {item(7, "__", "两道下划线", "", ""), false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fillq::is_form_blank(c.it), c.form) << c.it.id;
        // form_blank_question is meant for places that is_form_blank accepts, so the others stop
        // here.
        if (!c.form) continue;
        auto q = fillq::form_blank_question(c.it);
        EXPECT_EQ(q.kind, "form") << c.it.id;
        EXPECT_EQ(q.question, c.question) << c.it.id;
        EXPECT_EQ(q.ids, std::vector<std::uint32_t>{c.it.id});
        EXPECT_TRUE(q.suggestion.empty());
    }
    // They come first in the list: a letter without its price is the first thing to fill.
    auto ordered = fillq::drop_implausible_suggestions({question("company", {0}), question("form", {9})});
    // The form question has id 9 and the company one id 0, so the kind decides before the id does.
    EXPECT_EQ(ordered.front().kind, "form");
}

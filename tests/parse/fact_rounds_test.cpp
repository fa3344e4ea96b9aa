// Key facts where a tender states a figure that is not the current one, or states the current one by way of
// another: a tender published again with the earlier round's budget, ceiling and times in its note, an amount a
// change replaces ("由…调整为…"), the deadline said to be the opening's time ("投标截止时间即为开标时间"), an
// opening's label with a note inside it ("开标（竞价）时间"), and a ceiling split into design and construction
// parts (the whole is the fact, a part never is). LibreOffice writes each case as .docx and PDF, read back by the
// product's readers; the current round's figures, another step's deadline and the current round in the same
// sentence as the earlier one stay as they are.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/fact_shapes.hpp"
#include "store/rules/fact_times.hpp"
#include "store/rules/rules.hpp"
#include "support/fact_fixture.hpp"
#include "support/page_doc.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;

namespace fact_rounds_test {

using namespace vorla_test::fact_case;

std::vector<Case> cases() {
    return {
        // ---- an earlier round's figures: never the tender's ----
        // Its note in brackets inside the story of the failed round.
        {{"round-note-in-brackets",
          {p("第一章 招标公告"), p("项目说明"),
           p("本项目于2027年3月2日首次挂网公告（原采购预算80万元，原投标截止时间2027年3月23日9:30），因有效投标人不足三家，该次采购终止。"),
           p("一、项目基本情况"), p("采购预算：85万元"), p("二、投标截止时间：2027年5月6日9时30分")}},
         {{"budgetYuan", "850000"}, {"bidDeadline", "2027-05-06T09:30:00"}}},
        // Lines of their own, each label led by the earlier round's word.
        {{"round-lines-of-their-own",
          {p("第一章 招标公告"), p("重新招标情况"), p("第一次招标最高限价：60万元"), p("第一次招标投标截止时间：2027年4月1日10:00"),
           p("一、招标内容"), p("最高限价：66万元"), p("投标截止时间：2027年5月10日10:00")}},
         {{"priceCapYuan", "660000"}, {"bidDeadline", "2027-05-10T10:00:00"}}},
        // A sentence that tells the round ended after its figures, in a table of the data sheet too.
        {{"round-sentence-then-ended",
          {p("第一章 采购公告"),
           p("上一轮公开招标的预算金额为120万元，开标时间为2027年2月8日9:30，因实质性响应的供应商不足三家而废标。"),
           p("第二章 投标人须知"),
           table({{"序号", "内容", "说明与要求"}, {"1", "预算金额", "人民币118万元"}, {"2", "开标时间", "2027年4月12日9:30"}})}},
         {{"budgetYuan", "1180000"}, {"openTime", "2027-04-12T09:30:00"}}},
        // The ended round's notice kept in front of the new one: its figures are that round's.
        {{"round-ended-notice-in-front",
          {p("东岭县人民医院彩色超声诊断仪采购项目废标公告"), p("一、项目编号：DL-ZC-2027-014"), p("二、预算金额：96万元"),
           p("三、投标截止时间：2027年5月31日9:30"), p("四、废标原因：投标人不足三家。"),
           p("东岭县人民医院彩色超声诊断仪采购项目招标公告"), p("一、预算金额：108万元"), p("二、投标截止时间：2027年7月1日9:30")}},
         {{"budgetYuan", "1080000"}, {"bidDeadline", "2027-07-01T09:30:00"}}},
        // The current round in the same sentence after the earlier one, and a consultation's first response:
        // current figures.
        {{"round-current-in-same-sentence",
          {p("第一章 竞争性磋商公告"), p("本项目首次招标流标，现重新组织采购，采购预算：50万元。"),
           p("首次响应文件提交截止时间：2027年8月1日9:30")}},
         {{"budgetYuan", "500000"}, {"bidDeadline", "2027-08-01T09:30:00"}}},

        // ---- an amount the value states as changed: the new one ----
        {{"amount-from-to",
          {p("第一章 招标公告"), p("一、采购预算由96万元调整为108万元。"), p("二、投标保证金：1万元，最高限价调整为90万元")}},
         {{"budgetYuan", "1080000"}, {"depositYuan", "10000"}, {"priceCapYuan", "900000"}}},
        {{"amount-old-and-now",
          {p("更正公告"), p("1.最高限价：原为45万元，现调整为42万元；"), p("2.其他内容不变。")}},
         {{"priceCapYuan", "420000"}}},
        {{"amount-old-without-new",
          {p("更正公告"), p("1.预算金额：原80万元，现调整后另行公布。"), p("2.投标截止时间：2027年6月9日9:30")}},
         {{"budgetYuan", ""}, {"bidDeadline", "2027-06-09T09:30:00"}}},

        // ---- a table of the old and the new value side by side: the new one ----
        {{"table-change-columns",
          {p("更正公告"), p("一、更正事项"),
           table({{"更正事项", "原内容", "更正后内容"}, {"预算金额", "96万元", "108万元"},
                  {"投标截止时间", "2027年5月31日9:30", "2027年6月7日9:30"}}),
           p("二、其他内容不变。")}},
         {{"budgetYuan", "1080000"}, {"bidDeadline", "2027-06-07T09:30:00"}}},
        {{"table-round-columns",
          {p("第一章 招标公告"), p("重新招标情况对比"), table({{"项目", "首次招标", "本次招标"}, {"最高限价", "96万元", "108万元"}})}},
         {{"priceCapYuan", "1080000"}}},
        {{"table-change-without-new-value",
          {p("更正公告"), table({{"更正事项", "原内容", "更正后内容"}, {"预算金额", "96万元", "另行公告"}})}},
         {{"budgetYuan", ""}}},
        // A column of amounts with a row for each round: the current round's row.
        {{"table-round-rows",
          {p("第一章 招标公告"), table({{"招标轮次", "预算金额（万元）", "说明"}, {"首次招标", "96", "已废标"}, {"本次招标", "108", "调整预算"}})}},
         {{"budgetYuan", "1080000"}}},
        // A column whose header only starts like the old value's is no such column.
        {{"table-reason-column",
          {p("第一章 招标公告"), table({{"序号", "内容", "原因说明"}, {"1", "预算金额", "100万元"}})}},
         {{"budgetYuan", "1000000"}}},

        // ---- a time the value states as changed: the new one ----
        {{"time-old-and-now",
          {p("第一章 招标公告"), p("一、项目编号：BL-ZB-2027-077"), p("二、采购内容：办公家具一批。"), page("第二章 投标人须知"),
           p("投标截止时间：原2027年5月10日9:30，现变更为2027年5月17日9:30")}},
         {{"bidDeadline", "2027-05-17T09:30:00"}}},
        {{"time-old-without-new",
          {p("第一章 招标公告"), p("开标时间：原定2027年5月3日9:30，现另行通知。")}},
         {{"openTime", ""}}},
        // A rule for holidays and another field's change leave the deadline as it reads.
        {{"time-change-not-its-own",
          {p("第一章 招标公告"), p("投标截止时间：2027年9月6日9时30分，如遇法定节假日顺延至下一个工作日。"),
           p("投标截止时间：2027年9月6日9时30分，开标时间变更为2027年9月7日9时30分")}},
         {{"bidDeadline", "2027-09-06T09:30:00"}}},

        // ---- the deadline said to be the opening's time ----
        {{"opening-is-the-deadline",
          {p("第一章 比选公告"), p("5.1 比选申请文件提交截止时间：2027年11月3日14:00，地点：某某大厦3楼。"),
           p("5.2 开启时间：提交截止时间即为开启时间，开启地点同提交地点。")}},
         {{"bidDeadline", "2027-11-03T14:00:00"}, {"openTime", "2027-11-03T14:00:00"}}},
        // A sentence of its own after the deadline's line.
        {{"deadline-is-the-opening",
          {p("第一章 招标公告"), p("1.投标截止时间：2027年3月2日9:30"), p("2.投标截止时间即为开标时间，开标地点：北岭市公共资源交易中心。")}},
         {{"bidDeadline", "2027-03-02T09:30:00"}, {"openTime", "2027-03-02T09:30:00"}}},
        // In brackets inside the deadline's label.
        {{"deadline-label-names-opening",
          {p("第一章 竞争性谈判公告"), p("响应文件提交截止时间（即开启时间）：2027年6月3日14:30")}},
         {{"bidDeadline", "2027-06-03T14:30:00"}, {"openTime", "2027-06-03T14:30:00"}}},
        // Another step's deadline, or another time than the deadline's: no opening.
        {{"not-the-opening",
          {p("第一章 招标公告"), p("1.投标截止时间：2027年9月1日9:30"), p("2.报名截止时间即为开标时间。"), p("3.投标截止时间即为开标时间后30分钟。")}},
         {{"bidDeadline", "2027-09-01T09:30:00"}, {"openTime", ""}}},

        // ---- an opening's label with a note inside it ----
        {{"opening-label-note",
          {p("第一章 招租公告"), p("递交竞租文件截止时间：2027年7月6日17:00。"), p("开标（竞价）时间：2027年7月8日10:00；地点：某某大厅。")}},
         {{"bidDeadline", "2027-07-06T17:00:00"}, {"openTime", "2027-07-08T10:00:00"}}},
        {{"opening-label-note-reference",
          {p("第一章 询价公告"), p("报价截止时间：2027年5月20日9:00"), p("开启(开标)时间：同报价截止时间")}},
         {{"openTime", "2027-05-20T09:00:00"}}},

        // ---- a ceiling split into design and construction ----
        // The whole with a breakdown longer than the field's reach.
        {{"ceiling-with-long-breakdown",
          {p("第一章 招标公告"), p("2.4 最高投标限价：36,815,400元（其中勘察设计费986,000元，建筑安装工程费35,829,400元）。")}},
         {{"priceCapYuan", "36815400"}}},
        // The whole, then the parts' own ceilings named with 设计费.
        {{"ceiling-then-part-ceilings",
          {p("第一章 招标公告"), p("招标控制价：2860万元，设计费限价95万元，施工费限价2765万元。")}},
         {{"priceCapYuan", "28600000"}}},
        // Parts alone, in a value or as labels of their own: no whole is stated.
        {{"ceiling-parts-in-value",
          {p("第一章 招标公告"), p("最高投标限价：设计费120万元，施工费2600万元。")}},
         {{"priceCapYuan", ""}}},
        {{"ceiling-part-labels",
          {p("第一章 招标公告"), p("设计费最高限价：120万元"), p("施工费最高限价：2600万元")}},
         {{"priceCapYuan", ""}}},
        // Parts the text says make the ceiling: their sum.
        {{"ceiling-made-of-parts",
          {p("第一章 招标公告"), p("本项目最高投标限价由设计费最高限价112万元与施工费最高限价4744.23万元两部分组成。")}},
         {{"priceCapYuan", "48562300"}}},
        // A part's label alone is the whole of a service tender.
        {{"ceiling-fee-alone",
          {p("第一章 比选公告"), p("审计服务费最高限价：54万元（三年合计，含税）")}},
         {{"priceCapYuan", "540000"}}},
    };
}

// The money key's value read as whole yuan (cents dropped), so "48562300.00" and "48562300" compare alike.
std::string whole_yuan(const std::string& key, const std::string& v) {
    if (v.empty() || !key.ends_with("Yuan")) return v;
    return v.substr(0, v.find('.'));
}

}  // namespace fact_rounds_test

TEST(FactRounds, EachShapeAsLibreOfficeWritesIt) {
    auto all = fact_rounds_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, "vorla-fact-rounds", [&](std::size_t i, const std::string&, const rules::KeyFacts& kf,
                                                                   const std::string& where, const std::string& text) {
        for (const auto& w : all[i].want) {
            std::string got = fact_rounds_test::whole_yuan(w.key, vorla_test::fact_value(kf, w.key));
            EXPECT_EQ(got, w.value) << where << " " << w.key << "\n" << text;
        }
    });
}

// Which labels' values are an earlier round's, on one line of text each: the byte where the label starts is the
// first of `label`.
TEST(FactRounds, EarlierRoundValues) {
    struct Row {
        const char* text;
        const char* label;
        bool earlier;
    };
    const Row rows[] = {
        {"（原预算金额96万元，原投标截止时间2027年5月31日9:30）", "预算金额", true},
        {"首次招标预算金额：96万元", "预算金额", true},
        {"第一次公告的最高限价为100万元", "最高限价", true},
        {"本项目于5月10日首次发布招标公告，预算金额96万元，因供应商不足三家依法废标", "预算金额", true},
        {"本项目首次招标流标，现重新招标，预算金额：108万元", "预算金额", false},
        {"首次响应文件提交截止时间：2027年8月1日9:30", "响应文件", false},
        {"第一次报价的截止时间：2027年8月1日", "截止时间", false},
        {"本项目于5月10日首次发布招标公告，预算金额96万元", "预算金额", false},
        {"本项目为第一次招标，预算金额100万元，若投标人不足三家，采购活动终止", "预算金额", false},
        {"预算金额：108万元", "预算金额", false},
        {"某某项目终止公告\n一、预算金额：96万元", "预算金额", true},
        {"某某项目更正公告\n一、预算金额：96万元", "预算金额", false},
        {"某某项目终止公告\n某某项目招标公告\n一、预算金额：108万元", "预算金额", false},
        // An earlier round's word in the sentence before the label's: the label's sentence names none.
        {"本项目第一次招标流标。预算金额：108万元", "预算金额", false},
        {"首轮公告已废标；最高限价：90万元", "最高限价", false},
        {"前次公告\n最高限价：90万元", "最高限价", false},
        {"上一轮招标的最高限价：90万元", "最高限价", true},
    };
    for (const auto& r : rows) {
        std::string_view text = r.text;
        std::size_t at = text.find(r.label);
        ASSERT_NE(at, std::string_view::npos) << r.text;
        EXPECT_EQ(rules::facttime::earlier_round_value(text, at), r.earlier) << r.text;
    }
}

// The notice titles found once for a text answer, for every byte of it, what the walk back from that byte over
// the lines above answers: titles near and out of reach, a nearer notice's title over an ended one's, lines that
// end in a carriage return, spaces or a full-width space, a line too long for a title whose end the reach's start
// cuts to a title's length, and a text whose last line has no line feed.
TEST(FactRounds, NoticeTitlesFoundOnceAnswerAsTheWalk) {
    auto lines = [](std::string_view line, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += line;
        return out;
    };
    const std::string texts[] = {
        "某某项目终止公告\n" + lines("一、预算金额：96万元，最高限价：90万元\n", 120),
        "某某项目废标公告  \r\n" + lines("投标截止时间：2027年5月31日9:30\r\n", 40) + "某某项目更正公告\t\n" +
            lines("二、预算金额：96万元\n", 150),
        lines("本项目的采购活动因有效投标人不足三家依法终止，特此发布本项目的流标公告\n", 1) + lines("预算金额：1\n", 260) +
            "某某项目取消公告　\n" + lines("最高限价：2\n", 300) + "预算金额：3",
        lines("终止公告\n", 3) + lines("x", 2990) + "\n预算金额：4\n" + lines("y", 3100) + "\n最高限价：5",
    };
    int earlier = 0, not_earlier = 0;
    for (const auto& text : texts) {
        const rules::facttime::NoticeTitles titles(text);
        for (std::size_t at = 0; at <= text.size() + 1; ++at) {
            const bool walk = rules::facttime::earlier_round_value(text, at);
            ASSERT_EQ(rules::facttime::earlier_round_value(titles, text, at), walk) << "byte " << at << " of " << text.substr(0, 60);
            (walk ? earlier : not_earlier) += 1;
        }
    }
    EXPECT_GT(earlier, 1000);
    EXPECT_GT(not_earlier, 1000);
    // Titles of another text are not used: the walk answers.
    const std::string ended = "某某项目终止公告\n预算金额：96万元", open = "某某项目招标公告\n预算金额：96万元";
    EXPECT_TRUE(rules::facttime::earlier_round_value(rules::facttime::NoticeTitles(open), ended, ended.find("预算")));
    EXPECT_FALSE(rules::facttime::earlier_round_value(rules::facttime::NoticeTitles(ended), open, open.find("预算")));
}

// A changed time's grammar: which time a change leaves, and when none stands.
TEST(FactRounds, ChangedTimes) {
    struct Row {
        const char* value;
        bool changed;
        const char* time;  // "" with changed: no time stands
    };
    const Row rows[] = {
        {"原2027年5月10日9:30，现变更为2027年5月17日9:30", true, "2027-05-17T09:30:00"},
        {"由2027年5月10日9时30分延期至2027年5月24日9时30分", true, "2027-05-24T09:30:00"},
        {"：原定2027年5月3日9:30，另行通知", true, ""},
        {"2027年9月6日9时30分，如遇法定节假日顺延至下一个工作日", false, ""},
        {"2027年5月10日9:30，开标时间变更为2027年5月11日9:30", false, ""},
        {"原则上为2027年5月10日9:30", false, ""},
        {"2027年5月10日9:30", false, ""},
    };
    for (const auto& r : rows) {
        auto c = rules::facttime::changed_time(r.value);
        EXPECT_EQ(c.changed, r.changed) << r.value;
        EXPECT_EQ(c.value.value_or(""), r.time) << r.value;
    }
}

// A changed amount's grammar: which amount a change leaves, and when none stands.
TEST(FactRounds, ChangedAmounts) {
    struct Row {
        const char* value;
        bool changed;
        const char* amount;  // "" with changed: no amount stands
    };
    const Row rows[] = {
        {"由96万元调整为108万元", true, "1080000"},
        {"原为45万元，现调整为42万元", true, "420000"},
        {"96万元变更为人民币壹佰零捌万元", true, "1080000"},
        {"原80万元，现调整后另行公布", true, ""},
        {"80万元，调整为另行公布", true, ""},
        {"1万元，最高限价调整为90万元", false, ""},
        {"108万元（原为96万元）", false, ""},
        {"108万元", false, ""},
    };
    for (const auto& r : rows) {
        auto c = rules::factshape::changed_amount(r.value);
        EXPECT_EQ(c.changed, r.changed) << r.value;
        EXPECT_EQ(fact_rounds_test::whole_yuan("x_Yuan", c.value.value_or("")), r.amount) << r.value;
    }
}

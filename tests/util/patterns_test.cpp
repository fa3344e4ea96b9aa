#include <gtest/gtest.h>

#include <thread>

#include "store/rules/patterns.hpp"

using namespace telka_desktop_lib;
namespace pt = telka_desktop_lib::store::patterns;

namespace {
std::vector<std::string> groups(const util::Regex& re, std::string_view s) {
    auto m = re.find(s);
    std::vector<std::string> out;
    if (!m) return out;
    for (size_t g = 0; g < m->groups.size(); ++g) out.push_back(m->has(g) ? std::string(m->str(s, g)) : "<unset>");
    return out;
}
}  // namespace

TEST(Patterns, AllFiftyNineCompileWithTheirExactTexts) {
    const auto& rows = pt::catalogue();
    ASSERT_EQ(rows.size(), 59u);
    size_t cells = 0;
    for (const auto& r : rows) {
        EXPECT_EQ(r.text.size(), r.bytes) << r.module << "::" << r.name;
        const util::Regex& re = r.cell ? r.cell() : r.list_cell().at(static_cast<size_t>(r.list_index));
        EXPECT_EQ(re.pattern(), r.text) << r.module << "::" << r.name;
        if (r.cell || r.list_index == 0) ++cells;
        // Every pattern runs on text without failing.
        (void)re.find_all("第一章 总则\n1. 项目名称：某某工程有限公司 2024年3月5日 10:30 1,234元\t12");
    }
    EXPECT_EQ(cells, 53u);
}

TEST(Patterns, UnicodeDigitsAndAsciiOnlyClasses) {
    EXPECT_TRUE(pt::formtpl::chapter_heading().test("第１２章 投标函"));
    EXPECT_FALSE(pt::rules::cell_numbering().test("１、项目"));
    EXPECT_FALSE(pt::rules::cell_numbering().test("1.5米"));
    EXPECT_TRUE(pt::rules::cell_numbering().test("1．项目"));
    EXPECT_TRUE(pt::rules::cell_numbering().test("（3）项目"));
    EXPECT_TRUE(pt::rules::cell_numbering().test("2."));
    EXPECT_EQ(groups(pt::rules::date(), "日期：２０２４年３月５日"),
              (std::vector<std::string>{"２０２４年３月５日", "２０２４", "３", "５"}));
}

TEST(Patterns, SamplesOfTheRuleTexts) {
    EXPECT_EQ(pt::outline::trailing_note().remove_first("说明（见（一））"), "说明（见（一））");
    EXPECT_EQ(pt::outline::trailing_note().remove_first("授权委托书(附件)"), "授权委托书");
    EXPECT_EQ(groups(pt::rules::notice_field(), "1. 开标时间：2024年1月1日 9:30  "),
              (std::vector<std::string>{"1. 开标时间：2024年1月1日 9:30  ", "开标时间", "2024年1月1日 9:30"}));
    EXPECT_EQ(groups(pt::rules::date(), "2024年3月5日"), (std::vector<std::string>{"2024年3月5日", "2024", "3", "5"}));
    EXPECT_EQ(groups(pt::rules::time_of_day(), "下午2:30"), (std::vector<std::string>{"2:30", "2", "30"}));
    EXPECT_EQ(groups(pt::rules::amount(), "合计1,234.5万元整"),
              (std::vector<std::string>{"1,234.5万元", "1,234.5", "万"}));
    auto& tag = pt::longgen::heading_tag();
    EXPECT_TRUE(tag.test("<H2 class=\"x\">"));
    EXPECT_TRUE(tag.test("</h4>"));
    EXPECT_FALSE(tag.test("<header>"));
    EXPECT_FALSE(tag.test("<h1x>"));
    EXPECT_EQ(tag.replace_all("<H2 class=\"x\">标题</H2>", "<${1}h5${2}>"), "<h5 class=\"x\">标题</h5>");
    auto& page = pt::rules::page_number_line();
    EXPECT_TRUE(page.test("- 3 -"));
    EXPECT_TRUE(page.test("第 3 页 共 10 页"));
    EXPECT_FALSE(page.test("第 3 页 / 共 10 页"));
    EXPECT_EQ(groups(pt::clauses::warranty_period(), "免费质保期3年"),
              (std::vector<std::string>{"免费质保期3年", "3", "年", "<unset>", "<unset>"}));
    EXPECT_EQ(groups(pt::clauses::warranty_period(), "5年免费维保"),
              (std::vector<std::string>{"5年免费维保", "<unset>", "<unset>", "5", "年"}));
}

TEST(Patterns, DialectDetails) {
    // "$" only at the very end, not before a final line feed.
    EXPECT_FALSE(pt::outline::trailing_note().test("附件(一)\n"));
    // Under "(?m)" only a line feed ends a line; a carriage return is a character.
    auto secs = pt::rules::chapter_section().find_all("第一章 总则\n第2节 范围\r\n## 第三篇 附则");
    ASSERT_EQ(secs.size(), 3u);
    std::string text = "第一章 总则\n第2节 范围\r\n## 第三篇 附则";
    EXPECT_EQ(secs[1].str(text, 2), "范围\r");
    EXPECT_EQ(secs[2].str(text, 1), "三");
    // "\u{3000}" is the ideographic space; "\s" includes it.
    EXPECT_TRUE(pt::formtpl::wide_gap().test("名称\u3000\u3000"));
    EXPECT_FALSE(pt::formtpl::wide_gap().test("名称 x"));
    auto sec = pt::gen::section_number().find("\u3000一、总体方案");
    ASSERT_TRUE(sec.has_value());
    EXPECT_EQ(std::string("\u3000一、总体方案").substr(sec->end()), "总体方案");
    // Template replacement with group references.
    EXPECT_EQ(pt::formtpl::colon_note().replace_all("名称：（盖章）", "${1}  ${2}"), "名称：  （盖章）");
    // Lazy repetition and leftmost-first alternation.
    EXPECT_EQ(groups(pt::outline::composition_item(), "（1）投标函；"), (std::vector<std::string>{"（1）投标函；", "投标函"}));
    EXPECT_EQ(groups(pt::clauses::time_limit(), "接到通知后2小时内到达现场并解决"),
              (std::vector<std::string>{"2小时内到达现场并解决", "2", "小时", "到达现场", "并解决"}));
    EXPECT_EQ(pt::folderscan::copy_suffix().remove_first("营业执照_副本2 (1)"), "营业执照");
    auto words = pt::practice::sensitive_words();
    ASSERT_EQ(words.size(), 4u);
    std::string doc = "项目经理：张三，技术负责人 李四。承建单位：北京某某建设集团有限公司";
    auto names = words[2].find_all(doc);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].str(doc, 1), "张三");
    EXPECT_EQ(names[1].str(doc, 1), "李四");
    auto corp = words[3].find(doc);
    ASSERT_TRUE(corp.has_value());
    EXPECT_EQ(corp->str(doc, 1), "北京某某建设集团");  // lazy: the shortest name that ends in a company word
}

TEST(Patterns, FirstUseFromTwoThreadsCompilesOnce) {
    const util::Regex* a = nullptr;
    const util::Regex* b = nullptr;
    std::thread t1([&] { a = &pt::parse::anchor_mark(); });
    std::thread t2([&] { b = &pt::parse::anchor_mark(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
    std::string s = "见[第12页]与[第3段]";
    auto all = a->find_all(s);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].str(s, 1), "12");
    EXPECT_EQ(all[1].str(s, 1), "3");
}

TEST(Regex, EmptyMatchesAndLimits) {
    auto re = util::Regex::compile("a*");
    ASSERT_TRUE(re.ok());
    EXPECT_EQ(re->replace_all("baac", "-"), "-b-c-");
    EXPECT_FALSE(util::Regex::compile("(").ok());
    // Catastrophic backtracking ends as "no match" instead of hanging.
    auto bad = util::Regex::compile("(a+)+b");
    std::string s(40, 'a');
    EXPECT_FALSE(bad->test(s));
    // Invalid UTF-8 in the subject is tolerated.
    EXPECT_TRUE(pt::rules::date().test(std::string("\xff 2024-1-2")));
}

TEST(Regex, ClassesFollowUnicodeProperties) {
    auto ws = util::Regex::compile("^\\s$");
    auto nonws = util::Regex::compile("^\\S$");
    std::string all_ws[] = {"\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00a0", "\u1680", "\u2000", "\u200a",
                            "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
    for (const auto& c : all_ws) {
        EXPECT_TRUE(ws->test(c)) << c;
        EXPECT_FALSE(nonws->test(c)) << c;
    }
    for (const char* c : {"\u200b", "a", "中", "\u180e"}) EXPECT_FALSE(ws->test(c)) << c;
    auto digit = util::Regex::compile("^\\d$");
    for (const char* c : {"0", "９", "٣", "३"}) EXPECT_TRUE(digit->test(c)) << c;
    for (const char* c : {"一", "²", "Ⅷ"}) EXPECT_FALSE(digit->test(c)) << c;
    auto word = util::Regex::compile("\\b中文\\b");
    EXPECT_TRUE(word->test("说 中文 吧"));
    EXPECT_FALSE(word->test("说中文吧"));
}

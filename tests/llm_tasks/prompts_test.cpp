/*
 * Compares the prompt builders with golden text files and checks the rules those files do not make
 * obvious, such as blank fields, page rounding and the parameters of the chat tasks. The input
 * helpers come in pairs, one with many fields filled and one nearly empty, so that each builder is
 * seen with its blocks present and absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "llm/prompts.hpp"

using namespace telka_desktop_lib::llm::prompts;

namespace {

// Reads in binary mode so that line ends are compared exactly as stored. A missing file is
// reported by name and gives an empty string; the test goes on and checks the remaining texts.
std::string golden(const std::string& name) {
    std::ifstream f(std::string(VORLA_TESTS_DIR) + "/llm_tasks/golden/" + name + ".txt", std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Several values have spaces, line feeds or the ideographic space (U+3000) at their ends, and
// scoring has an indented second line. The golden text thus fixes how both outer and inner blanks
// are treated.
SectionPromptInput section_full() {
    SectionPromptInput in;
    in.title = "  第五章 售后服务方案\u3000";
    in.scoring = "售后服务响应时间（5分）\n  维保期延长（3分）";
    in.basics = "\u3000项目名称：某市政务云运维\n工期：365 日 ";
    in.red_lines = "未按要求盖章的投标无效";
    in.company = "业绩：某市政务云运维项目，2023年";
    in.clauses = "\n接到报修后6小时内到达现场\n";
    in.sample = "<h3>样板</h3>";
    in.drawings = "植筋深度 15d";
    in.blind = true;
    return in;
}

// The fields set here hold only blanks of different kinds: space, U+3000, line feed, no-break
// space and tab. Other fields keep their defaults.
SectionPromptInput section_min() {
    SectionPromptInput in;
    in.title = "";
    in.scoring = "\u3000 \n";
    in.basics = " ";
    in.company = "\u00a0";
    in.drawings = "\t";
    return in;
}

// The second sibling has spaces around it while the first has none, so the golden file also shows
// how list entries are treated.
UnitPromptInput unit_full() {
    UnitPromptInput in;
    in.basics = "项目名称：某加固工程";
    in.red_lines = "工期不得超过 90 日";
    in.materials = "工程量清单：植筋 1200 根";
    in.drawings = "梁加固 粘钢 6mm";
    in.clauses = "  质保期 2 年 ";
    in.company = "资质：特种专业工程专业承包";
    in.sample = "样板段落";
    in.chapter_scoring = "施工方案（10分）";
    in.chapter_outline = "1. 施工准备\n2. 植筋";
    in.chapter_title = " 第三章 施工方案 ";
    in.unit_title = "3.2.1 植筋施工工艺";
    in.siblings = {"3.2.2 粘钢施工", " 3.2.3 碳纤维加固 "};
    in.blind = true;
    return in;
}

// Both siblings are blank, so the list has two entries but no usable title, which is a different
// case from an empty list.
UnitPromptInput unit_min() {
    UnitPromptInput in;
    in.chapter_title = "第三章";
    in.unit_title = " 3.1 概述 ";
    in.siblings = {" ", "\u3000"};
    return in;
}

OutlinePromptInput outline_full() {
    OutlinePromptInput in;
    in.basics = "项目名称：某加固工程";
    in.chapter_list = "第一章 总体方案\n第二章 施工方案";
    in.chapter_title = "第二章 施工方案";
    in.chapter_scoring = "施工方案（10分）";
    in.clauses = "工期 90 日";
    in.materials = "工程量清单摘要";
    in.extra = "【编写提示】\n突出安全措施";
    // Exactly half a page, chosen because the rounding rule matters here: the prompt says 12
    // pages.
    in.pages = 12.5;
    in.heading_count = 6;
    return in;
}

OutlinePromptInput outline_min() {
    OutlinePromptInput in;
    in.chapter_list = "  ";
    in.chapter_title = "第一章";
    // The other half-page case, which goes up to 14.
    in.pages = 13.5;
    in.heading_count = 4;
    return in;
}

}  // namespace

// The name is both the golden file's name and the label of a failure. Any change in wording, even
// a space, fails here, so an intended change needs the matching golden file updated with it.
// Builders with a company flag appear once with true and once with false.
TEST(Prompts, BuildersMatchGoldenTexts) {
    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        {"section_user_full", section_user_prompt(section_full())},
        {"section_user_min", section_user_prompt(section_min())},
        {"section_system_company", section_system_prompt(true, 1200)},
        {"section_system_none", section_system_prompt(false, 1200)},
        {"unit_user_full", unit_user_prompt(unit_full())},
        {"unit_user_min", unit_user_prompt(unit_min())},
        {"unit_system_company", unit_system_prompt(true, 2000)},
        {"unit_system_none", unit_system_prompt(false, 2000)},
        {"outline_user_full", outline_user_prompt(outline_full())},
        {"outline_user_min", outline_user_prompt(outline_min())},
        {"plan_user_full", plan_user_prompt("项目基本信息 A", "评分项 B", "目录摘录 C", "【补充】D", 120)},
        {"plan_user_min", plan_user_prompt("", "  ", "", "", 80)},
        {"expand_system_company", expand_system_prompt(true)},
        {"expand_system_none", expand_system_prompt(false)},
        {"instruct_system_company", instruct_system_prompt(true)},
        {"instruct_system_none", instruct_system_prompt(false)},
        {"param_table_system", param_table_system_prompt()},
        {"task_shrink", chat_task_system_prompt(ChatTask::Shrink)},
        {"task_rewrite", chat_task_system_prompt(ChatTask::Rewrite)},
        {"task_dedup", chat_task_system_prompt(ChatTask::Dedup)},
        {"task_compliance_advice", chat_task_system_prompt(ChatTask::ComplianceAdvice)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, golden(c.name)) << c.name;
}

TEST(Prompts, PlaceholdersAndEdgeRules) {
    EXPECT_EQ(PLACEHOLDER_FACT, "（此处需补充企业实际资料）");
    EXPECT_EQ(PLACEHOLDER_MANUAL, "★需人工填写");
    EXPECT_EQ(PLACEHOLDER_COMMIT, "（请确认承诺档位）");
    // The rule texts must contain the very placeholder strings that are defined as constants; if
    // one were reworded alone, the model would be told to write a marker that no longer matches.
    EXPECT_NE(no_fabrication_rule().find(PLACEHOLDER_FACT), std::string::npos);
    EXPECT_NE(commitment_rule().find(PLACEHOLDER_COMMIT), std::string::npos);
    // The blind-bid rules are put in front of the prompt as they are, so they bring their own
    // blank line to separate them from what follows.
    EXPECT_TRUE(BLIND_BID_RULES.ends_with("\n\n"));
    EXPECT_TRUE(section_user_prompt(section_full()).starts_with(BLIND_BID_RULES));
    EXPECT_TRUE(unit_user_prompt(unit_full()).starts_with(BLIND_BID_RULES));

    OutlinePromptInput o = outline_min();
    struct Round { double pages; const char* digits; };
    // Halves go to the even number: 12.5 gives 12, 13.5 gives 14 and 0.5 gives 0. Rounding halves
    // up would give 13, 14 and 1.
    for (Round r : {Round{12.5, "约 12 页"}, Round{13.5, "约 14 页"}, Round{12.4, "约 12 页"}, Round{0.5, "约 0 页"}}) {
        o.pages = r.pages;
        EXPECT_NE(outline_user_prompt(o).find(r.digits), std::string::npos) << r.pages;
    }
    // With all four texts empty only the length line is left, with no empty headings before it.
    EXPECT_EQ(plan_user_prompt("", "", "", "", 80), "【目标篇幅】整本技术标约 80 页。请给出一级章节。");
    EXPECT_NE(section_system_prompt(true, 1200).find("正文长度控制在 1200 字左右（±30%）"), std::string::npos);
    EXPECT_NE(unit_system_prompt(true, 2000).find("② 正文长度 2000 字左右（±20%），"), std::string::npos);

    // The company-data flag changes only its one rule line.
    std::string a = expand_system_prompt(true), b = expand_system_prompt(false);
    // Counts the bytes both texts share from the start, and the next loop those shared from the
    // end; what lies between is the difference. For "a\nbXc\nd" and "a\nbYc\nd" both counts are 3
    // and "X" remains.
    std::size_t pre = 0;
    while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
    std::size_t suf = 0;
    while (suf < a.size() && suf < b.size() && a[a.size() - 1 - suf] == b[b.size() - 1 - suf]) ++suf;
    // A line feed in the remaining part would mean that the flag changed more than one line.
    // Comparing bytes may cut a UTF-8 character, but a line feed byte never occurs inside one.
    EXPECT_EQ(a.substr(pre, a.size() - pre - suf).find('\n'), std::string::npos);
}

TEST(Prompts, ChatTaskParameters) {
    struct Case { ChatTask t; const char* prefix; float temp; std::uint32_t max; std::size_t cut; };
    // Each row fixes a task's whole parameter set: the highest temperature, 0.7, belongs to Dedup,
    // whose output must differ from the source, and ComplianceAdvice accepts the longest input,
    // 8000 instead of 6000.
    const Case cases[] = {
        {ChatTask::Shrink, "精简下面这段投标文字：\n\n", 0.3f, 1500, 6000},
        {ChatTask::Rewrite, "重写下面这段投标文字：\n\n", 0.5f, 2000, 6000},
        {ChatTask::Dedup, "改写下面这段投标文字，使其与原文不雷同：\n\n", 0.7f, 1500, 6000},
        {ChatTask::ComplianceAdvice, "请针对以下情况给出交标前优化建议：\n", 0.4f, 1500, 8000},
    };
    for (const auto& c : cases) {
        ChatTaskParams p = chat_task_params(c.t);
        EXPECT_EQ(p.user_prefix, c.prefix);
        EXPECT_FLOAT_EQ(p.temperature, c.temp);
        EXPECT_EQ(p.max_tokens, c.max);
        EXPECT_EQ(p.input_chars, c.cut);
    }
}

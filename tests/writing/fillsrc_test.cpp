// Suggested values from the company library and the project team, on prepared
// sources (the reading of the records is covered by the command tests).
#include <gtest/gtest.h>

#include "store/writing/fillsrc.hpp"

namespace fillsrc = telka_desktop_lib::store::fillsrc;
using telka_desktop_lib::store::fillq::FillItem;
using telka_desktop_lib::store::fillq::FillQuestion;

namespace fillsrc_test {

// Feeds hand-built blanks and company records to suggest_values and checks how it splits them into
// answered questions and a remainder left for others to fill. The library helper gives
// certificates, past projects and two company facts but no team. The with_team helper adds three
// posts on top, with or without people assigned. Each blank is described only by the text in front
// of it, either prose or a flattened table row, so that text decides which record is looked up.
// The last test covers role_source_label, which rewrites finished questions in place.
FillItem at(std::uint32_t id, std::string before, std::string token = "【待补】") {
    return FillItem{id, std::move(token), "", std::move(before), ""};
}

fillsrc::FillSources library() {
    fillsrc::FillSources s;
    // The order matters: the second name is contained in the fourth, and only the fourth has an
    // expiry date, so a lookup that skipped past the first match would show up as a wrong answer.
    s.certificates = {{"安全生产许可证", "(粤)JZ安许证字[2020]0001", "2026-05-01"},
                      {"（ISO9001）质量管理体系认证", "Q-9001", std::nullopt},
                      {"ISO", "short", "2030-01-01"},
                      {"（ISO9001）质量管理体系认证 副本", "Q-9001-B", "2031-01-01"}};
    // The two projects complement each other: the first has a signing date but no planned period,
    // the second a planned period but no signing date. Each can therefore test one column that is
    // filled and one that is missing.
    s.performances = {{"岚溪花园二期改造工程", "1234.50万元", "2023-05-01", std::nullopt},
                      {"某中学教学楼加固", "800000.00元", std::nullopt, "2023.03.01～2023.09.30（合同计划）"}};
    s.credit_code = "91440101MA5XXXXX1X";
    s.legal_person = "王五";
    return s;
}

// With assigned false all three posts exist but nobody holds them. With assigned true the
// technical post still stays empty, so one fixture covers both named and unnamed posts.
fillsrc::FillSources with_team(bool assigned) {
    auto s = library();
    std::vector<fillsrc::TeamCandidate> team = {
        {"项目负责人", {"项目负责人", "项目经理"}, assigned ? std::optional<std::string>("张三") : std::nullopt},
        {"技术负责人", {"技术负责人", "项目总工", "总工程师"}, std::nullopt},
        {"质量负责人", {"质量负责人", "质量管理负责人"}, assigned ? std::optional<std::string>("赵六") : std::nullopt}};
    // Leaving this member unset, as library() does, means the team was never saved, which leads to
    // a different hint than a saved team with an empty post.
    s.team = team;
    if (assigned) {
        s.post_certs["项目负责人"] = "一级建造师 粤144000000";
        // An entry that is present but empty stands for a person whose certificate field is blank,
        // which must produce a hint and not an empty answer.
        s.post_certs["质量负责人"] = "";
    }
    return s;
}

}  // namespace fillsrc_test

using namespace fillsrc_test;

TEST(FillSrc, StripWhitespaceAndTableRows) {
    // Half-width brackets also become full-width, so names typed in either style compare equal.
    EXPECT_EQ(fillsrc::strip_whitespace(" A 栋 (一期)"), "A栋（一期）");
    EXPECT_EQ(fillsrc::strip_whitespace("a\u3000b\u00a0c\u2028d"), "abcd");
    // The empty cell after the last bar is kept. It makes three cells, so the blank sits in column
    // 2, under 证书编号.
    auto row = fillsrc::table_row("表头：序号 | 证书名称 | 证书编号；本行：1 |  安全生产许可证 | ");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->headers, (std::vector<std::string>{"序号", "证书名称", "证书编号"}));
    EXPECT_EQ(row->cells, (std::vector<std::string>{"1", "安全生产许可证", ""}));
    EXPECT_EQ(row->column, 2u);
    // A header without its row part is refused, and so is a row description with other text in
    // front of it.
    EXPECT_FALSE(fillsrc::table_row("表头：a | b"));
    EXPECT_FALSE(fillsrc::table_row("前文 表头：a；本行：b"));
    // A recorded name may carry a suffix that the cell lacks, but merely sharing some characters
    // is not a match.
    EXPECT_TRUE(fillsrc::record_matches({"安全生产许可证"}, "安全生产许可证（正本）"));
    EXPECT_FALSE(fillsrc::record_matches({"安全生产许可证"}, "安全证"));
}

TEST(FillSrc, CertificateAndContractColumns) {
    auto src = library();
    std::vector<FillItem> items = {
        at(1, "表头：序号 | 证书名称 | 证书编号；本行：1 | 安全生产许可证 | "),
        at(2, "表头：证书名称 | 有效期；本行：(ISO9001)质量管理体系认证 | "),
        at(3, "表头：证书名称 | 有效期至；本行：安全生产许可证 | "),
        at(4, "表头：项目名称 | 合同金额；本行：岚溪花园二期改造工程 | "),
        at(5, "表头：项目名称 | 签订日期；本行：某中学教学楼加固 | "),
        at(6, "表头：项目名称 | 开、竣工日期；本行：某中学教学楼加固 | "),
        at(7, "表头：项目名称 | 开竣工日期；本行：岚溪花园二期改造工程 | "),
        at(8, "表头：名称 | 编号；本行：ISO | "),
        at(9, "表头：证书名称 | 证书编号；本行：安全生产许可证 | ", "（请确认承诺档位）"),
    };
    auto [answered, remaining] = fillsrc::suggest_values(src, items);
    // Items 1, 3, 4 and 6 are answered, in input order. Item 9 points at the same cell as item 1
    // and stays behind only because of its token.
    ASSERT_EQ(answered.size(), 4u);
    EXPECT_EQ(answered[0].question, "安全生产许可证的证书编号");
    EXPECT_EQ(answered[0].suggestion, "(粤)JZ安许证字[2020]0001");
    EXPECT_EQ(answered[0].source, "企业库 · 证书");
    EXPECT_EQ(answered[0].kind, "company");
    EXPECT_EQ(answered[0].hint, "");
    EXPECT_EQ(answered[1].question, "安全生产许可证的有效期");
    EXPECT_EQ(answered[1].suggestion, "2026-05-01");
    EXPECT_EQ(answered[2].question, "岚溪花园二期改造工程的合同金额");
    EXPECT_EQ(answered[2].suggestion, "1234.50万元");
    EXPECT_EQ(answered[2].source, "企业库 · 业绩");
    // The header 开、竣工日期 is reported under one fixed wording, so the question text need not equal
    // the column title.
    EXPECT_EQ(answered[3].question, "某中学教学楼加固的开竣工时间");
    EXPECT_EQ(answered[3].suggestion, "2023.03.01～2023.09.30（合同计划）");
    std::vector<std::uint32_t> left;
    for (const auto& it : remaining) left.push_back(it.id);
    // 2: the first match has no expiry; 5: no date; 7: no plan; 8: a three-character name; 9: a commitment.
    EXPECT_EQ(left, (std::vector<std::uint32_t>{2, 5, 7, 8, 9}));
}

TEST(FillSrc, CompanyFactsInProse) {
    auto src = library();
    // Without a table row the label at the end of the text decides, and a trailing colon, 为 or
    // spaces do not disturb it. The last two labels have no value in the sources and stay in the
    // remainder.
    auto [answered, remaining] = fillsrc::suggest_values(
        src, {at(1, "统一社会信用代码：  "), at(2, "本公司法定代表人为 "), at(3, "注册资本："), at(4, "地址：")});
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0].question, "投标人的统一社会信用代码");
    EXPECT_EQ(answered[0].suggestion, "91440101MA5XXXXX1X");
    EXPECT_EQ(answered[0].source, "企业库 · 企业信息");
    EXPECT_EQ(answered[1].question, "投标人的法定代表人");
    EXPECT_EQ(answered[1].suggestion, "王五");
    ASSERT_EQ(remaining.size(), 2u);
}

TEST(FillSrc, TeamNamesAndGaps) {
    auto saved = with_team(true);
    // 项目经理 is an alias, and the question uses the post's main name. A known post without a person
    // still counts as answered, with an empty suggestion and a hint saying where to assign
    // someone.
    auto [a, r] = fillsrc::suggest_values(saved, {at(1, "项目经理："), at(2, "技术负责人由 "), at(3, "本工程施工员姓名：")});
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].question, "项目负责人的姓名");
    EXPECT_EQ(a[0].suggestion, "张三");
    EXPECT_EQ(a[0].source, "项目班子 · 项目负责人");
    EXPECT_EQ(a[1].question, "技术负责人的姓名");
    EXPECT_EQ(a[1].suggestion, "");
    EXPECT_EQ(a[1].hint, "项目班子里「技术负责人」还没指派：到「项目班子」选好人保存，再打开集中填写，这类空格会全部自动带出");
    ASSERT_EQ(r.size(), 1u);  // 施工员 is not a post of the saved team

    auto unsaved = library();
    // The alias is resolved even though no team, and so no alias list, is present in the sources.
    auto [u, ur] = fillsrc::suggest_values(unsaved, {at(1, "项目经理：")});
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].question, "项目负责人的姓名");
    EXPECT_EQ(u[0].hint, "项目班子还没保存：到「项目班子」核对每个岗位的人选并保存，再打开集中填写会自动带出姓名");
    EXPECT_EQ(u[0].source, "");
}

TEST(FillSrc, RepeatedGapsCarryTheirCount) {
    auto src = with_team(false);
    // Three different names of one post give three questions with the same hint, and each of them
    // carries the total of 3. The single 项目经理 blank gets no count.
    auto [a, r] = fillsrc::suggest_values(src, {at(1, "技术负责人："), at(2, "项目总工为"), at(3, "总工程师："),
                                                at(4, "项目经理：")});
    ASSERT_EQ(a.size(), 4u);
    const std::string base = "项目班子里「技术负责人」还没指派：到「项目班子」选好人保存，再打开集中填写，这类空格会全部自动带出";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i].hint, base + "（本次共 3 处）");
    EXPECT_EQ(a[3].hint.find("（本次共"), std::string::npos);
}

TEST(FillSrc, PersonColumnsOfATable) {
    auto src = with_team(true);
    // The row's post is found even with a colon after it, and the column of the blank chooses
    // between name and certificate. The remarks column has no source, so item 4 is left over.
    auto [a, r] = fillsrc::suggest_values(
        src, {at(1, "表头：岗位 | 姓名 | 持证情况；本行：项目经理： | 张三 | "),
              at(2, "表头：岗位 | 持证情况；本行：质量负责人 | "),
              at(3, "表头：岗位 | 姓名；本行：技术负责人 | "),
              at(4, "表头：岗位 | 备注；本行：质量负责人 | ")});
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].question, "项目负责人的持证情况");
    EXPECT_EQ(a[0].suggestion, "一级建造师 粤144000000");
    EXPECT_EQ(a[0].source, "人员库 · 张三");
    EXPECT_EQ(a[1].question, "质量负责人的持证情况");
    EXPECT_EQ(a[1].hint, "项目班子 · 人员库里赵六的证书栏是空的：到「人员」补上证书名称与编号，再打开集中填写会自动带出");
    EXPECT_EQ(a[2].question, "技术负责人的姓名");
    EXPECT_EQ(r.size(), 1u);
}

TEST(FillSrc, RoleSuggestionsNamedWithTheTeam) {
    std::vector<FillQuestion> qs(3);
    qs[0].kind = "role";
    qs[0].suggestion = "项目负责人、质量负责人";
    qs[1].kind = "role";
    qs[1].suggestion = "技术负责人";
    qs[2].kind = "param";
    qs[2].suggestion = "项目负责人";
    auto assigned = with_team(true);
    // Names are added post by post within a 、 list. A role whose post has nobody assigned keeps
    // its text and its empty source, and a param question is untouched even when its text is a
    // post name.
    fillsrc::role_source_label(assigned, qs);
    EXPECT_EQ(qs[0].suggestion, "项目负责人 张三、质量负责人 赵六");
    EXPECT_EQ(qs[0].source, "AI 建议岗位 · 项目班子");
    EXPECT_EQ(qs[1].suggestion, "技术负责人");
    EXPECT_EQ(qs[1].source, "");
    EXPECT_EQ(qs[2].suggestion, "项目负责人");
    std::vector<FillQuestion> again(1);
    again[0].kind = "role";
    again[0].suggestion = "项目负责人";
    fillsrc::role_source_label(library(), again);  // no saved team
    EXPECT_EQ(again[0].suggestion, "项目负责人");
    EXPECT_EQ(again[0].source, "");
}

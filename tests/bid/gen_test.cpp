// The writing toolkit: title helpers, prompt blocks, the sanitiser, section
// finishing and merging, and the generation plan.
#include "bid_fixture.hpp"
#include "store/bid/gen.hpp"
#include "commands/bid_plan.hpp"
#include "store/bid/titles.hpp"
#include "support/temp_home.hpp"

namespace bid_test {

namespace gen = telka_desktop_lib::store::gen;
namespace coverage = telka_desktop_lib::store::coverage;

// The two strippers differ when nothing but a number is there: strip_chapter_prefix turns "第一章"
// into an empty string, while strip_heading_number gives "一、" back unchanged. The prefix form also
// leaves "第一百二十三章 附录" whole.
TEST(GenTitles, ChapterPrefixNumberAndHeadingNumber) {
    struct Row {
        const char* in;
        const char* prefix_out;
    } rows[] = {
        {"第三章 施工组织设计", "施工组织设计"}, {"第一部分 商务文件", "商务文件"}, {"第二节  质量保证", "质量保证"},
        {"第一章", ""}, {"第一百二十三章 附录", "第一百二十三章 附录"}, {"  项目概况 ", "项目概况"},
    };
    for (auto& r : rows) EXPECT_EQ(gen::strip_chapter_prefix(r.in), r.prefix_out) << r.in;
    EXPECT_EQ(gen::strip_heading_number("一、工程概况"), "工程概况");
    EXPECT_EQ(gen::strip_heading_number("（二）质量保证措施"), "质量保证措施");
    EXPECT_EQ(gen::strip_heading_number("3.1.2 设备选型"), "设备选型");
    EXPECT_EQ(gen::strip_heading_number("第二节 组织机构"), "组织机构");
    // With no words behind the number the input comes back as it was, down to the trailing space
    // of "1.2 ", so a heading is not emptied.
    EXPECT_EQ(gen::strip_heading_number("一、"), "一、");
    EXPECT_EQ(gen::strip_heading_number("1.2 "), "1.2 ");
    EXPECT_EQ(gen::strip_heading_number("项目概况"), "项目概况");
    // Chinese numerals and digits both count, also with spaces round the digit. Zero gives no
    // number, and neither do 节 and 部分, since the number has to belong to a 章.
    EXPECT_EQ(gen::chapter_number("第十二章 售后服务"), 12u);
    EXPECT_EQ(gen::chapter_number("第 5 章"), 5u);
    EXPECT_FALSE(gen::chapter_number("第0章").has_value());
    EXPECT_FALSE(gen::chapter_number("第十二节 测试").has_value());
    EXPECT_FALSE(gen::chapter_number("第一部分 商务").has_value());
}

TEST(GenTitles, NormalFormsAndAnchors) {
    // Spaces, the mark 、 and full-width round brackets go, while ASCII stops, colons and commas
    // stay. A title made of 「」 alone keeps them.
    EXPECT_EQ(coverage::normalize_title("一、技术方案（30分）"), "一技术方案30分");
    EXPECT_EQ(coverage::normalize_title("1.1 Scope: A,B"), "1.1Scope:A,B");
    EXPECT_EQ(coverage::normalize_title("「」"), "「」");
    // Canonical titles bring different wordings together before they are compared: 保障 drops out,
    // 人员培训 becomes 技术支持, and 施工 goes from the front of 施工进度计划.
    EXPECT_EQ(coverage::canonical_title("售后服务保障措施"), "售后服务措施");
    EXPECT_EQ(coverage::canonical_title("人员培训计划"), "技术支持计划");
    EXPECT_EQ(coverage::canonical_title("施工进度计划及保证措施"), "进度计划及保证措施");
    // Grams are windows of three characters, not bytes. Four characters give two windows, equal
    // windows are kept once ("aaaa" gives one), and a title shorter than three characters has
    // none.
    EXPECT_EQ(coverage::title_ngrams("技术方案"), (std::vector<std::string>{"技术方", "术方案"}));
    EXPECT_EQ(coverage::title_ngrams("aaaa"), (std::vector<std::string>{"aaa"}));
    EXPECT_EQ(coverage::title_ngrams("a").size(), 0u);
    // The blank title makes no section, so five titles give four and idx counts the kept ones. "1
    // 概述", "2 概述" and "概 述" share one base anchor, as number and inner space do not count, and the
    // later two get -2 and -3 in outline order. The outline keeps the spelling "概 述".
    auto plan = gen::build_gen_plan({"1 概述", "2 概述", "Overview", "  ", "概 述"}, {});
    ASSERT_EQ(plan.sections.size(), 4u);
    EXPECT_EQ(plan.sections[0].anchor, "sec-a23f7ce0");
    EXPECT_EQ(plan.sections[1].anchor, "sec-a23f7ce0-2");
    EXPECT_EQ(plan.sections[2].anchor, "sec-811c9dc5");
    EXPECT_EQ(plan.sections[3].anchor, "sec-a23f7ce0-3");
    EXPECT_EQ(plan.sections[3].idx, 3u);
    EXPECT_EQ(plan.outline[3], "概 述");
}

TEST(GenBlocks, CutsAndLines) {
    std::string t900;
    for (int i = 0; i < 900; ++i) t900 += "字";
    // The limit counts characters: 900 of them take 2700 bytes in UTF-8 and still pass whole. One
    // more character brings the cut at 900 and puts the note on a line of its own.
    EXPECT_EQ(gen::truncate_with_note(t900, 900), t900);
    EXPECT_EQ(gen::truncate_with_note(t900 + "x", 900), t900 + "\n…（其余条款从略，详见「解析结果」）");
    // Blank fields give no line, but a budget of 0.0 is a value and is printed. An extra pair with
    // a blank label is dropped, while one with a blank value keeps its label, as 工期 shows.
    EXPECT_EQ(gen::project_brief_block(" 甲 ", "", "工程", 0.0, std::string("  "), {{"  ", "x"}, {"工期", " "}}),
              "- 项目名称：甲\n- 采购类别：工程\n- 预算金额：0 万元\n- 工期");
    // A missing optional and empty strings leave no trace, not even an empty line before the
    // budget.
    EXPECT_EQ(gen::project_brief_block("", "", "", 85.5, std::nullopt, {}), "- 预算金额：85.5 万元");
    // The members are title, content, score and id. The score goes in brackets behind the title,
    // the content after a colon, and either is left out with its punctuation when empty.
    gen::PlanItem a{"施工方案", "", "10分", 1}, b{" 质量 ", "内容", "", 2};
    EXPECT_EQ(gen::format_item_lines({&a, &b}), "- 施工方案（10分）\n- 质量：内容");
    // A fence line goes as a whole, language word and carriage return included. Indented tildes
    // count as a fence too, but two backticks are too few and stay as text.
    EXPECT_EQ(gen::strip_code_fences("```html\r\n<p>段落</p>\n```"), "<p>段落</p>");
    EXPECT_EQ(gen::strip_code_fences("``\n  ~~~\nx"), "``\nx");
}

// Tags outside the allowed set lose their markup and keep their text, as h6, div, span and a show;
// script and head go together with what they hold. A comment that is never closed swallows the
// rest of the input. A "<" that opens no tag becomes &lt;, while the ">" after it stays, so "<1>"
// gives "&lt;1>".
TEST(GenSanitise, TableOfCases) {
    // Kept attributes are written again with double quotes and an escaped value, whatever quotes
    // came in. Which ones are kept depends on the element: data-keep-no stays on an h3 and goes
    // from a p. A ">" inside a quoted value does not end the tag.
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"<p style=\"color:red\" class='x'>文</p>", "<p>文</p>"},
        {"<td colspan=2 rowspan='3'>格</td>", "<td colspan=\"2\" rowspan=\"3\">格</td>"},
        {"甲<BR>乙", "甲<br/>乙"},
        {"<h6>六级</h6>", "六级"},
        {"<script>alert(1)</script>后文", "后文"},
        {"<head><style>p{}</style><title>标题</title></head><p>体</p>", "<p>体</p>"},
        {"a<5", "a&lt;5"},
        {"前<!-- 注释 -->后", "前后"},
        {"前<!-- 未结束 <p>后</p>", "前"},
        {"<!DOCTYPE html><p>x</p>", "<p>x</p>"},
        {"<a href=\"http://x\" onclick=\"y\">链接</a><img src=\"z\">", "链接"},
        {"<h3 data-keep-no>一、表</h3>", "<h3 data-keep-no=\"\">一、表</h3>"},
        {"<p data-keep-no=\"1\" data-gen-source='kb:1' data-section=\"a&b\">x</p>",
         "<p data-gen-source=\"kb:1\" data-section=\"a&amp;b\">x</p>"},
        {"<div><span>包</span></div>", "包"},
        {"<p title=\"a>b\">q</p>", "<p>q</p>"},
        {"  <p>x</p>  ", "<p>x</p>"},
        {"<1>", "&lt;1>"},
    };
    for (auto& r : rows) EXPECT_EQ(gen::sanitize_html(r.in), r.out) << r.in;
}

// Each output, read by xmllint's HTML parser, holds only allowed tags and
// attributes.
TEST(GenSanitise, OutputsReadByXmllintHoldOnlyAllowedMarkup) {
    auto [rc0, ver] = vorla_test::run_capture("xmllint --version 2>&1");
    if (rc0 != 0) GTEST_SKIP() << "xmllint is not installed";
    // These mix event handlers, script links, frames and unquoted attributes, so the check rests
    // on a second parser's reading of the result and not on expected strings.
    const char* inputs[] = {
        "<div onclick=x><p style=a>一<span>二</span></p><img src=x onerror=y><table border=1><tr><td colspan=2>c</td>"
        "</tr></table></div>",
        "<ul><li><a href=javascript:alert(1)>点</a></li></ul><iframe src=x></iframe><h3 data-keep-no>表</h3>",
        "<svg><script>x</script></svg><p data-gen-source='scoring:1'>甲</p><hr><blockquote>引</blockquote>",
    };
    // html and body are in the set because the wrapper written round the output adds them, not
    // because the sanitiser lets them through.
    std::set<std::string> allowed_tags = {"html", "body", "p",  "br", "b",  "i",  "u",  "s",  "em", "strong",
                                          "h1",   "h2",   "h3", "h4", "h5", "ul", "ol", "li", "table", "thead",
                                          "tbody", "tr",  "td", "th"};
    std::set<std::string> allowed_attrs = {"colspan", "rowspan", "data-gen-source", "data-section", "data-keep-no"};
    auto dir = vorla_test::make_temp_dir("vorla-bid-xml");
    std::filesystem::create_directories(dir);
    for (const char* in : inputs) {
        auto out = gen::sanitize_html(in);
        // One name serves all inputs. The stream below lives in a block of its own, so it is
        // flushed and closed before xmllint opens the file.
        auto f = dir / "x.html";
        { std::ofstream(f) << "<html><body>" << out << "</body></html>"; }
        auto [rc, xml] = vorla_test::run_capture("xmllint --html --xmlout --nowarning " +
                                                 vorla_test::shell_quote(f.string()) + " 2>/dev/null");
        ASSERT_EQ(rc, 0) << out;
        // Every element name and attribute name in the XML form.
        for (size_t p = xml.find('<'); p != std::string::npos; p = xml.find('<', p + 1)) {
            // Closing tags, the XML declaration and the doctype carry no element to check. A "<"
            // in text is written as &lt; in this form, so what is left are opening tags.
            if (xml[p + 1] == '/' || xml[p + 1] == '?' || xml[p + 1] == '!') continue;
            // The slash is among the end marks so that "<br/>" gives "br".
            size_t e = xml.find_first_of(" >/", p + 1);
            std::string name = xml.substr(p + 1, e - p - 1);
            EXPECT_TRUE(allowed_tags.count(name)) << name << " in " << out;
            size_t close = xml.find('>', p);
            std::string tag = xml.substr(p, close - p);
            // An attribute name runs from a space to the next "=". In `<td colspan="2"` the space
            // is at 3 and the "=" at 11, so seven characters from 4 give "colspan".
            for (size_t q = tag.find(' '); q != std::string::npos; q = tag.find(' ', q + 1)) {
                size_t eq = tag.find('=', q);
                if (eq == std::string::npos) break;
                EXPECT_TRUE(allowed_attrs.count(tag.substr(q + 1, eq - q - 1))) << tag;
                // Moves on to the closing quote of the value; otherwise a space inside the value
                // would be read as the start of another attribute.
                q = tag.find('"', tag.find('"', eq) + 1);
                if (q == std::string::npos) break;
            }
        }
    }
    std::filesystem::remove_all(dir);
}

// Names come out in lower case, blanks round "=" are allowed, and values may be double-quoted,
// single-quoted or bare. The slash marks the tag self-closing even with a space before the ">",
// and is no fourth attribute.
TEST(GenSanitise, ParseTagReadsQuotesAndSlashes) {
    auto t = gen::parse_tag("<TD Colspan = \"2\" x='a>b' y=c / >", 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "td");
    EXPECT_TRUE(t->self_closing);
    EXPECT_FALSE(t->closing);
    ASSERT_EQ(t->attributes.size(), 3u);
    EXPECT_EQ(t->attributes[0], (std::pair<std::string, std::string>{"colspan", "2"}));
    EXPECT_EQ(t->attributes[1].second, "a>b");
    // No tag is read where the name is missing, where the ">" never comes, or where the name
    // starts with a digit. The last agrees with the "<1>" row of the sanitiser's table.
    EXPECT_FALSE(gen::parse_tag("< >", 0));
    EXPECT_FALSE(gen::parse_tag("<p", 0));
    EXPECT_FALSE(gen::parse_tag("<1a>", 0));
    EXPECT_TRUE(gen::parse_tag("</p>", 0)->closing);
}

TEST(GenSection, FinaliseNumbersAndMarks) {
    gen::GenSection s;
    s.title = "第四章 技术<方案>&";
    s.anchor = "sec-0000abcd";
    gen::GenSources src;
    src.scoring = {5};
    src.kb = {9};
    std::string body = "<h3>一、总体思路</h3><p>甲</p><ul><li><p>内</p></li></ul><h3 data-keep-no=\"\">表一</h3>"
                       "<h3><strong>3.2 质量</strong></h3><table><tr><td>x</td></tr></table>";
    // The new number is put inside the strong element, where the old one stood, so the heading's
    // inner markup survives. The title is escaped for HTML.
    auto out = gen::finalize_section_html(s, body, src);
    EXPECT_EQ(out,
              "<h2 data-section=\"sec-0000abcd\" data-gen-source=\"scoring:5;kb:9\">第四章 技术&lt;方案&gt;&amp;</h2>\n"
              "<h3 data-gen-source=\"scoring:5;kb:9\">4.1 总体思路</h3><p data-gen-source=\"scoring:5;kb:9\">甲</p>"
              "<ul data-gen-source=\"scoring:5;kb:9\"><li><p>内</p></li></ul><h3 data-keep-no=\"\" "
              "data-gen-source=\"scoring:5;kb:9\">表一</h3><h3 data-gen-source=\"scoring:5;kb:9\"><strong>4.2 "
              "质量</strong></h3><table data-gen-source=\"scoring:5;kb:9\"><tr><td>x</td></tr></table>");
    // Without a chapter number in the title the h3s count 1., 2. by themselves. Empty sources
    // leave the data-gen-source attribute out altogether.
    s.title = "技术方案";
    auto plain = gen::finalize_section_html(s, "<h3>一、甲</h3><h3>乙</h3>", {});
    EXPECT_EQ(plain, "<h2 data-section=\"sec-0000abcd\">技术方案</h2>\n<h3>1. 甲</h3><h3>2. 乙</h3>");
}

TEST(GenSection, MergeReplacesOrInsertsInPlanOrder) {
    auto plan = gen::build_gen_plan({"第一章 甲", "第二章 乙", "第三章 丙", "第四章 丁"}, {});
    // Builds a section the way the generator does, so the anchors in the merged body are the ones
    // the plan gives.
    auto sec = [&](size_t i, const std::string& text) {
        return gen::finalize_section_html(plan.sections[i], "<p>" + text + "</p>", {});
    };
    // The fourth chapter comes first here. An empty body takes the section as it is, without a
    // newline; the first and third then have to find their places by plan order, joined with one
    // newline each.
    std::string body = gen::merged_body("", plan, plan.sections[3], sec(3, "丁1"));
    EXPECT_EQ(body, sec(3, "丁1"));
    body = gen::merged_body(body, plan, plan.sections[0], sec(0, "甲1"));
    body = gen::merged_body(body, plan, plan.sections[2], sec(2, "丙1"));
    EXPECT_EQ(body, sec(0, "甲1") + "\n" + sec(2, "丙1") + "\n" + sec(3, "丁1"));
    // An existing section is replaced in place, and the newlines round it do not pile up.
    body = gen::merged_body(body, plan, plan.sections[2], sec(2, "丙2"));
    EXPECT_EQ(body, sec(0, "甲1") + "\n" + sec(2, "丙2") + "\n" + sec(3, "丁1"));
    // An anchor on an element other than an h2 starts the block at that element.
    std::string odd = "<p>前</p><p data-section=\"" + plan.sections[1].anchor + "\">旧</p><h2>后</h2>";
    EXPECT_EQ(gen::merged_body(odd, plan, plan.sections[1], sec(1, "乙1")), "<p>前</p>\n" + sec(1, "乙1") + "\n<h2>后</h2>");
}

TEST(GenSection, SharedBaseAnchorsReplaceOnlyTheirOwnTitle) {
    // Reordered outline: the suffixes of 1 概述 and 2 概述 swapped places.
    auto old_plan = gen::build_gen_plan({"1 概述", "2 概述"}, {});
    // In this plan "1 概述" carries the anchor ending in -2, which in the old body marks the block
    // of "2 概述". The anchor alone would therefore pick the wrong block, and the title has to
    // decide.
    auto new_plan = gen::build_gen_plan({"2 概述", "1 概述"}, {});
    std::string body = gen::finalize_section_html(old_plan.sections[0], "<p>一</p>", {}) + "\n" +
                       gen::finalize_section_html(old_plan.sections[1], "<p>二</p>", {});
    // Regenerating "1 概述", now the second section with anchor -2, must not
    // overwrite the block of "2 概述".
    auto fresh = gen::finalize_section_html(new_plan.sections[1], "<p>一新</p>", {});
    auto merged = gen::merged_body(body, new_plan, new_plan.sections[1], fresh);
    EXPECT_NE(merged.find("<p>二</p>"), std::string::npos);
    EXPECT_NE(merged.find("<p>一新</p>"), std::string::npos);
}

// The finished section must carry its own h2 once, however the reply spells it. The third case
// shows it at work: the h3 "二、施工方案" goes as a repeat, then h2 "一、准备" becomes 2.1 and h1 "验收"
// becomes 2.2.
TEST(GenSection, ReplyRepeatingTheHeadingLeavesOneHeading) {
    auto plan = gen::build_gen_plan({"第二章 施工方案"}, {});
    const auto& s = plan.sections[0];
    // The leading repeat goes (any of the chapter's spellings); other h1/h2 become numbered h3.
    struct Case {
        const char* reply;
        const char* body;
    } cases[] = {
        {"<h2>第二章 施工方案</h2><p>甲</p>", "<p>甲</p>"},
        {"  <h1>施工方案</h1>\n<p>甲</p>", "<p>甲</p>"},
        {"<h3>二、施工方案</h3><h2>一、准备</h2><p>甲</p><h1>验收</h1>", "<h3>2.1 准备</h3><p>甲</p><h3>2.2 验收</h3>"},
        {"<h2>施工方案总述</h2><p>甲</p>", "<h3>2.1 施工方案总述</h3><p>甲</p>"},
        // A copy further down goes as well, and one that puts the title before its own words keeps
        // those words: no sub-heading carries the chapter's heading.
        {"<p>先</p><h2>第二章 施工方案</h2>", "<p>先</p>"},
        {"<h3>2.1 总体思路</h3>\n<h2>第2章 施工方案</h2><p>甲</p>\n<h3>2.2 进度</h3><h2>第2章 施工方案 进度安排</h2><p>乙</p>",
         "<h3>2.1 总体思路</h3>\n<p>甲</p>\n<h3>2.2 进度</h3><h3>2.3 进度安排</h3><p>乙</p>"},
        {"<h2>第二章 施工方案：<b>进度</b></h2><p>甲</p>", "<h3>2.1 进度</h3><p>甲</p>"},
        {"<h3>2.2 第2章 施工方案 总体思路</h3>", "<h3>2.1 总体思路</h3>"},
        // The title running on into a word of the heading is that heading's own title.
        {"<h2>施工方案比选</h2><p>甲</p>", "<h3>2.1 施工方案比选</h3><p>甲</p>"},
        {"<h2>第三章 施工方案比选</h2>", "<h3>2.1 第三章 施工方案比选</h3>"},
    };
    // The h2 is the same in all cases, so the table holds just what follows it.
    for (const auto& c : cases)
        EXPECT_EQ(gen::finalize_section_html(s, c.reply, {}), "<h2 data-section=\"" + s.anchor + "\">第二章 施工方案</h2>\n" + c.body)
            << c.reply;
    // A reply that is nothing but the heading leaves an empty body.
    EXPECT_EQ(gen::section_body(s, "<h2>第二章 施工方案</h2>"), "");
    // The key leaves out numbering and inner spaces, so differently written headings of one
    // chapter compare equal. A title that is only a number has an empty key.
    EXPECT_EQ(gen::chapter_title_key("第二章 施工方案"), gen::chapter_title_key("二、施工 方案"));
    EXPECT_EQ(gen::chapter_title_key("1.2 施工方案"), "施工方案");
    EXPECT_EQ(gen::chapter_title_key("第二章"), "");
}

TEST(GenSection, ChaptersAreFoundByAnchorElseByHeading) {
    // The first and last titles share the words 概述 on purpose; they serve the checks below the
    // table, where the words alone do not name one section.
    auto plan = gen::build_gen_plan({"第一章 概述", "第二章 施工方案", "第三章 质量保证", "第五章 概述"}, {});
    const auto& two = plan.sections[1];
    const std::string fresh = gen::finalize_section_html(two, "<p>新</p>", {});
    const std::string one = gen::finalize_section_html(plan.sections[0], "<p>一</p>", {});
    const std::string three = gen::finalize_section_html(plan.sections[2], "<p>三</p>", {});
    // The anchor is made from the bare title and the heading lacks 第二章, as a body written under
    // another numbering would have it.
    const std::string old_anchor = "<h2 data-section=\"" + gen::base_anchor("施工方案") + "\">施工方案</h2><p>旧</p>";
    // A located chapter is replaced where it stands, along with copies directly below it. A copy
    // behind another chapter is left alone, since text the writer put there would be lost. With no
    // chapter found, the section goes in by plan order, here before the third.
    struct Case {
        const char* what;
        std::string body, want;
    } cases[] = {
        {"typed by hand, same title", one + "\n<h2>第二章 施工方案</h2><p>手写</p>\n" + three,
         one + "\n" + fresh + "\n" + three},
        {"typed by hand, other numbering", "<h2>二、施工方案</h2><p>手写</p>\n" + three, fresh + "\n" + three},
        {"under an anchor of an earlier outline", one + "\n" + old_anchor + "\n" + three, one + "\n" + fresh + "\n" + three},
        {"copies left by earlier runs",
         one + "\n" + gen::finalize_section_html(two, "<p>旧</p>", {}) + "\n<h2 data-gen-source=\"kb:1\">第二章 施工方案</h2><p>a</p>"
             "<h2>施工方案</h2><p>b</p>\n" + three,
         one + "\n" + fresh + "\n" + three},
        {"a copy not directly below stays", fresh + "\n" + three + "\n<h2>施工方案</h2><p>后</p>",
         fresh + "\n" + three + "\n<h2>施工方案</h2><p>后</p>"},
        {"a heading another section owns is not taken", one + "\n" + three,
         one + "\n" + fresh + "\n" + three},
        {"an h3 is no chapter", one + "\n<h3>施工方案</h3>\n" + three, one + "\n<h3>施工方案</h3>\n" + fresh + "\n" + three},
    };
    for (const auto& c : cases) EXPECT_EQ(gen::merged_body(c.body, plan, two, fresh), c.want) << c.what;

    // Two sections share the key 概述: only the exact title finds a heading typed by hand.
    const auto& five = plan.sections[3];
    const std::string five_new = gen::finalize_section_html(five, "<p>五</p>", {});
    // The bare heading could belong to the first or the fifth section, so it is left in place and
    // the new section is put behind it. With 第五章 in front the heading is taken, even with a
    // doubled space.
    EXPECT_EQ(gen::merged_body("<h2>概述</h2><p>手写</p>", plan, five, five_new), "<h2>概述</h2><p>手写</p>\n" + five_new);
    EXPECT_EQ(gen::merged_body("<h2>第五章  概述</h2><p>手写</p>", plan, five, five_new), five_new);
    EXPECT_FALSE(gen::locate_section("<h2>概述</h2>", plan, five));
    // The range is in bytes and half open: it starts at the h2, at 10, and ends at 43, where the
    // next h1 begins. An h1 thus closes a chapter just as an h2 does.
    auto at = gen::locate_section("<p>前</p><h2>第五章 概述</h2><p>x</p><h1>卷</h1>", plan, five);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->start, std::string("<p>前</p>").size());
    EXPECT_EQ(at->end, std::string("<p>前</p><h2>第五章 概述</h2><p>x</p>").size());
}

// The first run has to take over the chapter typed by hand, and the next two the one generated
// before. The reply repeats the heading each time, so a slip in either finishing or merging would
// show up as a second 施工方案.
TEST(GenSection, RegeneratingThreeTimesKeepsOneCopy) {
    auto plan = gen::build_gen_plan({"第一章 概述", "第二章 施工方案"}, {});
    std::string body = gen::finalize_section_html(plan.sections[0], "<p>一</p>", {}) + "\n<h2>第二章 施工方案</h2><p>手写</p>";
    for (int run = 1; run <= 3; ++run) {
        const std::string reply = "<h2>第二章 施工方案</h2><p>第" + std::to_string(run) + "次</p>";
        body = gen::merged_body(body, plan, plan.sections[1], gen::finalize_section_html(plan.sections[1], reply, {}));
    }
    size_t copies = 0;
    // The replies do not hold the title in their paragraphs, so the one hit allowed is the
    // section's h2.
    for (size_t p = body.find("施工方案"); p != std::string::npos; p = body.find("施工方案", p + 1)) ++copies;
    EXPECT_EQ(copies, 1u) << body;
    EXPECT_EQ(body.find("手写"), std::string::npos);
    EXPECT_NE(body.find("第3次"), std::string::npos);
    EXPECT_EQ(body.find("第2次"), std::string::npos);
}

TEST(GenSection, ChaptersWrittenInAnyOrderStandInPlanOrder) {
    auto plan = gen::build_gen_plan({"第1章 甲", "第2章 乙", "第3章 丙", "第4章 丁", "第5章 戊"}, {});
    auto sec = [&](size_t i) { return gen::finalize_section_html(plan.sections[i], "<p>" + std::to_string(i) + "</p>", {}); };
    // Neither heading is in the plan. They stand for the writer's own chapters, which have to keep
    // their text and place.
    const std::string old = "<h2>投标函</h2><p>旧</p>\n<h2>附件</h2><p>旧</p>";
    struct Case {
        const char* what;
        std::string start;
        std::vector<size_t> order;
        std::string want;
    } cases[] = {
        {"an empty body", "", {3, 0, 2, 4, 1}, sec(0) + "\n" + sec(1) + "\n" + sec(2) + "\n" + sec(3) + "\n" + sec(4)},
        {"behind the writer's own chapters", old, {0, 1, 3, 4, 2},
         old + "\n" + sec(0) + "\n" + sec(1) + "\n" + sec(2) + "\n" + sec(3) + "\n" + sec(4)},
        // 乙 typed by hand is replaced where it stands; the others gather round it, 附件 stays last.
        {"round a chapter already there", "<h2>投标函</h2>\n<h2>二、乙</h2><p>手写</p>\n<h2>附件</h2>", {4, 0, 2, 1, 3},
         "<h2>投标函</h2>\n" + sec(0) + "\n" + sec(1) + "\n" + sec(2) + "\n" + sec(3) + "\n" + sec(4) + "\n<h2>附件</h2>"},
    };
    for (const auto& c : cases) {
        std::string body = c.start;
        // Each merge works on the result of the last. In the third case 戊 comes first while 乙 is
        // the one plan chapter present, so it must land behind 乙 and before 附件; 甲 then goes before
        // 乙, and the rest fill the gaps.
        for (size_t i : c.order) body = gen::merged_body(body, plan, plan.sections[i], sec(i));
        EXPECT_EQ(body, c.want) << c.what;
    }
}

TEST(GenSection, SharedBaseAnchorsFindTheirOwnTitleAgain) {
    // "1 概述" and "2 概述" share a base anchor; after the outline was reordered each finds its own block.
    auto old_plan = gen::build_gen_plan({"1 概述", "2 概述"}, {});
    auto new_plan = gen::build_gen_plan({"2 概述", "1 概述"}, {});
    std::string body = gen::finalize_section_html(old_plan.sections[0], "<p>一</p>", {}) + "\n" +
                       gen::finalize_section_html(old_plan.sections[1], "<p>二</p>", {});
    // Both blocks are found by their titles, though their anchors have changed hands between the
    // two plans.
    body = gen::merged_body(body, new_plan, new_plan.sections[1], gen::finalize_section_html(new_plan.sections[1], "<p>一新</p>", {}));
    body = gen::merged_body(body, new_plan, new_plan.sections[0], gen::finalize_section_html(new_plan.sections[0], "<p>二新</p>", {}));
    // The blocks keep the order of the body: "1 概述" stays first although the new plan lists it
    // second. Replacing a section does not move it.
    EXPECT_EQ(body, gen::finalize_section_html(new_plan.sections[1], "<p>一新</p>", {}) + "\n" +
                        gen::finalize_section_html(new_plan.sections[0], "<p>二新</p>", {}));
}

TEST(GenPlan, AssignmentThresholdsAndQueries) {
    // Members are title, content, score and id. The second item shares no wording with either
    // chapter, so it has to end up in unplaced and still count in scoringTotal.
    std::vector<gen::PlanItem> items = {
        {"售后服务", "响应时间", "10分", 11},
        {"完全无关的评分项", "", "5分", 12},
        {"技术培训方案", "", "5分", 13},
    };
    auto plan = gen::build_gen_plan({"第一章 售后服务保障", "第二章 技术培训方案"}, items);
    ASSERT_EQ(plan.sections.size(), 2u);
    EXPECT_EQ(plan.sections[0].scoring_ids, (std::vector<int64_t>{11}));
    EXPECT_EQ(plan.sections[1].scoring_ids, (std::vector<int64_t>{13}));
    EXPECT_EQ(plan.unplaced, (std::vector<int64_t>{12}));
    EXPECT_EQ(plan.scoring_total, 3u);
    // The section title is the first query, followed by one for the placed item, made of its title
    // and content with a space between.
    EXPECT_EQ(plan.sections[0].rag_queries, (std::vector<std::string>{"第一章 售后服务保障", "售后服务 响应时间"}));
    // A score of exactly 0.25 is placed; just below is not.
    // Item of 6 characters has 4 grams; a section holding exactly one of them scores 0.25.
    gen::PlanItem quarter{"甲乙丙丁戊己", "", "", 21};
    auto p1 = gen::build_gen_plan({"甲乙丙子丑寅卯辰"}, {quarter});
    EXPECT_EQ(p1.sections[0].scoring_ids, (std::vector<int64_t>{21}));
    gen::PlanItem fifth{"甲乙丙丁戊己庚", "", "", 22};  // 5 grams, one contained: 0.2
    auto p2 = gen::build_gen_plan({"甲乙丙子丑寅卯辰"}, {fifth});
    EXPECT_EQ(p2.unplaced, (std::vector<int64_t>{22}));
    // Ties go to the earlier section; a long query is cut to 200 characters.
    std::string long_content(300, 'x');
    // Both sections fit equally well, so the order decides. The query is the title and a space, 5
    // characters, plus 195 of the 300 x, which makes 200.
    auto p3 = gen::build_gen_plan({"质量管理", "质量管理"}, {{"质量管理", long_content, "", 31}});
    EXPECT_EQ(p3.sections[0].scoring_ids, (std::vector<int64_t>{31}));
    EXPECT_EQ(p3.sections[0].rag_queries[1], "质量管理 " + std::string(195, 'x'));
}

class GenCmds : public BidEnv {};

TEST_F(GenCmds, PlanCommandAndMergeSave) {
    // No document exists yet, and that is answered with the same message as a missing outline.
    EXPECT_EQ(fail("bid_gen_plan", {{"projectId", project_}, {"docType", "technical"}}), gen::kNoOutline);
    auto id = doc();
    // Four entries go in and two come out: the empty title and the object without one are skipped,
    // and the space before the first title is trimmed.
    ok("bid_save_outline", {{"id", id}, {"outlineJson", R"([{"title":" 第一章 售后服务保障 "},{"title":""},{"x":1},{"title":"第二章 其他"}])"}});
    // The row is written by SQL, so no tender has to be parsed. The score sits inside extra_json,
    // not in a column.
    exec("INSERT INTO parse_result (project_id, category, title, content, extra_json) VALUES (" +
         std::to_string(project_) + ", 'scoring', '售后服务', '', '{\"score\":\"10分\"}')");
    auto plan = ok("bid_gen_plan", {{"projectId", project_}, {"docType", "technical"}});
    ASSERT_EQ(plan["sections"].size(), 2u);
    EXPECT_EQ(plan["sections"][0]["title"], "第一章 售后服务保障");
    EXPECT_EQ(plan["sections"][0]["scoringIds"].size(), 1u);
    EXPECT_EQ(plan["outline"], json::array({"第一章 售后服务保障", "第二章 其他"}));
    EXPECT_EQ(plan["scoringTotal"], 1);
    // Member order is checked on the raw text, because a parsed json object sorts its keys and
    // would hide the order sent.
    auto raw = env_->call("bid_gen_plan", json{{"projectId", project_}, {"docType", "technical"}}).body;
    EXPECT_LT(raw.find("\"sections\""), raw.find("\"outline\""));
    EXPECT_LT(raw.find("\"unplaced\""), raw.find("\"scoringTotal\""));

    // Merge through the store: reason gen, version + 1.
    {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto gp = gen::build_gen_plan({"第一章 售后服务保障", "第二章 其他"}, {});
        auto html = gen::finalize_section_html(gp.sections[1], "<p>其他</p>", {});
        auto r = gen::merge_section_into_doc(g->get(), project_, "technical", gp, gp.sections[1], html);
        ASSERT_TRUE(r.ok()) << r.error();
        // The document starts at version 1 and each merge adds one: the first gives 2 and the
        // second 3, the version whose snapshot is read at the end.
        EXPECT_EQ(r->version, 2);
        EXPECT_EQ(r->body, html);
        auto html0 = gen::finalize_section_html(gp.sections[0], "<p>售后</p>", {});
        // The first chapter is merged after the second and still has to stand before it.
        auto r2 = gen::merge_section_into_doc(g->get(), project_, "technical", gp, gp.sections[0], html0);
        ASSERT_TRUE(r2.ok());
        EXPECT_EQ(r2->body, html0 + "\n" + html);
    }
    EXPECT_EQ(one("SELECT reason FROM bid_snapshot WHERE version=3 AND document_id=" + std::to_string(id)), "gen");
}

}  // namespace bid_test

namespace bid_test {

TEST_F(GenCmds, SectionSubheadingsFromPlanAndBody) {
    auto id = doc();
    auto plan = gen::build_gen_plan({"第一章 总体", "第二章 质量"}, {});
    // Finishing numbers the h3s 1.1 and 1.2 and leaves the h4 without a number. The equal headings
    // stay apart in the list by those numbers.
    std::string body = gen::finalize_section_html(plan.sections[0], "<h3>一、甲</h3><p>x</p><h3>一、甲</h3><h4>乙</h4>", {}) +
                       "\n" + gen::finalize_section_html(plan.sections[1], "<h3>丙</h3>", {});
    save(id, body);
    // The stored long plan names its chapter 总体 without 第一章, so the match has to look past the
    // numbering. Its headings are nested two deep.
    exec("INSERT INTO long_gen_plan (doc_id,total_pages,chars_per_page,outline_json,updated_at) VALUES (" +
         std::to_string(id) +
         ",10,800,'[{\"title\":\"总体\",\"children\":[{\"title\":\"概况\",\"children\":[{\"title\":\"范围\"}]}]}]','')");
    auto g = env_->db().conn();
    ASSERT_TRUE(g.ok());
    auto subs = telka_desktop_lib::commands::section_subheadings(g->get(), project_, "technical", plan.sections[0]);
    // The plan's headings come first, parents before children, then the h3 and h4 headings of the
    // section's block in the body.
    EXPECT_EQ(subs, (std::vector<std::string>{"概况", "范围", "1.1 甲", "1.2 甲", "乙"}));
    auto second = telka_desktop_lib::commands::section_subheadings(g->get(), project_, "technical", plan.sections[1]);
    // The second chapter has no entry in the long plan and gets nothing from the first chapter's
    // block.
    EXPECT_EQ(second, (std::vector<std::string>{"2.1 丙"}));
}

}  // namespace bid_test

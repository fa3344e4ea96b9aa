/*
 * Checks how text becomes chunks: bytes are decoded to UTF-8, lines are graded as headings, and
 * chunk_text packs lines into chunks that carry a section path and some overlap. Sizes are counted
 * in characters, not bytes, so most inputs are three-byte Chinese characters with lengths picked
 * to land on a limit. The last tests use real files in a scratch folder for reading and copying.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "kb_env.hpp"
#include "store/kb/text.hpp"
#include "util/utf8.hpp"

namespace kb = telka_desktop_lib::store::kb;
namespace u8 = telka_desktop_lib::util;

namespace {

// Repeats a whole UTF-8 character, which std::string(n, c) cannot do because it repeats one byte.
std::string repeat_char(const std::string& ch, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += ch;
    return s;
}

struct HeadingCase {
    const char* line;
    int level;  // 0: not a heading
};

}  // namespace

// Many rows come in near pairs: "## 目标" is a heading but "##目标" lacks the space, and "3.1 施工组织" is
// one but a bare "3.1" has no title. Deeper numbering stops at level 6, so four and five parts
// grade alike.
TEST(KbHeadings, LevelsFollowTheNumberingRules) {
    const HeadingCase cases[] = {
        {"第十二章 总则", 1}, {"第3节 验收", 2}, {"第一百二十一章 附则", 0}, {"第二部分 商务", 1},
        {"一、总体要求", 2}, {"十一、质量保证", 0}, {"三．实施", 2},
        {"（一）项目概况", 3}, {"(12) 工期", 3}, {"（一二三四）", 0},
        {"2024年工作计划", 3}, {"2.5%", 0}, {"3.1", 0}, {"1 概述", 3}, {"1. 概述", 3},
        {"3.1 施工组织", 4}, {"3.1.2 材料", 5}, {"1.2.3.4 细则", 6}, {"1.2.3.4.5 更细", 6},
        {"第三章小结。", 0}, {"## 目标", 2}, {"##目标", 0}, {"###### 六级", 6}, {"####### 七个", 0},
        {"普通正文", 0}, {"Overview", 0}, {"1 overview", 3},
    };
    for (const auto& c : cases) {
        auto l = kb::heading_level(c.line);
        EXPECT_EQ(l.value_or(0), c.level) << c.line;
    }
    // The length limit is 40 characters: 3 + 38 = 41 is refused, 3 + 37 = 40 still passes.
    std::string long_line = "第一章" + repeat_char("字", 38);
    ASSERT_EQ(u8::utf8_length(long_line), 41u);
    EXPECT_FALSE(kb::heading_level(long_line));
    EXPECT_EQ(kb::heading_level("第一章" + repeat_char("字", 37)).value_or(0), 1);
}

// Each window starts 600 - 80 = 520 characters after the last, so 1201 characters give 0-600,
// 520-1120 and 1040-1201, the last 161 long. The alternating characters expose a start that is off
// by one.
TEST(KbChunker, OverLongLineGivesWindowsAt0And520And1040) {
    std::string line;
    for (size_t i = 0; i < 1201; ++i) line += (i % 2 ? "甲" : "乙");
    auto out = kb::chunk_text(line, 600, 80);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(u8::utf8_length(out[0].content), 600u);
    EXPECT_EQ(u8::utf8_length(out[1].content), 600u);
    EXPECT_EQ(u8::utf8_length(out[2].content), 161u);
    // Window 2 starts at character 520 (even index: 乙), window 3 at 1040.
    EXPECT_EQ(out[1].content, u8::take_chars(line.substr(520 * 3), 600));
    // Every character here takes three bytes, hence the factor for substr.
    EXPECT_EQ(out[2].content, line.substr(1040 * 3));

    // Exactly twice the size is still kept whole; only the 1201st character brings the windows in.
    std::string exact = repeat_char("字", 1200);
    auto one = kb::chunk_text(exact, 600, 80);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].content, exact);
}

// Together the lines need 400 + 1 + 400 = 801 characters, so the chunk breaks between them. The
// second then holds 80 + 1 + 400 = 481. With no overlap it has no leading newline either.
TEST(KbChunker, SizeBreakCarriesTheOverlap) {
    std::string a = repeat_char("甲", 400), b = repeat_char("乙", 400);
    auto out = kb::chunk_text(a + "\n" + b, 600, 80);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].content, a);
    EXPECT_EQ(out[1].content, repeat_char("甲", 80) + "\n" + b);
    EXPECT_EQ(u8::utf8_length(out[1].content), 481u);

    auto none = kb::chunk_text(a + "\n" + b, 600, 0);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[1].content, b);
}

// CRLF, lone CR and LF all end a line, and blank lines vanish. The full-width space U+3000 counts
// as blank, so whitespace alone yields no chunk.
TEST(KbChunker, LineEndsAndBlankLines) {
    auto out = kb::chunk_text("第一段\r\n\r\n\n\r第二段\r第三段\n", 600, 80);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].content, "第一段\n第二段\n第三段");
    EXPECT_EQ(out[0].section_path, "");
    EXPECT_TRUE(kb::chunk_text(" \n\t\u3000\n", 600, 80).empty());
}

TEST(KbChunker, SectionPathsFollowHeadings) {
    std::string body1 = repeat_char("总", 300), body2 = repeat_char("目", 290);
    std::string text = "第一章 总则\n" + body1 + "\n1.1 目的\n" + body2 + "\n" + repeat_char("续", 100) +
                       "\n第二章 技术\n技术正文";
    // The first chunk reaches 6 + 1 + 300 + 1 + 6 = 314 characters with the 1.1 heading. Adding a
    // newline and 290 more would make 605, so body2 opens the second chunk.
    auto out = kb::chunk_text(text, 600, 80);
    ASSERT_EQ(out.size(), 3u);
    // 「1.1 目的」 and its body continue the chapter's chunk under the chapter's path.
    EXPECT_EQ(out[0].section_path, "第一章 总则");
    EXPECT_NE(out[0].content.find("1.1 目的"), std::string::npos);
    EXPECT_EQ(out[1].section_path, "第一章 总则 > 1.1 目的");
    // The last 80 characters of the first chunk come along: 73 of the body, the heading line.
    EXPECT_EQ(out[1].content.rfind(repeat_char("总", 73) + "\n1.1 目的\n" + body2, 0), 0u);
    // A level-1 heading after body text starts a fresh chunk without overlap.
    EXPECT_EQ(out[2].section_path, "第二章 技术");
    EXPECT_EQ(out[2].content, "第二章 技术\n技术正文");

    // No body text separates the two headings, so they share a chunk and the path names both,
    // without the # marks.
    auto md = kb::chunk_text("# 总览\n## 目标\n正文", 600, 80);
    ASSERT_EQ(md.size(), 1u);
    EXPECT_EQ(md[0].section_path, "总览 > 目标");
    EXPECT_EQ(kb::section_path({{1, "第三章 技术方案"}, {4, "3.1 施工组织"}}), "第三章 技术方案 > 3.1 施工组织");
}

TEST(KbChunker, NoChunkExceedsTheBound) {
    std::string text;
    // Lines run from 1 to 37 * 16 + 1 = 593 characters, so none is cut into windows.
    for (int i = 0; i < 200; ++i) text += repeat_char("文", 37 * (i % 17) + 1) + "\n";
    for (const auto& c : kb::chunk_text(text, 600, 80)) {
        EXPECT_FALSE(c.content.empty());
        // 1281 is an 80-character overlap, a newline and the longest line kept whole, 1200.
        EXPECT_LE(u8::utf8_length(c.content), 1281u);
    }
}

// A byte order mark settles the encoding: bad bytes after it are an error, with no fallback to
// GBK. The UTF-16 inputs pass an explicit length because a zero byte would end a plain literal
// early.
TEST(KbDecode, EncodingsByTheirFirstBytes) {
    EXPECT_EQ(*kb::decode_text_bytes("\xEF\xBB\xBF\xE4\xB8\xAD"), "中");
    EXPECT_EQ(kb::decode_text_bytes("\xEF\xBB\xBF\xFF").error(), "文本文件声明为 UTF-8 但内容不是合法 UTF-8");
    EXPECT_EQ(*kb::decode_text_bytes(std::string("\xFF\xFE\x2D\x4E\x41\x00", 6)), "中A");
    EXPECT_EQ(*kb::decode_text_bytes(std::string("\xFE\xFF\x4E\x2D", 4)), "中");
    EXPECT_EQ(*kb::decode_text_bytes(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)), "\xF0\x9F\x98\x80");
    const std::string utf16 = "文本文件声明为 UTF-16 但内容无法解码";
    // An odd byte count leaves half a code unit; the next case has a high surrogate followed by an
    // ordinary letter.
    EXPECT_EQ(kb::decode_text_bytes(std::string("\xFF\xFE\x2D\x4E\x41", 5)).error(), utf16);
    EXPECT_EQ(kb::decode_text_bytes(std::string("\xFF\xFE\x3D\xD8\x41\x00", 6)).error(), utf16);
    EXPECT_EQ(*kb::decode_text_bytes("\xD6\xD0\xCE\xC4"), "中文");  // GBK
    EXPECT_EQ(*kb::decode_text_bytes(""), "");
    EXPECT_EQ(*kb::decode_text_bytes("a"), "a");
    EXPECT_EQ(kb::decode_text_bytes("\xD6\xD0\xFF\xFF").error(),
              "无法识别文本文件的编码（不是 UTF-8 / UTF-16 / GBK），请用记事本另存为 UTF-8 后重试");
}

TEST(KbDecode, GbkFileMadeByIconv) {
    auto dir = kbtest::scratch();
    // The temporary stream closes at the end of this statement, so iconv sees the complete file.
    std::ofstream(dir / "u8.txt") << "第一章 总则\n招标文件的技术要求\n";
    int rc = std::system(("iconv -f UTF-8 -t GBK " + (dir / "u8.txt").string() + " > " + (dir / "gbk.txt").string()).c_str());
    ASSERT_EQ(rc, 0);
    auto r = kb::read_text_file(dir / "gbk.txt");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "第一章 总则\n招标文件的技术要求\n");
    EXPECT_EQ(kb::read_text_file(dir / "missing.txt").error().rfind("读取文本文件失败: ", 0), 0u);
}

TEST(KbFiles, TextFileTestAndCopiesNeverReplaceEachOther) {
    EXPECT_TRUE(kb::is_text_file("/x/README.TXT"));
    EXPECT_TRUE(kb::is_text_file("notes.Md"));
    // A leading dot makes this a bare file name without an extension.
    EXPECT_FALSE(kb::is_text_file(".md"));
    EXPECT_FALSE(kb::is_text_file("notes.markdown"));
    EXPECT_FALSE(kb::is_text_file("noext"));
    EXPECT_FALSE(kb::is_text_file(".."));

    auto dir = kbtest::scratch();
    auto folder = dir / "store";
    std::ofstream(dir / "a.txt") << "first";
    auto p1 = kb::copy_into_folder(dir / "a.txt", folder);
    ASSERT_TRUE(p1.ok()) << p1.error();
    // New content under the same source name shows whether the second copy overwrote the first.
    std::ofstream(dir / "a.txt", std::ios::trunc) << "second";
    auto p2 = kb::copy_into_folder(dir / "a.txt", folder);
    ASSERT_TRUE(p2.ok()) << p2.error();
    EXPECT_NE(*p1, *p2);
    EXPECT_EQ(std::filesystem::path(*p2).filename(), "a (2).txt");
    EXPECT_EQ(vorla_test::read_file(*p1), "first");
    EXPECT_EQ(vorla_test::read_file(*p2), "second");
}

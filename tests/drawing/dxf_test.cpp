// DXF text written by hand: TEXT and MTEXT entities, formatting codes, \U+
// escapes, code-3 chunks and the file encodings.
#include <gtest/gtest.h>

#include "store/reading/dwgtext.hpp"
#include "support/dwg_maker.hpp"
#include "support/temp_home.hpp"

namespace dt = telka_desktop_lib::store::dwgtext;

namespace dxf_text {

dt::Bytes bytes(const std::string& s) { return dt::Bytes(s.begin(), s.end()); }

// Takes a vector of pairs rather than a map because group code 3 may repeat and the order of
// chunks matters. Codes are written as given, with or without leading spaces.
std::string entity(const std::string& type, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string s = "  0\n" + type + "\n";
    for (const auto& [code, value] : pairs) s += code + "\n" + value + "\n";
    return s;
}

TEST(DxfText, TextAndMtext) {
    std::string dxf = "  0\nSECTION\n  2\nENTITIES\n" + entity("TEXT", {{"  1", "设计说明"}, {" 10", "0.0"}}) +
                      entity("MTEXT", {{"  1", "{\\fArial|b0|i0|c134;\\L一层平面图\\l}\\P比例 1:100"}}) +
                      entity("MTEXT", {{"3", "本工程抗震"}, {"3", "设防烈度"}, {"1", "为七度"}}) +
                      entity("TEXT", {{"1", "\\U+4E2D\\U+ZZZZ心线"}}) + entity("TEXT", {{"1", "设计说明"}}) +
                      entity("TEXT", {{"1", "ABC 123"}}) + entity("TEXT", {{"1000", "扩展数据不读"}}) +
                      "  0\nENDSEC\n  0\nEOF\n";
    // \P splits one MTEXT into two lines, code-3 chunks are joined ahead of code 1, and the
    // malformed \U+ZZZZ vanishes. The repeated title, the line without Chinese characters and the
    // value under code 1000 are left out.
    auto lines = dt::read_dxf_text(bytes(dxf));
    std::vector<std::string> want = {"设计说明", "一层平面图", "比例 1:100", "本工程抗震设防烈度为七度", "中心线"};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(dt::overview_lines({"设计说明", "本工程抗震设防烈度为七度", "图纸目录"}).size(), 2u);
}

TEST(DxfText, FormattingCodes) {
    auto one = [](const std::string& value) {
        auto l = dt::read_dxf_text(bytes("0\nMTEXT\n1\n" + value + "\n"));
        // The marker tells "no line found" apart from a line with other text.
        return l.empty() ? std::string("<none>") : l[0];
    };
    EXPECT_EQ(one("\\A1;\\C7;\\H2.5;\\Q15;\\W0.8;\\T1.2;\\pxqc;钢筋混凝土"), "钢筋混凝土");
    EXPECT_EQ(one("\\O上划\\o线\\K删\\k"), "上划线删");
    EXPECT_EQ(one("混凝土\\\\强度\\{C30\\}"), "混凝土\\强度{C30}");
    // Without the plus sign this is no escape, so just the backslash goes. Below, two hex digits
    // are enough: 0x4E is N.
    EXPECT_EQ(one("\\U4E2D基础"), "U4E2D基础");
    EXPECT_EQ(one("基础\\U+4E"), "基础N");
    EXPECT_EQ(one("\\S1^2;平方米"), "平方米");
    // A lone backslash at the end has no code after it and is dropped.
    EXPECT_EQ(one("屋面\\"), "屋面");
}

TEST(DxfText, Encodings) {
    std::string body = "0\nTEXT\n1\n建筑面积一千平方米\n0\nTEXT\n1\n结构形式\n";
    auto gbk = vorla_test::gbk_bytes(body);
    std::vector<std::string> want = {"建筑面积一千平方米", "结构形式"};
    EXPECT_EQ(dt::read_dxf_text(gbk), want);
    auto u16 = vorla_test::utf16le_bytes(body);
    // GBK is recognised without a mark; the UTF-16 text carries FF FE in front.
    u16.insert(u16.begin(), {0xFF, 0xFE});
    EXPECT_EQ(dt::read_dxf_text(u16), want);
    // Also leaves out the final line break, so the last value must end with the input.
    dt::Bytes crlf = bytes("0\r\nTEXT\r\n1\r\n建筑面积一千平方米\r\n0\r\nTEXT\r\n1\r\n结构形式");
    EXPECT_EQ(dt::read_dxf_text(crlf), want);
    // The literal is split because "\xBF0" would be read as one hex escape.
    dt::Bytes bom = bytes("\xEF\xBB\xBF" "0\nTEXT\n1\n结构形式\n");
    // The mark stays on the first group-code line, which then is not "0".
    EXPECT_EQ(dt::read_dxf_text(bom), std::vector<std::string>{"结构形式"});
    EXPECT_TRUE(dt::read_dxf_text(bytes("")).empty());
    // A group code with no value line yields nothing.
    EXPECT_TRUE(dt::read_dxf_text(bytes("1\n")).empty());
}

TEST(DxfText, FromAFileByExtension) {
    auto dir = vorla_test::make_temp_dir("vorla-dxf");
    // The mixed-case extension must still select the DXF reader.
    vorla_test::write_file(dir / "notes.Dxf", "0\nTEXT\n1\n设计说明\n");
    auto r = dt::read_drawing_text(dir / "notes.Dxf");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), std::vector<std::string>{"设计说明"});
    std::filesystem::remove_all(dir);
}

}  // namespace dxf_text

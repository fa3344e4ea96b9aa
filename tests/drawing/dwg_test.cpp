// DWG containers built by the test helper: both string modes, stored and
// compressed pages, the version gate, damaged headers and hostile sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "store/reading/dwgtext.hpp"
#include "support/dwg_maker.hpp"
#include "support/temp_home.hpp"

namespace dt = telka_desktop_lib::store::dwgtext;

namespace dwg_container {

namespace fs = std::filesystem;
using vorla_test::DwgBytes;

// The container tests encode these UTF-8 strings as GBK or UTF-16 and then expect them back
// unchanged, so one list is both input and expected result.
const std::vector<std::string> kPlanted = {"设计说明：本工程抗震设防烈度为七度", "建筑面积一万二千平方米",
                                           "屋面防水等级为一级做法详见图集"};

// Object data: zero-heavy filler with the planted strings at odd places.
DwgBytes objects_with(const std::vector<DwgBytes>& strings, size_t size) {
    // Nothing here checks bounds, so size must cover the last string and its zeros. With the three
    // planted strings (34 and 22 bytes for the first two) the starts are 100, 40134 and 80156,
    // which fits the 150000 bytes used below.
    DwgBytes out(size, 0);
    // The fixed seed gives the same filler on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // The mask keeps filler bytes below 0x10, so they add no printable ASCII next to the planted
    // text.
    for (size_t i = 0; i < size; i += 13) out[i] = static_cast<uint8_t>(rng() & 0x0F);
    size_t at = 100;
    for (const auto& s : strings) {
        // Zeros on both sides cut the string off from the filler. The second zero after it
        // completes a 16-bit terminator for UTF-16 data.
        out[at - 1] = 0;
        std::copy(s.begin(), s.end(), out.begin() + static_cast<ptrdiff_t>(at));
        out[at + s.size()] = 0;
        if (s.size() > 1) out[at + s.size() + 1] = 0;
        at += s.size() + 40000;  // spread over several pages
    }
    return out;
}

// Returns the path so that the call can be nested in a read. The string is built from a range, so
// zero bytes in the container don't cut it short.
fs::path write_drawing(const fs::path& dir, const std::string& name, const DwgBytes& b) {
    fs::path p = dir / name;
    std::string s(b.begin(), b.end());
    vorla_test::write_file(p, s);
    return p;
}

// Gives each test its own directory. Removal takes an error_code, so a failed delete doesn't throw
// out of TearDown.
class DwgContainer : public ::testing::Test {
protected:
    void SetUp() override { dir_ = vorla_test::make_temp_dir("vorla-dwg"); }
    void TearDown() override { std::error_code ec; fs::remove_all(dir_, ec); }
    fs::path dir_;
};

// Runs the same GBK data through compressed and stored pages. The second name ends in .DWG, which
// also shows that the case of the extension doesn't matter.
TEST_F(DwgContainer, Ac1018GbkStringsCompressedAndStored) {
    std::vector<DwgBytes> gbk;
    for (const auto& s : kPlanted) gbk.push_back(vorla_test::gbk_bytes(s));
    for (bool compressed : {true, false}) {
        vorla_test::DwgSpec spec;
        spec.version = "AC1018";
        spec.objects = objects_with(gbk, 150000);
        spec.compressed = compressed;
        auto r = dt::read_drawing_text(write_drawing(dir_, compressed ? "a.dwg" : "b.DWG", vorla_test::make_dwg(spec)));
        ASSERT_TRUE(r.ok()) << r.error();
        for (const auto& s : kPlanted) {
            // The search compares whole elements, so a planted string returned with stray
            // characters at either end counts as missing.
            EXPECT_NE(std::find(r.value().begin(), r.value().end(), s), r.value().end()) << s << " compressed=" << compressed;
        }
    }
}

TEST_F(DwgContainer, Ac1032Utf16Strings) {
    std::vector<DwgBytes> u16;
    for (const auto& s : kPlanted) u16.push_back(vorla_test::utf16le_bytes(s));
    for (const char* version : {"AC1032", "AC1024", "AC1027"}) {
        vorla_test::DwgSpec spec;
        spec.version = version;
        // The odd length leaves a last byte that doesn't fill a 16-bit unit; the reader has to
        // cope with it.
        spec.objects = objects_with(u16, 150001);
        auto r = dt::read_dwg_bytes(vorla_test::make_dwg(spec));
        ASSERT_TRUE(r.ok()) << r.error();
        for (const auto& s : kPlanted) {
            EXPECT_NE(std::find(r.value().begin(), r.value().end(), s), r.value().end()) << s << " " << version;
        }
    }
}

TEST_F(DwgContainer, StringsAtOddBitShiftsAreFound) {
    DwgBytes s = vorla_test::utf16le_bytes("本工程结构形式为框架结构");
    DwgBytes objects(2000, 0);
    // Shift the string right by 3 bits, as a bit-packed object would hold it.
    for (size_t i = 0; i < s.size(); ++i) {
        // A source byte is split over two target bytes, so OR is needed to keep the bits its
        // neighbour left there. The first character is 2C 67 in UTF-16LE: 0x2C puts 0x05 in byte
        // 500 and 0x80 in byte 501, then 0x67 adds 0x0C, making 0x8C.
        objects[500 + i] |= static_cast<uint8_t>(s[i] >> 3);
        objects[501 + i] |= static_cast<uint8_t>(s[i] << 5);
    }
    vorla_test::DwgSpec spec;
    spec.version = "AC1032";
    spec.objects = objects;
    auto r = dt::read_dwg_bytes(vorla_test::make_dwg(spec));
    ASSERT_TRUE(r.ok()) << r.error();
    // At byte boundaries the data no longer spells this text, so finding it shows that the harvest
    // also tries shifted bit positions.
    EXPECT_NE(std::find(r.value().begin(), r.value().end(), "本工程结构形式为框架结构"), r.value().end());
}

TEST_F(DwgContainer, VersionGateAndShortFiles) {
    struct Case { std::string bytes; std::string message; };
    // Six bytes are enough to pass the version check, so a bare AC1018 is reported as incomplete,
    // while five bytes are not a drawing at all. The 300 zeros make the other files long enough
    // for the version tag to decide the message.
    std::vector<Case> cases = {
        {"AC1018", "图纸文件不完整"},
        {"AC101", "不是 dwg 文件"},
        {"AC1015" + std::string(300, '\0'), "图纸版本太旧，请用 CAD 另存为 2004 或更新的版本"},
        {"AC1033" + std::string(300, '\0'), "图纸版本太旧，请用 CAD 另存为 2004 或更新的版本"},
        {"AC1021" + std::string(300, '\0'), "暂不支持 AutoCAD 2007 格式的图纸，请另存为 2010 或更新的版本"},
        {"AC2.10" + std::string(300, '\0'), "不是 dwg 文件"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        fs::path p = dir_ / ("v" + std::to_string(i) + ".dwg");
        vorla_test::write_file(p, cases[i].bytes);
        auto r = dt::read_drawing_text(p);
        ASSERT_FALSE(r.ok()) << i;
        EXPECT_EQ(r.error(), cases[i].message) << i;
    }
}

TEST_F(DwgContainer, EntryChecks) {
    // std::filesystem sees ".dwg" as a name without an extension, and "plan." as having the
    // extension ".", so neither is taken for a drawing despite the AC1018 content.
    vorla_test::write_file(dir_ / ".dwg", "AC1018");
    EXPECT_EQ(dt::read_drawing_text(dir_ / ".dwg").error(), "不是 dwg / dxf 图纸");
    vorla_test::write_file(dir_ / "plan.", "AC1018");
    EXPECT_EQ(dt::read_drawing_text(dir_ / "plan.").error(), "不是 dwg / dxf 图纸");
    vorla_test::write_file(dir_ / "a.pdf", "%PDF");
    EXPECT_EQ(dt::read_drawing_text(dir_ / "a.pdf").error(), "不是 dwg / dxf 图纸");
    // Compares the prefix only, because the rest of the message can vary.
    EXPECT_EQ(dt::read_drawing_text(dir_ / "none.dwg").error().rfind("读不到文件：", 0), 0u);
    {
        // Seeking to the limit and writing one byte makes a file one byte too long without writing
        // the data before it. The inner scope closes the stream before the file is read.
        std::ofstream big(dir_ / "big.txt", std::ios::binary);
        big.seekp(static_cast<std::streamoff>(dt::kMaxDrawingBytes));
        big.put('x');
    }
    // The .txt name would be refused as well, so this message shows that size is checked before
    // the extension.
    EXPECT_EQ(dt::read_drawing_text(dir_ / "big.txt").error(), "图纸文件太大，跳过");
    // Exactly at the limit the size is accepted: after the rename, the error comes from the
    // content, which has no version tag.
    fs::resize_file(dir_ / "big.txt", dt::kMaxDrawingBytes);
    fs::rename(dir_ / "big.txt", dir_ / "big.dwg");
    EXPECT_EQ(dt::read_drawing_text(dir_ / "big.dwg").error(), "不是 dwg 文件");
}

TEST_F(DwgContainer, DamagedContainers) {
    vorla_test::DwgSpec spec;
    spec.objects = objects_with({vorla_test::gbk_bytes(kPlanted[0])}, 5000);
    DwgBytes good = vorla_test::make_dwg(spec);

    DwgBytes header = good;
    // XOR with a nonzero value is sure to change the byte, whatever the helper wrote there.
    header[0x80] ^= 0x55;
    EXPECT_EQ(dt::read_dwg_bytes(header).error(), "图纸文件头校验失败（文件损坏或加了密码）");

    DwgBytes cut = good;
    // The start of the file is untouched, so the header check passes and the loss at the end is
    // what gets reported.
    cut.resize(cut.size() - 30);
    EXPECT_EQ(dt::read_dwg_bytes(cut).error(), "图纸文件不完整");

    // The container itself stays valid; only the lookup of the object section by name fails.
    // Compare the empty section below, which is no error.
    spec.section_name = "AcDb:Other";
    EXPECT_EQ(dt::read_dwg_bytes(vorla_test::make_dwg(spec)).error(), "图纸里没有对象数据段");

    // An object section with no pages is a success with nothing in it.
    vorla_test::DwgSpec empty;
    empty.objects = {};
    auto none = dt::read_dwg_bytes(vorla_test::make_dwg(empty));
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_TRUE(none.value().empty());
}

// Rewrites the object section's declared size in the section map of a stored container.
TEST_F(DwgContainer, HostileDeclaredSizesAreRefused) {
    vorla_test::DwgSpec spec;
    // Stored pages let the map be patched in place, and without the extra section the first
    // description is that of the object data.
    spec.compressed = false;
    spec.extra_section_first = false;
    spec.objects = objects_with({vorla_test::gbk_bytes(kPlanted[0])}, 3000);
    DwgBytes f = vorla_test::make_dwg(spec);
    // The section map is stored: find its page type and patch the first description.
    const uint8_t type[4] = {0x3B, 0x00, 0x63, 0x41};
    auto it = std::search(f.begin(), f.end(), type, type + 4);
    ASSERT_NE(it, f.end());
    // The description starts 40 bytes after the marker. The patches below use its little-endian
    // fields: section size at +0 (8 bytes), page count at +8 (4 bytes) and maximum page size at
    // +12 (4 bytes).
    size_t desc = static_cast<size_t>(it - f.begin()) + 20 + 20;
    for (int k = 0; k < 8; ++k) f[desc + k] = 0xFF;  // section size 2^64 - 1
    EXPECT_EQ(dt::read_dwg_bytes(f).error(), dt::kTooBigDeclared);
    DwgBytes g = f;
    // g is copied from the already patched f, so the huge section size must be cleared first, or
    // it would cause the error instead of the page size.
    for (int k = 0; k < 8; ++k) g[desc + k] = 0;
    g[desc + 2] = 0x10;  // 1 MiB: fine
    for (int k = 0; k < 4; ++k) g[desc + 12 + k] = 0xFF;  // maximum page size 4 GiB
    EXPECT_EQ(dt::read_dwg_bytes(g).error(), dt::kTooBigDeclared);
    // A page count far beyond the map ends at the map's end.
    DwgBytes h = f;
    for (int k = 0; k < 8; ++k) h[desc + k] = 0;
    // Byte 1 set to 0x10 declares 4096 bytes, a harmless size, which leaves the page count as the
    // one bad field.
    h[desc + 1] = 0x10;
    for (int k = 0; k < 4; ++k) h[desc + 8 + k] = 0xFF;
    EXPECT_EQ(dt::read_dwg_bytes(h).error(), "图纸文件不完整");
}

TEST(DwgHarvest, CandidateTests) {
    // A Latin prefix holding the same letter three times is cut off as noise, while digits inside
    // the text stay.
    EXPECT_EQ(dt::clean_candidate("AAAB建筑面积1200平方米"), "建筑面积1200平方米");
    EXPECT_EQ(dt::clean_candidate("ABCD建筑面积"), "ABCD建筑面积");  // no letter three times: judged whole
    EXPECT_EQ(dt::clean_candidate("抗震设防烈度为七度X"), "抗震设防烈度为七度");
    // Text made of one repeated character, or of a pair repeated three times as in the next case,
    // is rejected with an empty result.
    EXPECT_EQ(dt::clean_candidate("的的的的的的"), "");
    EXPECT_EQ(dt::clean_candidate("安全安全安全措施到位"), "");
    EXPECT_EQ(dt::clean_candidate("  ,;设计说明：本工程"), "设计说明：本工程");
    EXPECT_EQ(dt::clean_candidate("建筑|面积平方米合计数"), "");  // 11 characters
    EXPECT_EQ(dt::clean_candidate("建筑|面积平方米合计数量"), "建筑|面积平方米合计数量");
    // Level 1 and level 2 are the two GB 2312 groups of Chinese characters; 0 means the character
    // is in neither.
    EXPECT_EQ(dt::hanzi_level(U'的'), 1);
    EXPECT_EQ(dt::hanzi_level(U'亍'), 2);
    EXPECT_EQ(dt::hanzi_level(U'A'), 0);
}

TEST(DwgHarvest, EightBitRunsAndTrailingNoise) {
    std::string seven = "ABCDEFG";
    std::string run = seven;
    std::vector<std::string> c;
    // Seven bytes are below the minimum for a run and are dropped; eight are kept.
    dt::flush_byte_run(run, c);
    EXPECT_TRUE(c.empty());
    run = seven + "H";
    dt::flush_byte_run(run, c);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], "ABCDEFGH");

    // The character 丐 ends three of the four strings and occurs nowhere else, so it is stripped as
    // noise.
    std::vector<std::string> list = {"建筑面积一万平方米丐", "结构形式为框架结构丐", "屋面防水等级为一级丐", "设计使用年限五十年"};
    auto out = dt::drop_trailing_noise(list);
    std::vector<std::string> want = {"建筑面积一万平方米", "结构形式为框架结构", "屋面防水等级为一级", "设计使用年限五十年"};
    EXPECT_EQ(out, want);
    // One use inside a string marks 丐 as real text, and then the endings stay too.
    list[3] = "设计丐使用年限五十年";
    EXPECT_EQ(dt::drop_trailing_noise(list), list);
}

TEST(DwgHarvest, StopsAtThreeThousandStrings) {
    std::vector<std::string> words;
    const char32_t base[] = U"一二三四五六七八九十上下左右前后东南西北大小多少高低长短新旧";
    dt::Bytes section;
    for (int i = 0; i < 3100; ++i) {
        std::u32string s = U"工程说明";
        // The three added characters act as base-30 digits of i, so the 3100 strings are distinct
        // and dropping duplicates can't lower the count. For i = 931 the indexes are 1, 1 and 4.
        s.push_back(base[i % 30]);
        s.push_back(base[(i / 30) % 30]);
        s.push_back(base[(i / 900 + 3) % 30]);
        std::string utf8;
        for (char32_t ch : s) {
            // The encoder below writes the three-byte UTF-8 form, which is valid from 0x800
            // upward; 工 (U+5DE5) becomes E5 B7 A5.
            if (ch < 0x800) continue;
            utf8 += static_cast<char>(0xE0 | (ch >> 12));
            utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
        }
        auto b = vorla_test::utf16le_bytes(utf8);
        section.insert(section.end(), b.begin(), b.end());
        // Two zeros form one UTF-16 terminator and keep the next string at an even offset.
        section.push_back(0);
        section.push_back(0);
    }
    auto r = dt::harvest_strings(section, dt::StringMode::Utf16);
    EXPECT_EQ(r.size(), 3000u);
}

}  // namespace dwg_container

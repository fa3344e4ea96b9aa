/*
 * Checks the steps that turn font files into embeddable subsets: scanning directories into an
 * index of faces, choosing a face for the requested names or giving the reason for a refusal,
 * cutting a TrueType face down to some characters, and wording the notes for the user. Most fonts
 * are made on the spot by make_face, so that a single property can be varied. Others are installed
 * fonts, and those tests skip when the font or tool they need is missing. Subsets keep the glyph
 * ids of their source, which is why many checks compare the two directly by id.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>

#include "ofdw/font_maker.hpp"
#include "store/ofd/fontembed.hpp"
#include "support/temp_home.hpp"

namespace {

namespace fe = telka_desktop_lib::store::ofd::fontembed;
namespace fs = std::filesystem;
using ofdw_fonts::FaceRecipe;

// Gives one test a temporary directory to fill with fonts, removed again at the end.
struct FontDir {
    fs::path dir;
    FontDir() {
        dir = vorla_test::make_temp_dir("ofdw-fonts");
        fs::create_directories(dir);
    }
    ~FontDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Creates the directories in between, so rel may be nested. A second call with the same rel
    // overwrites the file. The stream closes before the return, so the caller can read the path at
    // once.
    fs::path put(const fs::path& rel, const std::string& bytes) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << bytes;
        return dir / rel;
    }
};

FaceRecipe face(std::string family, std::string style = "Regular", uint16_t fs_type = 0, uint16_t weight = 400) {
    FaceRecipe f;
    f.families = {std::move(family)};
    f.style = std::move(style);
    f.fs_type = fs_type;
    f.weight = weight;
    // With no selection flags set, a face can only count as bold or italic through its style name
    // or weight, which are what the tests vary.
    f.fs_selection = 0;
    return f;
}

// Turns both results of a lookup into text, so that one comparison covers them. The "face " prefix
// keeps a match apart from a refusal, and the family name after it is in lower case, as the index
// stores it.
std::string reason(const fe::FontLookup& r) {
    if (auto* s = std::get_if<std::string>(&r)) return *s;
    return "face " + std::get<fe::FontFace>(r).families.front();
}

std::string slurp_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(FontIndex, FacesStylesAndCollections) {
    FontDir d;
    // The style name is enough to make this face bold and italic: its weight is still the default
    // 400.
    d.put("a/semibold.ttf", ofdw_fonts::make_face(face("Alpha", "SemiBold Italic")));
    // Weight 600 is the lowest that counts as bold, and 599 on the next line falls just short of
    // it.
    d.put("a/heavy.ttf", ofdw_fonts::make_face(face("Beta", "Regular", 0, 600)));
    d.put("a/light.ttf", ofdw_fonts::make_face(face("Gamma", "Regular", 0, 599)));
    // A file called just ".ttf" is a hidden name without an extension to std::filesystem, so it is
    // not indexed.
    d.put(".ttf", ofdw_fonts::make_face(face("Hidden")));
    d.put("b/UPPER.TTF", ofdw_fonts::make_face(face("Upper")));
    d.put("l1/l2/l3/three.ttf", ofdw_fonts::make_face(face("Three")));
    // Four directories below the root is one too many: the scan reaches l3 but not l4.
    d.put("l1/l2/l3/l4/four.ttf", ofdw_fonts::make_face(face("Four")));
    // A collection whose second face has no name table: the third keeps index 2.
    std::string no_name = ofdw_fonts::make_face(face("Nameless"));
    // The first "name" in the file is the tag in the table directory. The replacement has the same
    // length, so no offset moves and only that table can no longer be found.
    no_name.replace(no_name.find("name"), 4, "nama");
    d.put("c/set.ttc", ofdw_fonts::make_collection({ofdw_fonts::make_face(face("One")), no_name,
                                                    ofdw_fonts::make_face(face("Three Of Set"))}));
    auto index = fe::build_font_index({d.dir});
    std::map<std::string, fe::FontFace> by;
    // Keyed by the first family name in lower case. That works because each font made here has a
    // name of its own.
    for (const auto& f : index) by[f.families.front()] = f;
    EXPECT_TRUE(by.count("alpha") && by["alpha"].bold && by["alpha"].italic);
    EXPECT_TRUE(by["beta"].bold);
    EXPECT_FALSE(by["gamma"].bold);
    EXPECT_FALSE(by.count("hidden"));
    EXPECT_TRUE(by.count("upper"));
    EXPECT_TRUE(by.count("three"));
    EXPECT_FALSE(by.count("four"));
    ASSERT_TRUE(by.count("three of set"));
    // The face without a name is dropped but still counted. Renumbering would give 1 here, and a
    // later subset would be cut from the wrong face.
    EXPECT_EQ(by["three of set"].face_index, 2u);
    EXPECT_TRUE(by["one"].has_glyf);
    // Sorted by path.
    for (size_t i = 1; i < index.size(); ++i) EXPECT_LE(index[i - 1].font_path, index[i].font_path);
}

TEST(FontIndex, CollectionClaimingAThousandFacesGivesSixtyFour) {
    FontDir d;
    // The second argument is the face count written in the collection header: it claims 1000
    // although one font is supplied. Reading stops at 64, so a false count cannot make the index
    // grow without bound.
    auto p = d.put("big.ttc", ofdw_fonts::make_collection({ofdw_fonts::make_face(face("Many"))}, 1000));
    EXPECT_EQ(fe::read_font_faces(p).size(), 64u);
}

TEST(FontIndex, MacintoshNonAsciiNamesYieldNoFace) {
    FontDir d;
    std::string f = ofdw_fonts::make_face(face("Mac"));
    // Turn every name record into platform 1 encoding 0 with bytes above 0x7F.
    size_t name_rec = f.find("name");
    uint32_t off = (uint32_t(uint8_t(f[name_rec + 8])) << 24) | (uint32_t(uint8_t(f[name_rec + 9])) << 16) |
                   (uint32_t(uint8_t(f[name_rec + 10])) << 8) | uint8_t(f[name_rec + 11]);
    // The name table starts with three 16-bit fields: format, number of records and start of the
    // string storage. The records follow at +6, 12 bytes each, and begin with platform and
    // encoding.
    uint32_t count = (uint8_t(f[off + 2]) << 8) | uint8_t(f[off + 3]);
    for (uint32_t i = 0; i < count; ++i) {
        size_t r = off + 6 + 12 * i;
        f[r] = 0;
        f[r + 1] = 1;
        f[r + 2] = 0;
        f[r + 3] = 0;
    }
    uint32_t storage = (uint8_t(f[off + 4]) << 8) | uint8_t(f[off + 5]);
    // Overwriting the first eight bytes of the storage is enough to spoil the names kept there.
    // The test against f.size() keeps the loop inside the file.
    for (size_t k = off + storage; k < f.size() && k < off + storage + 8; ++k) f[k] = static_cast<char>(0xC3);
    auto p = d.put("mac.ttf", f);
    // A face left without a usable family name could never be looked up, so it is not listed at
    // all.
    EXPECT_TRUE(fe::read_font_faces(p).empty());
}

TEST(FontLookup, ChoicesAndReasons) {
    FontDir d;
    d.put("1.ttf", ofdw_fonts::make_face(face("SimSun")));
    d.put("2.ttf", ofdw_fonts::make_face(face("SimSun", "Bold")));
    // fsType 2 forbids embedding. Below, 0x0100 forbids subsetting and 0x0200 allows bitmaps only,
    // and each must lead to its own reason.
    d.put("3.ttf", ofdw_fonts::make_face(face("MyFont", "Regular", 2)));
    d.put("4.ttf", ofdw_fonts::make_face(face("NoSub", "Regular", 0x0100)));
    d.put("5.ttf", ofdw_fonts::make_face(face("Bitmap", "Regular", 0x0200)));
    auto cff = face("Source Han Sans SC");
    // Without a glyf table the face has no TrueType outlines, the only kind that can be subset
    // here.
    cff.glyf = false;
    d.put("6.otf", ofdw_fonts::make_face(cff));
    d.put("7.ttf", ofdw_fonts::make_face(face("FangSong")));
    d.put("8.ttf", ofdw_fonts::make_face(face("WenQuanYi Zen Hei")));
    d.put("9.ttf", ofdw_fonts::make_face(face("Foo Bold", "Bold")));
    d.put("91.ttf", ofdw_fonts::make_face(face("Foo Bold", "Regular")));
    auto index = fe::build_font_index({d.dir});

    // No SimSun face is both bold and italic, so the nearest one is taken: bold matches one of the
    // two wishes, regular none.
    auto got = fe::find_font_in(index, {"SimSun"}, true, true);
    ASSERT_TRUE(std::holds_alternative<fe::FontFace>(got));
    EXPECT_TRUE(std::get<fe::FontFace>(got).bold);
    // Neither flag asks for bold, but the requested name ends in "Bold", and that is enough to
    // prefer 9.ttf over the regular face of the same family.
    EXPECT_EQ(std::get<fe::FontFace>(fe::find_font_in(index, {"Foo Bold"}, false, false)).font_path.filename(), "9.ttf");
    // A font found under its own name but barred by its licence ends the search. The second name
    // is not tried in its place, so the user learns the true reason.
    EXPECT_EQ(reason(fe::find_font_in(index, {"MyFont", "宋体"}, false, false)), "字体授权禁止嵌入");
    EXPECT_EQ(reason(fe::find_font_in(index, {"NoSub"}, false, false)), "字体授权不允许子集化嵌入");
    EXPECT_EQ(reason(fe::find_font_in(index, {"Bitmap"}, false, false)), "字体授权只允许嵌入点阵");
    EXPECT_EQ(reason(fe::find_font_in(index, {"Source Han Sans SC"}, false, false)),
              "不是 TrueType 轮廓字体，暂不支持嵌入");
    // Through the 黑体 group the CFF face is passed over and the next family tried.
    EXPECT_EQ(reason(fe::find_font_in(index, {"黑体"}, false, false)), "face wenquanyi zen hei");
    // The suffixed Chinese name has to reach the face that is installed under its English name.
    EXPECT_EQ(reason(fe::find_font_in(index, {"仿宋_GB2312"}, false, false)), "face fangsong");
    EXPECT_EQ(reason(fe::find_font_in(index, {}, false, false)), "本机没有这款字体");
    // Blank and empty names are treated as if they had not been given.
    EXPECT_EQ(reason(fe::find_font_in(index, {" ", ""}, false, false)), "本机没有这款字体");
    // Equal scores: the earlier entry wins.
    d.put("0.ttf", ofdw_fonts::make_face(face("Twin")));
    d.put("00.ttf", ofdw_fonts::make_face(face("Twin")));
    auto index2 = fe::build_font_index({d.dir});
    EXPECT_EQ(fe::nearest_style_face(index2, "twin", false, false)->font_path.filename(), "0.ttf");
}

// The installed faces of this machine, as fontconfig lists them.
TEST(FontLookup, SystemFontsMatchFontconfig) {
    auto index = fe::build_font_index({"/usr/share/fonts"});
    if (index.empty()) GTEST_SKIP() << "no installed fonts";
    // Prints one line for each face, such as "/usr/share/fonts/a.ttc|2". Where fc-list is missing
    // the output is empty, and the comparison below has nothing to check.
    FILE* p = ::popen("fc-list --format '%{file}|%{index}\\n' 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    std::set<std::pair<std::string, uint32_t>> ours, theirs;
    for (const auto& f : index) ours.insert({f.font_path.string(), f.face_index});
    std::istringstream ls(out);
    std::string line;
    while (std::getline(ls, line)) {
        auto bar = line.find('|');
        if (bar == std::string::npos) continue;
        std::string file = line.substr(0, bar);
        // Leave out fonts that build_font_index was not asked to scan, and below also file types
        // other than the four listed.
        if (file.rfind("/usr/share/fonts/", 0) != 0) continue;
        auto ext = file.substr(file.rfind('.') + 1);
        // The cast to unsigned char is required: tolower is undefined for the negative values a
        // plain char can hold.
        for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext != "ttf" && ext != "ttc" && ext != "otf" && ext != "otc") continue;
        theirs.insert({file, static_cast<uint32_t>(std::stoul(line.substr(bar + 1)))});
    }
    // Checked in one direction only: each face fontconfig knows must be in the index, while the
    // index may hold more.
    for (const auto& t : theirs) EXPECT_TRUE(ours.count(t)) << t.first << " " << t.second;
    if (fs::exists("/usr/share/fonts/truetype/arphic/uming.ttc")) {
        auto song = fe::find_font_in(index, {"宋体"}, false, false);
        ASSERT_TRUE(std::holds_alternative<fe::FontFace>(song)) << reason(song);
        // The file contains several faces, so finding the file is not enough: the lookup must pick
        // the one that carries this family name.
        EXPECT_TRUE(std::count(std::get<fe::FontFace>(song).families.begin(), std::get<fe::FontFace>(song).families.end(),
                               "ar pl uming cn"));
    }
    if (fs::exists("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc")) {
        auto hei = fe::find_font_in(index, {"黑体"}, false, false);
        ASSERT_TRUE(std::holds_alternative<fe::FontFace>(hei)) << reason(hei);
        const auto& fams = std::get<fe::FontFace>(hei).families;
        EXPECT_TRUE(std::count(fams.begin(), fams.end(), "wenquanyi zen hei mono"));
    }
}

TEST(FontLookup, InstalledCffFaceIsRefused) {
    auto index = fe::build_font_index({"/usr/share/fonts"});
    bool noto = std::any_of(index.begin(), index.end(), [](const fe::FontFace& f) {
        return std::count(f.families.begin(), f.families.end(), "noto sans cjk sc") > 0;
    });
    if (!noto) GTEST_SKIP() << "Noto Sans CJK is not installed";
    // Asked for by its own name, the face is refused with a reason, whereas a lookup through a
    // font group moves on to the next family.
    EXPECT_EQ(reason(fe::find_font_in(index, {"Noto Sans CJK SC"}, false, false)), "不是 TrueType 轮廓字体，暂不支持嵌入");
}

// Embedding bits set by fontTools on a copy of an installed TrueType font.
TEST(FontLookup, FsTypeVariantsFromFontTools) {
    const char* src = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(src) || std::system("/usr/bin/python3 -c 'import fontTools' 2>/dev/null") != 0) GTEST_SKIP();
    FontDir d;
    struct Case {
        int fs_type;
        const char* reason;
    };
    // The values mix flags to show which wins: 0x0102 is 2 plus 0x0100, and the ban on embedding
    // outranks the one on subsetting. 0x0204 is 4 plus 0x0200, where bitmap-only decides. 8
    // permits embedding, so the face is found.
    const Case cases[] = {{2, "字体授权禁止嵌入"},
                          {0x0102, "字体授权禁止嵌入"},
                          {0x0100, "字体授权不允许子集化嵌入"},
                          {0x0204, "字体授权只允许嵌入点阵"},
                          {8, "face dejavu sans"}};
    for (const auto& c : cases) {
        // Each variant has its own directory (0x0102 goes to "v258"), because all of them share
        // one family name and the index built below must hold exactly one.
        fs::path out = d.dir / ("v" + std::to_string(c.fs_type)) / "f.ttf";
        fs::create_directories(out.parent_path());
        std::string cmd = std::string("/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                                      "f['OS/2'].fsType = int(sys.argv[2]); f.save(sys.argv[3])\" '") +
                          src + "' " + std::to_string(c.fs_type) + " '" + out.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        auto index = fe::build_font_index({out.parent_path()});
        EXPECT_EQ(reason(fe::find_font_in(index, {"DejaVu Sans"}, false, false)), c.reason) << c.fs_type;
    }
}

// ---- subsetting ----

uint16_t gid_of(const std::string& font, uint32_t index, char32_t c) {
    // Asks FreeType, independently of the code under test, which glyph a character maps to. The
    // result is 0 both when the font does not open and when the character is not mapped. FreeType
    // reads the caller's bytes in place, so the string has to stay alive until the face is
    // released.
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face f;
    uint16_t g = 0;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font.data()), static_cast<FT_Long>(font.size()), index,
                           &f) == 0) {
        FT_Select_Charmap(f, FT_ENCODING_UNICODE);
        g = static_cast<uint16_t>(FT_Get_Char_Index(f, c));
        FT_Done_Face(f);
    }
    FT_Done_FreeType(lib);
    return g;
}

// Reads four bytes as a big-endian number, the byte order of font files. The caller must make sure
// that at + 3 is inside the string.
uint32_t u32at(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
           uint8_t(s[at + 3]);
}

// Walks the table directory: a 12-byte header with the table count at byte 4, then 16-byte records
// of tag, checksum, offset and length.
void expect_checksums(const std::string& font) {
    uint32_t n = (uint8_t(font[4]) << 8) | uint8_t(font[5]);
    for (uint32_t i = 0; i < n; ++i) {
        size_t r = 12 + 16 * i;
        std::string tag = font.substr(r, 4);
        uint32_t off = u32at(font, r + 8), len = u32at(font, r + 12);
        std::string body = font.substr(off, len);
        // The head table stores the adjustment for the whole file at byte 8. Its own checksum is
        // defined with that field as zero, since the adjustment is worked out afterwards.
        if (tag == "head") body.replace(8, 4, std::string(4, '\0'));
        EXPECT_EQ(fe::table_checksum(body), u32at(font, r + 4)) << tag;
    }
    // With the adjustment in place, the sum over the whole file must come to this constant, which
    // the font format prescribes.
    EXPECT_EQ(fe::table_checksum(font), 0xB1B0AFBAu);
}

TEST(FontSubset, KeepsIdsAndChecksums) {
    FaceRecipe f;
    f.cmap = {{U'a', 10}, {U'b', 11}, {U'c', 12}, {U'z', 0}};
    // Glyph 11 is built from 13, and 13 in turn from 14, so keeping 'b' means following components
    // through more than one level.
    f.composites = {{11, {13}}, {13, {14, 40}}};
    f.num_glyphs = 40;  // a component id equal to numGlyphs is ignored
    f.short_loca = true;
    std::string src = ofdw_fonts::make_face(f);
    auto r = fe::subset_truetype(src, 0, {U'a', U'b', U'z', U'中'});
    ASSERT_TRUE(r.ok()) << r.error();
    // 'z' is in the source's map but points to glyph 0, so it counts as missing, just like a
    // character with no entry. The list is in code point order.
    EXPECT_EQ(r->missing_chars, (std::vector<char32_t>{U'z', U'中'}));
    EXPECT_EQ(r->glyph_count, 5u);  // .notdef, a, b, and the two levels of b's components
    EXPECT_EQ(gid_of(r->bytes, 0, U'a'), 10);
    EXPECT_EQ(gid_of(r->bytes, 0, U'b'), 11);
    // 'c' was not asked for, so it must be gone from the character map too.
    EXPECT_EQ(gid_of(r->bytes, 0, U'c'), 0);
    expect_checksums(r->bytes);
    // Long loca and indexToLocFormat 1 in the result.
    size_t head = r->bytes.find("head");
    uint32_t ho = u32at(r->bytes, head + 8);
    // indexToLocFormat is the 16-bit field at byte 50 of head, so its low byte is at 51. The
    // source used the short form, which means that the subset writes its own loca.
    EXPECT_EQ(uint8_t(r->bytes[ho + 51]), 1);
    auto empty = fe::subset_truetype(src, 0, {});
    ASSERT_TRUE(empty.ok());
    // Even for no characters at all the result is a valid font, holding just .notdef.
    EXPECT_EQ(empty->glyph_count, 1u);
    EXPECT_TRUE(empty->missing_chars.empty());
}

TEST(FontSubset, CollectionsAndRefusals) {
    FaceRecipe one, two;
    one.cmap = {{U'A', 1}};
    two.cmap = {{U'A', 3}};
    std::string ttc = ofdw_fonts::make_collection({ofdw_fonts::make_face(one), ofdw_fonts::make_face(two)});
    // 'A' is glyph 1 in the first face and 3 in the second, so the id shows which face was read.
    auto r = fe::subset_truetype(ttc, 1, {U'A'});
    ASSERT_TRUE(r.ok()) << r.error();
    // The result is a plain single font, not a collection, so later reads use index 0. The
    // explicit length of 4 is needed because the literal contains zero bytes.
    EXPECT_EQ(r->bytes.substr(0, 4), std::string("\0\1\0\0", 4));
    EXPECT_EQ(gid_of(r->bytes, 0, U'A'), 3);
    // Two faces have the indices 0 and 1, so 2 is the first invalid one. For a single font that is
    // 1.
    EXPECT_EQ(fe::subset_truetype(ttc, 2, {U'A'}).error(), "字体解析失败：face index is out of bounds");
    EXPECT_EQ(fe::subset_truetype(ofdw_fonts::make_face(one), 1, {}).error(), "字体解析失败：face index is out of bounds");
    // An installed face with CFF outlines, when there is one.
    FILE* p = ::popen("fc-list :fontformat=CFF file 2>/dev/null | head -1", "r");
    char line[4096] = {0};
    if (p) {
        // If fc-list prints nothing, fgets fails and the line is set to empty, so the CFF check
        // below is left out.
        if (!fgets(line, sizeof line, p)) line[0] = 0;
        ::pclose(p);
    }
    std::string cff_path(line);
    // fc-list puts a colon after the file name, so the path ends there.
    if (auto colon = cff_path.find(':'); colon != std::string::npos) cff_path.resize(colon);
    if (!cff_path.empty() && fs::exists(cff_path)) {
        EXPECT_EQ(fe::subset_truetype(slurp_file(cff_path), 0, {U'A'}).error(), "不是 TrueType 轮廓字体（缺 glyf / loca）")
            << cff_path;
    }
    // Sixteen unknown bytes are long enough for the signature to be judged. Two bytes, below, are
    // too short even for that and give a different error.
    EXPECT_EQ(fe::subset_truetype("abcdefghijklmnop", 0, {}).error(), "字体解析失败：unknown magic");
    EXPECT_EQ(fe::subset_truetype("ab", 0, {}).error(), "字体解析失败：malformed font");
}

TEST(FontSubset, CmapSegments) {
    // Returns how many groups the format 12 subtable uses. The cmap header takes 4 bytes and each
    // subtable record 8, with the offset in the record's second half.
    auto segs = [](std::map<char32_t, uint16_t> m) {
        std::string t = fe::build_cmap(m);
        // The format 12 subtable is last: its group count sits 4 bytes before the groups.
        size_t f12 = u32at(t, 4 + 8 * ((uint8_t(t[2]) << 8 | uint8_t(t[3])) - 1) + 4);
        return u32at(t, f12 + 12);
    };
    // A group needs characters and glyph ids that both rise by one. The first map is a single run.
    // In the second the id jumps from 11 to 13, in the third the character from 'b' to 'd', and
    // each jump starts a new group.
    EXPECT_EQ(segs({{U'a', 10}, {U'b', 11}, {U'c', 12}}), 1u);
    EXPECT_EQ(segs({{U'a', 10}, {U'b', 11}, {U'c', 13}}), 2u);
    EXPECT_EQ(segs({{U'a', 10}, {U'b', 11}, {U'd', 12}}), 2u);
    std::map<char32_t, uint16_t> many;
    // Every other code point is used, so no two characters can share a segment. Format 4 needs 8
    // bytes for each segment plus 16, and one closing segment: 8190 * 8 + 16 = 65536, one more
    // than its 16-bit length field can hold.
    for (char32_t c = 0; c < 8189; ++c) many[0x100 + c * 2] = static_cast<uint16_t>(1 + c);
    std::string t = fe::build_cmap(many);
    // Format 4 is therefore left out, and one subtable remains.
    EXPECT_EQ((uint8_t(t[2]) << 8) | uint8_t(t[3]), 1);
}

// What must stay equal between a source face and its subset. Both fields keep their empty defaults
// when the font cannot be opened.
struct GlyphShape {
    long num_glyphs = 0;
    std::vector<std::pair<long, long>> points;
};

GlyphShape glyph_shape(const std::string& font, uint32_t index, char32_t c) {
    GlyphShape out;
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face f;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font.data()), static_cast<FT_Long>(font.size()), index,
                           &f) == 0) {
        out.num_glyphs = f->num_glyphs;
        FT_Select_Charmap(f, FT_ENCODING_UNICODE);
        // Without scaling, the points come in the font's own units. No size has to be set and no
        // rounding enters, so they can be compared exactly.
        if (FT_Load_Glyph(f, FT_Get_Char_Index(f, c), FT_LOAD_NO_SCALE) == 0)
            for (int i = 0; i < f->glyph->outline.n_points; ++i)
                out.points.emplace_back(f->glyph->outline.points[i].x, f->glyph->outline.points[i].y);
        FT_Done_Face(f);
    }
    FT_Done_FreeType(lib);
    return out;
}

// Captures standard output. A command that is not installed yields an empty string, which the
// callers use to find out which tools are present.
std::string run_tool(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// ots-sanitize accepts the subset; hb-shape gives the source's glyph ids.
void expect_tools_agree(const char* source, const std::string& subset) {
    FontDir d;
    auto p = d.put("subset.ttf", subset);
    if (!run_tool("command -v ots-sanitize").empty()) {
        // run_tool drops the exit status, so the shell prints it as text. Error output is merged
        // in so that a failure explains itself.
        std::string ots = run_tool("ots-sanitize '" + p.string() + "' /dev/null 2>&1; echo rc=$?");
        EXPECT_NE(ots.find("rc=0"), std::string::npos) << ots;
    }
    if (!run_tool("command -v hb-shape").empty()) {
        const std::string text = "一丁七万丈三上下不与中";  // all inside the subset
        // hb-shape reads the first face of a file by default, so source must be a collection whose
        // face 0 gave the subset. Equal output is possible because glyph ids do not change.
        std::string want = run_tool(std::string("hb-shape --no-glyph-names --no-positions --no-clusters '") + source +
                                    "' '" + text + "'");
        std::string got = run_tool("hb-shape --no-glyph-names --no-positions --no-clusters '" + p.string() + "' '" + text + "'");
        // Without this check, two failed runs with empty output would count as equal.
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(got, want);
    }
}

// Subsets of the installed CJK collections: ids and checks hold for every face.
TEST(FontSubset, InstalledCollections) {
    std::set<char32_t> hanzi;
    // 3500 code points in a row from U+4E00 end at U+5BAB, so the characters compared below and
    // the text for hb-shape all lie inside.
    for (char32_t c = 0x4E00; hanzi.size() < 3500; ++c) hanzi.insert(c);
    bool any = false;
    for (const char* path : {"/usr/share/fonts/truetype/arphic/uming.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"}) {
        if (!fs::exists(path)) continue;
        any = true;
        std::string src = slurp_file(path);
        auto faces = fe::read_font_faces(path);
        for (const auto& f : faces) {
            auto r = fe::subset_truetype(src, f.face_index, hanzi);
            ASSERT_TRUE(r.ok()) << path << " " << f.face_index << " " << r.error();
            // The subset is always read at index 0, the source at the index of the face it was cut
            // from.
            for (char32_t c : {U'\u4E00', U'\u4E2D', U'\u5000'}) EXPECT_EQ(gid_of(r->bytes, 0, c), gid_of(src, f.face_index, c));
            EXPECT_LT(r->bytes.size(), src.size());
            auto a = glyph_shape(src, f.face_index, U'\u4E2D'), b = glyph_shape(r->bytes, 0, U'\u4E2D');
            // The glyph count stays the same, since glyphs that are not needed lose their outlines
            // but not their ids.
            EXPECT_EQ(a.num_glyphs, b.num_glyphs);
            EXPECT_EQ(a.points, b.points);
            // Two empty outlines would also compare equal, so the shape must have points for the
            // check above to mean anything.
            EXPECT_FALSE(a.points.empty());
            if (f.face_index == 0) expect_tools_agree(path, r->bytes);
        }
        EXPECT_EQ(fe::subset_truetype(src, 99, {}).error(), "字体解析失败：face index is out of bounds");
    }
    if (!any) GTEST_SKIP() << "no CJK collections installed";
}

TEST(FontNotes, GroupedByReason) {
    std::vector<fe::FontOutcome> o{{"A", "本机没有这款字体", false}, {"B", "字体授权禁止嵌入", false},
                                   {"C", "本机没有这款字体", false}, {"A", "本机没有这款字体", false},
                                   {"D", "3 个字形，1 KB", true}};
    auto notes = fe::unembedded_notes(o);
    // Two reasons give two notes, in the order they first appear. A is listed twice for the same
    // reason but named once, and D is embedded and so appears in neither.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "字体未嵌入（本机没有这款字体）：A、C。对方电脑没装这些字体时会用替代字体显示，字的位置不变");
    EXPECT_TRUE(fe::unembedded_notes({}).empty());
    // Substitutions: one note per stand-in file, each family once; plain embeddings and refusals make none.
    std::vector<fe::FontOutcome> sub{{"Noto Sans CJK SC", "9 个字形，2 KB", true, "wqy-zenhei.ttc"},
                                     {"Noto Serif CJK SC", "9 个字形，2 KB", true, "uming.ttc"},
                                     {"Noto Sans CJK SC", "3 个字形，1 KB", true, "wqy-zenhei.ttc"},
                                     {"Noto Sans Mono CJK SC", "3 个字形，1 KB", true, "wqy-zenhei.ttc"},
                                     {"Liberation Serif", "3 个字形，1 KB", true, ""},
                                     {"A", "本机没有这款字体", false, ""}};
    auto s = fe::substitution_notes(sub);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], "字体已替换：Noto Sans CJK SC、Noto Sans Mono CJK SC 在本机是 CFF 轮廓字体，无法嵌入，OFD 里改嵌 "
                    "wqy-zenhei.ttc 的字形，字样与 Word、PDF 不同（字的位置不变）");
    EXPECT_EQ(s[1].rfind("字体已替换：Noto Serif CJK SC 在本机", 0), 0u) << s[1];
    EXPECT_TRUE(fe::substitution_notes(o).empty());
}

}  // namespace

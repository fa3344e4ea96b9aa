/*
 * Runs the font embedding pass from its text edit up to whole packages on disk. song_index builds
 * a one-face font index in a temporary directory, and the package tests hand it to
 * embed_fonts_in_ofd, which finds the fonts a document uses, adds subset files and edits the
 * resource XML to point at them. The results are checked by loading the document again, by
 * unpacking it and by comparing raw bytes. The rule behind the failure tests is that a refused or
 * broken run leaves the package byte for byte as it was, with no ".embed.part" file beside it.
 * Tests built on the hello-world fixture skip when it is absent.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

#include "ofdw/font_maker.hpp"
#include "store/ofd/fontembed.hpp"
#include "store/ofd/write.hpp"
#include "store/ofd/zip_writer.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_page.hpp"
#include "store/reading/ofd_reader.hpp"
#include "support/temp_home.hpp"

namespace {

namespace fe = telka_desktop_lib::store::ofd::fontembed;
namespace od = telka_desktop_lib::store::ofd::doc;
namespace fs = std::filesystem;

// Owns a temporary directory for the length of one test. Declare it before anything that reads
// files below it, so that it is destroyed last.
struct PassDir {
    fs::path dir;
    PassDir() {
        dir = vorla_test::make_temp_dir("ofdw-pass");
        fs::create_directories(dir);
    }
    ~PassDir() {
        // The error_code overload reports a failed removal through ec instead of throwing, because
        // an exception leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Binary mode keeps the bytes exact for the before and after comparisons. A file that cannot be
// opened gives an empty string, not an error.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns standard output only. The exit status is dropped and a failed popen gives an empty
// string, so callers take empty output to mean that the tool is not there.
std::string shell(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// A font index holding one face named 宋体 that draws the basic Latin letters.
fe::SystemFontIndex song_index(const fs::path& dir) {
    ofdw_fonts::FaceRecipe f;
    f.families = {"宋体"};
    // Start from an empty map, so that the face covers just the characters set below.
    f.cmap.clear();
    // Glyph ids run from 1 for '!' to 94 for '~' ('A' is 0x41 - 0x20 = 33). Id 0 stays free
    // because it stands for the missing glyph.
    for (char32_t c = 0x21; c < 0x7F; ++c) f.cmap[c] = static_cast<uint16_t>(c - 0x20);
    f.cmap[U'你'] = 100;
    fs::create_directories(dir / "fonts");
    // The unnamed stream is closed at the end of this statement, so the font is fully on disk
    // before build_font_index reads the directory.
    std::ofstream(dir / "fonts" / "song.ttf", std::ios::binary) << ofdw_fonts::make_face(f);
    return fe::build_font_index({dir / "fonts"});
}

// Writes a package from (name, bytes) parts with our ZIP writer.
void write_package(const fs::path& p, const std::vector<std::pair<std::string, std::string>>& parts) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    telka_desktop_lib::store::ofd::ZipWriter z(fd);
    // ASSERT macros need a function returning void, and a failure here leaves this helper only:
    // the calling test carries on.
    for (const auto& [n, b] : parts) ASSERT_TRUE(z.add(n, b).ok());
    // A ZIP file's directory follows its entries, so finish comes after the last add and before
    // the descriptor is closed.
    ASSERT_TRUE(z.finish().ok());
    ::close(fd);
}

TEST(FontPassText, InsertFontFiles) {
    // ID 30 comes first to show that "3" must match the whole value, not a prefix. The matching
    // tag has its ID as the second attribute. It is self-closing, so it has to be opened up, and
    // the new child takes over its "ofd:" prefix.
    auto one = fe::insert_font_files("<ofd:Fonts><ofd:Font ID=\"30\" FontName=\"x\"/><ofd:Font FontName=\"宋体\" ID=\"3\"/></ofd:Fonts>",
                                     {{"3", "vorla_font_3_0.ttf"}});
    ASSERT_TRUE(one.ok()) << one.error();
    EXPECT_EQ(*one, "<ofd:Fonts><ofd:Font ID=\"30\" FontName=\"x\"/><ofd:Font FontName=\"宋体\" ID=\"3\">"
                    "<ofd:FontFile>vorla_font_3_0.ttf</ofd:FontFile></ofd:Font></ofd:Fonts>");
    // The Font inside the comment must be passed over, and the '>' inside the quoted Name must not
    // be taken for the end of the tag. Single quotes and a tag without a prefix are accepted too.
    auto two = fe::insert_font_files("<!-- <Font ID='3'/> --><Fonts><Font ID='3' Name=\"a > b\"></Font></Fonts>",
                                     {{"3", "f.ttf"}});
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(*two, "<!-- <Font ID='3'/> --><Fonts><Font ID='3' Name=\"a > b\"><FontFile>f.ttf</FontFile></Font></Fonts>");
    EXPECT_EQ(fe::insert_font_files("<Fonts><Font ID=\"30\"/></Fonts>", {{"3", "f.ttf"}}).error(),
              "资源文件里找不到 ID=3 的 Font 元素");
    // Text in a CDATA section is not markup, so this Font does not count as an element.
    EXPECT_EQ(fe::insert_font_files("<![CDATA[<Font ID=\"3\"/>]]>", {{"3", "f.ttf"}}).error(),
              "资源文件里找不到 ID=3 的 Font 元素");
}

TEST(FontPassText, BudgetAndSizes) {
    PassDir d;
    auto index = song_index(d.dir);
    ASSERT_EQ(index.size(), 1u);
    // The request ties one face to the place that refers to it: the resource part, the directory
    // for the font file and the font ID, followed by the display name and the characters needed.
    fe::MergedFontRequest m{index[0], {{"Doc_0/PublicRes.xml", "Doc_0/Res/", "3"}}, "宋体", {U'A'}};
    std::vector<fe::FontOutcome> out;
    // With a limit of 0 bytes neither request fits. No file comes back, but each request still
    // gets its own outcome saying why.
    auto files = fe::embed_fonts({m, m}, out, 0);
    EXPECT_TRUE(files.empty());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].detail, "嵌入字体总量超过上限");
    // Emptied so that out[0] below can only belong to the second call.
    out.clear();
    files = fe::embed_fonts({m}, out);
    ASSERT_EQ(files.size(), 1u);
    // The two glyphs are .notdef and 'A'. The size is cut down to whole kilobytes, so 2047 bytes
    // would read as 1 KB.
    EXPECT_EQ(out[0].detail, "2 个字形，" + std::to_string(files[0].bytes.size() / 1024) + " KB");
}

TEST(FontPass, HelloWorldGainsOneFontFile) {
    fs::path src = fs::path(VORLA_FIXTURES_DIR) / "ofd" / "reader-helloworld.ofd";
    if (!fs::exists(src)) GTEST_SKIP();
    PassDir d;
    auto index = song_index(d.dir);
    fs::path ofd = d.dir / "hello.ofd";
    fs::copy_file(src, ofd);
    // Taken before the pass runs, since the pass replaces this same file.
    auto before_text = shell("zipinfo -v '" + ofd.string() + "' 2>/dev/null");
    auto r = fe::embed_fonts_in_ofd(ofd, &index);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->size(), 1u);
    EXPECT_TRUE((*r)[0].embedded) << (*r)[0].detail;
    EXPECT_FALSE(fs::exists(d.dir / "hello.ofd.embed.part"));
    auto listing = shell("zipinfo -1 '" + ofd.string() + "' 2>/dev/null");
    // An empty listing means zipinfo gave nothing, and the check is left out. In the new name, 3
    // is the font's ID and 0 a counter that rises when the name is taken.
    if (!listing.empty()) EXPECT_NE(listing.find("Doc_0/Res/vorla_font_3_0.ttf"), std::string::npos) << listing;
    // Unchanged entries are byte-identical copies.
    auto after = shell("cd '" + d.dir.string() + "' && rm -rf a b && mkdir a b && cd a && unzip -q '" + src.string() +
                       "' && cd ../b && unzip -q ../hello.ofd && cd .. && diff -r a b; true");
    // diff reports a directory found on one side as a single line, so this shows that Doc_0/Res is
    // new. The next two checks use the same output: an edited part is named in it, an unchanged
    // page is not.
    EXPECT_NE(after.find("Only in b/Doc_0: Res"), std::string::npos) << after;
    EXPECT_NE(after.find("PublicRes.xml"), std::string::npos);
    EXPECT_EQ(after.find("Content.xml"), std::string::npos) << after;
    // Reads the copy that the shell command above unpacked into b, so it has to come after that
    // command.
    auto res = read_all(d.dir / "b" / "Doc_0" / "PublicRes.xml");
    EXPECT_NE(res.find("ID=\"3\"><ofd:FontFile>vorla_font_3_0.ttf</ofd:FontFile></ofd:Font>"), std::string::npos) << res;
    // Loading the result again shows that the edited XML still parses and that the font is still
    // found under its old ID.
    auto doc = od::load_document(ofd, 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    auto font = od::find_resource(*doc, "3");
    ASSERT_NE(font, nullptr);
    EXPECT_NE(telka_desktop_lib::store::ofd::pkg::child_element(*font->element, "FontFile"), nullptr);
    // zipinfo -v: every entry but the edited resource is described as before.
    auto blocks = [](const std::string& text) {
        // Splits the verbose listing into a map from entry name to its description, so that
        // entries can be compared one by one whatever their position.
        std::map<std::string, std::string> out;
        std::istringstream in(text);
        std::string line, name, body;
        bool in_entry = false, want_name = false, skip_next = false;
        auto flush = [&] {
            // The first heading triggers a flush before any name has been read. The test for an
            // empty name keeps that from storing a blank entry.
            if (!name.empty()) out[name] = body;
            name.clear();
            body.clear();
        };
        while (std::getline(in, line)) {
            if (line.rfind("Central directory entry #", 0) == 0) {
                flush();
                in_entry = true;
                want_name = true;
                continue;
            }
            if (!in_entry) continue;
            // The name is the first line after the heading that holds something other than spaces
            // and dashes, which steps over blank lines and rules.
            if (want_name && !line.empty() && line.find_first_not_of(" -") != std::string::npos) {
                name = line.substr(line.find_first_not_of(' '));
                want_name = false;
                continue;
            }
            if (skip_next) {
                skip_next = false;
                continue;
            }
            // Offsets are left out, together with the line after them: when one entry grows, those
            // stored behind it move although their content is the same.
            if (line.find("offset of local header") != std::string::npos) {
                skip_next = true;
                continue;
            }
            body += line + "\n";
        }
        // No heading follows the last entry, so it has to be stored here.
        flush();
        return out;
    };
    auto before = blocks(before_text);
    auto now = blocks(shell("zipinfo -v '" + ofd.string() + "' 2>/dev/null"));
    if (!before.empty()) {
        // Must come before the loop, because now[name] inserts an empty entry for a name that is
        // not there and would change the size. In the loop such an entry shows up as a mismatch.
        EXPECT_EQ(now.size(), before.size() + 1);
        for (const auto& [name, body] : before) {
            if (name == "Doc_0/PublicRes.xml") continue;
            EXPECT_EQ(now[name], body) << name;
        }
        EXPECT_TRUE(now.count("Doc_0/Res/vorla_font_3_0.ttf"));
    }
}

TEST(FontPass, LeavesTheFileUntouched) {
    PassDir d;
    auto index = song_index(d.dir);
    const std::string ofd_xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:DocBody>"
        "<ofd:DocInfo><ofd:DocID>x</ofd:DocID></ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>%SIG%"
        "</ofd:DocBody></ofd:OFD>";
    const std::string doc_xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:CommonData>"
        "<ofd:MaxUnitID>9</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>"
        "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes></ofd:CommonData><ofd:Pages><ofd:Page ID=\"1\" "
        "BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages></ofd:Document>";
    const std::string page =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Content>"
        "<ofd:Layer ID=\"2\"><ofd:TextObject ID=\"4\" Boundary=\"0 0 50 10\" Font=\"%FONT%\" Size=\"5\"><ofd:TextCode "
        "X=\"0\" Y=\"5\">AB</ofd:TextCode></ofd:TextObject></ofd:Layer></ofd:Content></ofd:Page>";
    auto res = [](std::string body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" "
               "BaseLoc=\"Res\"><ofd:Fonts><ofd:Font ID=\"3\" FontName=\"宋体\" FamilyName=\"" +
               body + "\"/></ofd:Fonts></ofd:Res>";
    };
    // Replaces the first match. The searched text must occur: otherwise find returns npos and
    // replace throws std::out_of_range.
    auto repl = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* name;
        std::string sig, font, res;
        const char* error;  // null: success without a change
    };
    std::string gbk_res = res("宋体");
    // Searching with the closing quote and "/> picks the FamilyName value, not the equal FontName
    // before it. The four new bytes are not valid UTF-8, though the XML header still declares that
    // encoding.
    gbk_res.replace(gbk_res.find("宋体\"/>"), std::string("宋体").size(), "\xcb\xce\xcc\xe5");
    // A signed document and a page that asks for font 7 while the resource defines 3 both succeed
    // with nothing to do. The other two fail. In the last one, ID = "3" with spaces is valid XML,
    // so the parser finds the font, but the text scan does not, and the run must stop before it
    // writes.
    Case cases[] = {
        {"signed", "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>", "3", res("宋体"), nullptr},
        {"gbk", "", "3", gbk_res, "资源文件 Doc_0/PublicRes.xml 不是 UTF-8，未补嵌字体"},
        {"unused id", "", "7", res("宋体"), nullptr},
        {"id the text scan cannot find", "", "3", repl(res("宋体"), "ID=\"3\"", "ID = \"3\""),
         "资源文件里找不到 ID=3 的 Font 元素"},
    };
    for (const auto& c : cases) {
        fs::path p = d.dir / (std::string(c.name) + ".ofd");
        write_package(p, {{"OFD.xml", repl(ofd_xml, "%SIG%", c.sig)},
                          {"Doc_0/Document.xml", doc_xml},
                          {"Doc_0/PublicRes.xml", c.res},
                          {"Doc_0/Pages/Page_0/Content.xml", repl(page, "%FONT%", c.font)}});
        std::string before = read_all(p);
        auto r = fe::embed_fonts_in_ofd(p, &index);
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.name;
            EXPECT_EQ(r.error(), c.error);
        } else {
            ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
            EXPECT_TRUE(r->empty()) << c.name;
        }
        EXPECT_EQ(read_all(p), before) << c.name;
        // The directory holds "fonts" and one package for each case so far, so case 0 expects 2
        // entries and case 3 expects 5. Taking c by reference is what makes &c - cases a valid
        // index.
        EXPECT_EQ(std::distance(fs::directory_iterator(d.dir), fs::directory_iterator{}),
                  static_cast<long>(&c - cases) + 2)
            << "a temporary file was left behind";
    }
}

TEST(FontPass, AWriteCutShortLeavesTheFile) {
    PassDir d;
    auto index = song_index(d.dir);
    fs::path src = fs::path(VORLA_FIXTURES_DIR) / "ofd" / "reader-helloworld.ofd";
    if (!fs::exists(src)) GTEST_SKIP();
    fs::path p = d.dir / "cut.ofd";
    fs::copy_file(src, p);
    std::string before = read_all(p);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the code under test can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = old;
    // Leaves room for the old package and 64 bytes, less than the added font needs, so writing
    // breaks off part way. Only the soft limit is lowered, as a process may raise that again up to
    // the hard one.
    cut.rlim_cur = before.size() + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
    auto r = fe::embed_fonts_in_ofd(p, &index);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are both put back before the first assertion on the result, because a
    // failing ASSERT returns at once and would leave them in force for later tests.
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(r.ok());
    // A starts-with test: the message has to name writing as the step that failed, while the rest
    // of it is left open.
    EXPECT_EQ(r.error().rfind("写", 0), 0u) << r.error();
    EXPECT_EQ(read_all(p), before);
    EXPECT_FALSE(fs::exists(d.dir / "cut.ofd.embed.part"));
}

TEST(FontPass, RewriteFindsEntriesByNormalisedName) {
    fs::path src = fs::path(VORLA_FIXTURES_DIR) / "ofd" / "reader-helloworld.ofd";
    if (!fs::exists(src)) GTEST_SKIP();
    PassDir d;
    // The fixture's parts, stored again under a back-slashed and a "./" name.
    auto doc = od::load_document(src, 2000);
    ASSERT_TRUE(doc.ok());
    std::vector<std::pair<std::string, std::string>> parts;
    for (const char* n : {"OFD.xml", "Doc_0/Document.xml", "Doc_0/PublicRes.xml", "Doc_0/Pages/Page_0/Content.xml"}) {
        auto b = telka_desktop_lib::store::ofd::pkg::read_part(doc->package, n);
        // Two things can go wrong: the read may fail, or it may succeed without finding the part.
        // Hence the double dereference below.
        ASSERT_TRUE(b.ok() && *b) << n;
        std::string stored = n;
        if (stored == "Doc_0/PublicRes.xml") stored = "Doc_0\\PublicRes.xml";
        if (stored == "Doc_0/Document.xml") stored = "./Doc_0/Document.xml";
        parts.emplace_back(stored, **b);
    }
    fs::path p = d.dir / "slashes.ofd";
    write_package(p, parts);
    // Index 2 is PublicRes.xml, by the order of the list above.
    std::string res = parts[2].second;
    auto edited = fe::insert_font_files(res, {{"3", "f.ttf"}});
    ASSERT_TRUE(edited.ok());
    // The edit asks for the plain name, while the package stores it with a backslash. If the two
    // were not matched, this would end in the error checked further down.
    ASSERT_TRUE(fe::rewrite_package(p, {{"Doc_0/PublicRes.xml", *edited}}, {{"Doc_0/Res/f.ttf", "x"}}).ok());
    auto back = od::load_document(p, 2000);
    ASSERT_TRUE(back.ok()) << back.error();
    auto font = od::find_resource(*back, "3");
    ASSERT_NE(font, nullptr);
    EXPECT_NE(telka_desktop_lib::store::ofd::pkg::child_element(*font->element, "FontFile"), nullptr);
    std::string before = read_all(p);
    // An edit for a part that is not in the package must be refused as a whole, before the file is
    // replaced.
    auto missing = fe::rewrite_package(p, {{"Doc_0/Nowhere.xml", "<a/>"}}, {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "要修改的资源文件在包里没找全");
    EXPECT_EQ(read_all(p), before);
    EXPECT_FALSE(fs::exists(d.dir / "slashes.ofd.embed.part"));
}

TEST(FontPass, TakenNamesBumpTheCounter) {
    PassDir d;
    auto index = song_index(d.dir);
    fs::path src = fs::path(VORLA_FIXTURES_DIR) / "ofd" / "reader-helloworld.ofd";
    if (!fs::exists(src)) GTEST_SKIP();
    // Add an entry that takes the first name (in another case).
    fs::path p = d.dir / "taken.ofd";
    fs::copy_file(src, p);
    // With no edits and one addition, rewrite_package simply adds an entry.
    ASSERT_TRUE(fe::rewrite_package(p, {}, {{"Doc_0/Res/VORLA_FONT_3_0.TTF", "x"}}).ok());
    auto r = fe::embed_fonts_in_ofd(p, &index);
    ASSERT_TRUE(r.ok()) << r.error();
    auto doc = od::load_document(p, 2000);
    ASSERT_TRUE(doc.ok());
    auto font = od::find_resource(*doc, "3");
    ASSERT_NE(font, nullptr);
    auto file = telka_desktop_lib::store::ofd::pkg::child_element(*font->element, "FontFile");
    ASSERT_NE(file, nullptr);
    // The stored name differs only in case but still counts as taken, so the counter goes from 0
    // to 1.
    EXPECT_EQ(file->text, "vorla_font_3_1.ttf");
}

}  // namespace

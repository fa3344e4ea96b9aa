// Hostile files through vorla-cli, each under an address-space limit, with the
// child's peak memory and time measured and the data folder's database checked
// afterwards. Pictures inside an OFD (JPEGs and PNGs made by ImageMagick, then
// edited byte by byte) go through the page display and the text reading; a
// backup carrying a trigger goes through the restore. The other hostile files
// of this kind have their own such tests beside their readers: the form-bomb
// PDF (tests/pdf/form_bomb_test.cpp), the crashing .xls purchase list
// (tests/parsejob/facts_extract_test.cpp), the deeply nested package JSON
// (tests/pkg/hostile_test.cpp) and the nested-table Word file
// (tests/word/word_commands_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "ofd/ofd_maker.hpp"
#include "store/database/sqlite.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/pdf_maker.hpp"
#include "support/png_bytes.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/shell.hpp"
#include "support/word_maker.hpp"

namespace hostile_files_t {

namespace fs = std::filesystem;
namespace tdl = telka_desktop_lib;
using nlohmann::json;

constexpr uint64_t kAddressSpace = 3ULL << 30;
constexpr uint64_t kPeakRss = 256ULL << 20;
constexpr double kSeconds = 30.0;  // the OFD reader's own deadline

using vorla_test::be32;
using vorla_test::png_chunk;
using vorla_test::png_chunk_at;
using vorla_test::read_be32;

// A picture made by ImageMagick: a solid red 32 × 16 image.
std::string red_picture(const fs::path& dir, const std::string& file) {
    fs::path p = dir / file;
    auto [rc, out] = vorla_test::run_capture("convert -size 32x16 xc:red -quality 90 " +
                                             vorla_test::shell_quote(p.string()) + " 2>&1");
    EXPECT_EQ(rc, 0) << out;
    return ofd_test::read_file(p);
}

// An A4 page with a line of text and the picture at 20, 60 mm, 80 × 40 mm.
fs::path ofd_with_picture(const fs::path& dir, const std::string& name, const std::string& media,
                          const std::string& bytes) {
    std::string res = R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res">)"
                      R"(<ofd:MultiMedias><ofd:MultiMedia ID="40" Type="Image"><ofd:MediaFile>)" +
                      media + "</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias></ofd:Res>";
    std::string objects = ofd_test::text_object("招标公告正文", 20, 30) +
                          R"(<ofd:ImageObject ID="6" ResourceID="40" Boundary="20 60 80 40" CTM="80 0 0 40 0 0"/>)";
    std::vector<ofd_test::Part> parts{
        {"OFD.xml", ofd_test::ofd_xml()},
        {"Doc_0/Document.xml", ofd_test::document_xml(1, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")},
        {"Doc_0/PublicRes.xml", res},
        {"Doc_0/Pages/Page_0/Content.xml", ofd_test::page_xml(objects)},
        {"Doc_0/Res/" + media, bytes},
    };
    fs::path out = dir / name;
    ofd_test::write_zip(out, parts);
    return out;
}

// The answer: the last line of standard output.
json answer_of(const std::string& out) {
    std::string t = out;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    auto nl = t.rfind('\n');
    return json::parse(nl == std::string::npos ? t : t.substr(nl + 1));
}

void expect_bounded(const vorla_test::RunResult& r, const std::string& what) {
    EXPECT_GE(r.code, 0) << what << " ended by a signal: " << r.err;
    EXPECT_LT(r.seconds, kSeconds) << what;
    EXPECT_LT(r.peak_rss, vorla_test::rss_bound(kPeakRss)) << what;
}

}  // namespace hostile_files_t

using namespace hostile_files_t;

TEST(HostileFiles, PicturesInsideAnOfdAreDrawnOrLeftOutWithinBounds) {
    if (vorla_test::run_capture("command -v convert").first != 0) GTEST_SKIP() << "ImageMagick is not installed";
    tdl::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(tdl::store::pdfium::ensure_bound(), tdl::store::pdfium::PdfiumStatus::Bound);
    vorla_test::CommandEnv env;
    const fs::path dir = env.root() / "made";
    fs::create_directories(dir);
    const std::string jpg = red_picture(dir, "red.jpg");
    const std::string png = red_picture(dir, "red.png");
    const size_t dht = jpg.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    const size_t idat = png_chunk_at(png, "IDAT");
    ASSERT_NE(idat, std::string::npos);

    struct Case {
        const char* name;
        const char* media;
        std::function<std::string()> bytes;
        bool drawn;       // the picture shows on the page image
        const char* log;  // the cause in the program's log; empty: none
    };
    const Case cases[] = {
        {"whole JPEG", "pic.jpg", [&] { return jpg; }, true, ""},
        // Two more one-bit codes than there are: the codes overflow the table
        // (stb's JPEG decoder indexed outside it; libjpeg refuses the file).
        {"JPEG whose Huffman codes overflow", "pic.jpg",
         [&] {
             std::string j = jpg;
             const size_t counts = dht + 5;  // behind the marker, the length and the class/id byte
             j[counts] = static_cast<char>(j[counts] + 2);
             for (size_t k = 15; k > 0; --k) {
                 if (static_cast<uint8_t>(j[counts + k]) >= 2) {
                     j[counts + k] = static_cast<char>(j[counts + k] - 2);
                     break;
                 }
             }
             return j;
         },
         false, "JPEG 解码失败: Bogus Huffman table definition"},
        {"JPEG whose table holds more symbols than it can", "pic.jpg",
         [&] {
             std::string j = jpg;
             j[dht + 5 + 15] = static_cast<char>(0xF0);
             return j;
         },
         false, "JPEG 解码失败: Bogus Huffman table definition"},
        {"whole PNG", "pic.png", [&] { return png; }, true, ""},
        // stb's PNG decoder handed memcpy a null pointer here; the file is valid.
        {"PNG whose first data chunk is empty", "pic.png",
         [&] { return std::string(png).insert(idat, png_chunk("IDAT", "")); }, true, ""},
        {"PNG whose header claims 60000 × 60000 pixels", "pic.png",
         [&] {
             std::string ihdr = png.substr(16, 13);
             ihdr.replace(0, 8, be32(60000) + be32(60000));
             return std::string(png).replace(8, 25, png_chunk("IHDR", ihdr));
         },
         false, "图片尺寸超出上限"},
        // Each text chunk unpacks to 48 MiB (zlib's zeros): kept, they would take gigabytes.
        {"PNG carrying forty compressed text chunks of 48 MiB each", "pic.png",
         [&] {
             const std::string zeros(48u << 20, '\0');
             uLongf n = compressBound(static_cast<uLong>(zeros.size()));
             std::string z(n, '\0');
             EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(zeros.data()),
                                 static_cast<uLong>(zeros.size()), 9),
                       Z_OK);
             z.resize(n);
             const std::string text = png_chunk("zTXt", std::string("Comment\0\0", 9) + z);
             std::string p = png;
             for (int k = 0; k < 40; ++k) p.insert(idat, text);
             return p;
         },
         true, ""},
        {"PNG cut inside its pixel data", "pic.png", [&] { return png.substr(0, idat + 8 + read_be32(png, idat) / 2); },
         false, "PNG 解码失败: 文件在像素数据结束前截断"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = ofd_with_picture(dir, "case" + std::to_string(n++) + ".ofd", c.media, c.bytes());
        const int64_t id = env.add_tender_file(file);

        auto page = env.cli_bounded(kAddressSpace, "tender_pdf_page_image",
                                    json{{"fileId", id}, {"page", 1}, {"width", 600}}.dump());
        expect_bounded(page, "tender_pdf_page_image");
        ASSERT_EQ(page.code, 0) << page.err;
        if (*c.log) EXPECT_NE(page.err.find(c.log), std::string::npos) << page.err;
        // The answer is the page as JPEG bytes; the picture's middle (60, 80 mm
        // on a 210 mm page 600 pixels wide) is red when it was drawn, else white.
        json bytes = answer_of(page.out);
        std::string shown;
        for (const auto& b : bytes) shown.push_back(static_cast<char>(b.get<int>()));
        auto img = tdl::store::ofd::render::decode_image(shown, 4'000'000);
        ASSERT_TRUE(img.ok()) << img.error();
        ASSERT_EQ(img->width, 600u);
        const uint32_t x = 60 * 600 / 210, y = 80 * 600 / 210;
        const uint8_t* px = img->rgba.data() + (static_cast<size_t>(y) * img->width + x) * 4;
        if (c.drawn) {
            EXPECT_GT(px[0], 200);
            EXPECT_LT(px[1], 60);
            EXPECT_LT(px[2], 60);
        } else {
            EXPECT_GT(px[0], 230);
            EXPECT_GT(px[1], 230);
            EXPECT_GT(px[2], 230);
        }

        auto text = env.cli_bounded(kAddressSpace, "tender_extract_text", json{{"fileId", id}}.dump());
        expect_bounded(text, "tender_extract_text");
        ASSERT_EQ(text.code, 0) << text.err;
        EXPECT_NE(text.out.find("招标公告正文"), std::string::npos) << text.out.substr(0, 400);
        EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
    }
}

// An OFD page of 800,000 text objects (97 MB of page description in a 6 MB
// package, made by Python's zipfile so that this process holds none of it):
// the conversion to PDF and the text reading each answer within the bounds,
// the page left blank (the log names why), where the conversion took 1.1 GB.
// A page of 50,000 objects is still read and converted.
TEST(HostileFiles, OfdPageOfTooManyObjectsIsRefusedWithinBounds) {
    vorla_test::CommandEnv env;
    const fs::path dir = env.root() / "made";
    fs::create_directories(dir);
    const char* script =
        "import sys, zipfile\n"
        "n = int(sys.argv[1])\n"
        "ns = 'xmlns:ofd=\"http://www.ofdspec.org/2016\"'\n"
        "ofd = '<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:OFD ' + ns + ' Version=\"1.0\"><ofd:DocBody>"
        "<ofd:DocInfo><ofd:DocID>x</ofd:DocID></ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"
        "</ofd:DocBody></ofd:OFD>'\n"
        "doc = '<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Document ' + ns + '><ofd:CommonData>"
        "<ofd:MaxUnitID>99</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>"
        "</ofd:CommonData><ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>"
        "</ofd:Document>'\n"
        "body = ''.join('<ofd:TextObject ID=\"%d\" Boundary=\"0 0 200 20\" Size=\"4\"><ofd:TextCode X=\"%d\" "
        "Y=\"%d\">招标</ofd:TextCode></ofd:TextObject>' % (i + 10, i * 7 % 190, i * 13 % 270 + 5) for i in range(n))\n"
        "page = '<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Page ' + ns + '><ofd:Content><ofd:Layer ID=\"2\">' "
        "+ body + '</ofd:Layer></ofd:Content></ofd:Page>'\n"
        "with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('OFD.xml', ofd)\n"
        "    z.writestr('Doc_0/Document.xml', doc)\n"
        "    z.writestr('Doc_0/Pages/Page_0/Content.xml', page)\n";
    struct Case {
        int objects;
        bool refused;
    };
    for (const Case c : {Case{800000, true}, Case{50000, false}}) {
        SCOPED_TRACE(c.objects);
        const fs::path ofd = dir / ("objects-" + std::to_string(c.objects) + ".ofd");
        auto made = vorla_test::run_program({"/usr/bin/python3", "-c", script, std::to_string(c.objects), ofd.string()});
        ASSERT_EQ(made.code, 0) << made.err;
        const int64_t id = env.add_tender_file(ofd);
        const fs::path pdf = dir / ("objects-" + std::to_string(c.objects) + ".pdf");
        auto conv = env.cli_bounded(kAddressSpace, "tender_ofd_to_pdf", json{{"id", id}, {"savePath", pdf.string()}}.dump());
        expect_bounded(conv, "tender_ofd_to_pdf");
        std::cerr << c.objects << " objects to PDF: " << conv.seconds << " s, peak " << (conv.peak_rss >> 20) << " MiB\n";
        ASSERT_EQ(conv.code, 0) << conv.err;
        const json answer = answer_of(conv.out);
        EXPECT_EQ(answer["pages"], 1);
        EXPECT_TRUE(fs::exists(pdf));
        if (c.refused) {
            EXPECT_EQ(answer["skipped"], json::array({"第 1 页：页面描述缺失或损坏，按空白页输出"}));
            EXPECT_NE(conv.err.find("Doc_0/Pages/Page_0/Content.xml: XML 元素过多（1600003 个元素、4000002 个属性"),
                      std::string::npos)
                << conv.err.substr(0, 600);
        } else {
            EXPECT_EQ(answer["skipped"], json::array());
        }

        auto text = env.cli_bounded(kAddressSpace, "tender_extract_text", json{{"fileId", id}}.dump());
        expect_bounded(text, "tender_extract_text");
        std::cerr << c.objects << " objects read: " << text.seconds << " s, peak " << (text.peak_rss >> 20) << " MiB\n";
        ASSERT_EQ(text.code, 0) << text.err;
        const json doc = answer_of(text.out)["doc"];
        if (c.refused) {
            EXPECT_EQ(doc["charCount"], 0);
            EXPECT_NE(text.err.find("XML 元素过多"), std::string::npos) << text.err.substr(0, 600);
        } else {
            EXPECT_GT(doc["charCount"].get<int64_t>(), 50000);
        }
        EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
    }
}

// Plain backups whose schema is not the program's own: a trigger deleting every
// other project (under a plain name and under one SQLite keeps for itself), a
// view so named, a trigger loading an extension on every settings write and a
// column that refuses every new project. Each restore is refused by the
// object's name through the command line, stages nothing, and the database
// stays whole.
TEST(HostileFiles, BackupsWithASchemaNotOursAreRefusedWithinBounds) {
    vorla_test::CommandEnv env;
    const fs::path plain = env.root() / "plain.db";
    ASSERT_TRUE(env.call("backup_export", json{{"savePath", plain.string()}, {"passphrase", ""}}).ok);
    struct Case {
        const char* name;
        const char* sql;
        const char* refused;
    };
    const Case cases[] = {
        {"trigger", "CREATE TRIGGER wipe_others AFTER INSERT ON tender_project BEGIN "
                    "DELETE FROM tender_project WHERE id <> NEW.id; END;",
         "触发器 wipe_others"},
        {"trigger named sqlite_",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master(type, name, tbl_name, rootpage, sql) VALUES "
         "('trigger', 'sqlite_evil', 'tender_project', 0, 'CREATE TRIGGER sqlite_evil AFTER INSERT ON tender_project "
         "BEGIN DELETE FROM tender_project WHERE id <> NEW.id; END');",
         "触发器 sqlite_evil"},
        {"view named sqlite_",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master(type, name, tbl_name, rootpage, sql) VALUES "
         "('view', 'sqlite_v', 'sqlite_v', 0, 'CREATE VIEW sqlite_v AS SELECT * FROM setting');",
         "视图 sqlite_v"},
        {"load_extension trigger",
         "CREATE TRIGGER setting_ext AFTER INSERT ON setting BEGIN SELECT load_extension('/nonexistent/x'); END;",
         "触发器 setting_ext"},
        {"CHECK-changed table",
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, 'name       TEXT NOT NULL,', "
         "'name       TEXT NOT NULL CHECK(name=''never''),') WHERE name = 'tender_project';",
         "表 tender_project 的列 name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path backup = env.root() / "planted.db";
        fs::remove(backup);
        fs::copy_file(plain, backup);
        {
            auto conn = tdl::store::Conn::open(backup.string());
            ASSERT_TRUE(conn.ok());
            ASSERT_TRUE(conn->exec(c.sql).ok());
        }
        auto r = env.cli_bounded(kAddressSpace, "backup_restore",
                                 json{{"srcPath", backup.string()}, {"passphrase", ""}}.dump());
        expect_bounded(r, "backup_restore");
        std::cerr << c.name << ": " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
        EXPECT_GT(r.code, 0) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.refused), std::string::npos) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find("已拒绝恢复"), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(fs::exists(env.db_path().string() + ".restore"));
        EXPECT_FALSE(fs::exists(env.db_path().string() + ".restore-tmp"));
        EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(env.one("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                          "('wipe_others', 'sqlite_evil', 'sqlite_v', 'setting_ext')"),
                  "0");
    }
}

// Tender .doc files that name outside places: a page saved as .doc whose style
// sheet and pictures sit on a server, and a Word 97 .doc (made by LibreOffice)
// with a picture linked from there. Read through the command line, neither
// reaches the server on 127.0.0.1, the text is read, and the converted copy
// the viewer shows (tender_source_docx) keeps no link a reader would fetch,
// each command within its time and memory.
TEST(HostileFiles, TenderDocNamingOutsidePlacesFetchesNothing) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    test_support::FakeModelServer srv;
    vorla_test::CommandEnv env;
    const fs::path dir = env.root() / "made";
    fs::create_directories(dir);
    const std::string origin = srv.origin();
    {
        std::ofstream(dir / "page.doc")
            << "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"" << origin << "/style.css\">"
            << "</head><body><h1>招标公告</h1><p>网页另存的招标正文</p><img src=\"" << origin << "/pic.png\">"
            << "<img src=\"file:///etc/hostname\"></body></html>";
        std::ofstream(dir / "linked.html") << "<html><head><meta charset=\"utf-8\"></head><body><h1>技术要求</h1>"
                                           << "<p>链接图片的旧版文档</p><img src=\"" << origin
                                           << "/linked.png\" width=\"40\" height=\"40\"></body></html>";
    }
    const fs::path word97 = vorla_test::soffice_convert(dir / "linked.html", "doc:MS Word 97", dir / "out");
    ASSERT_FALSE(word97.empty());
    ASSERT_GT(srv.connections(), 0) << "the linked picture was never fetched while the fixture was made";
    const int before = srv.connections();

    auto pid = env.call("tender_create_project", json{{"input", {{"name", "外链"}, {"code", ""}, {"category", ""},
                                                                  {"deadline", nullptr}, {"owner", ""}, {"stage", ""},
                                                                  {"status", ""}, {"budget", nullptr}, {"remark", ""}}}});
    ASSERT_TRUE(pid.ok) << pid.body;
    const int64_t project = json::parse(pid.body).get<int64_t>();
    struct Case {
        fs::path doc;
        const char* text;
    };
    for (const Case& c : {Case{dir / "page.doc", "网页另存的招标正文"}, Case{word97, "链接图片的旧版文档"}}) {
        SCOPED_TRACE(c.doc.filename().string());
        auto saved = env.cli_bounded(kAddressSpace, "tender_save_file",
                                     json{{"projectId", project}, {"fileKind", "tender"}, {"srcPath", c.doc.string()}}.dump());
        ASSERT_EQ(saved.code, 0) << saved.err;
        const int64_t id = json::parse(saved.out)["file"]["id"].get<int64_t>();
        auto text = env.cli_bounded(kAddressSpace, "tender_extract_text", json{{"fileId", id}}.dump());
        std::cerr << c.doc.filename() << ": " << text.seconds << " s, peak " << (text.peak_rss >> 20) << " MiB\n";
        EXPECT_EQ(text.code, 0) << text.err;
        EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out.substr(0, 400) << text.err;
        EXPECT_LT(text.seconds, vorla_test::time_bound(120.0));
        EXPECT_LT(text.peak_rss, vorla_test::rss_bound(1ULL << 30));
        EXPECT_EQ(srv.connections(), before) << "the conversion reached the server";

        // The copy the viewer shows, as the preview pane asks for it: no
        // picture or part linked from outside.
        auto view = env.cli_bounded(kAddressSpace, "tender_source_docx", json{{"fileId", id}}.dump());
        std::cerr << c.doc.filename() << " for the viewer: " << view.seconds << " s, peak " << (view.peak_rss >> 20)
                  << " MiB\n";
        ASSERT_EQ(view.code, 0) << view.err.substr(0, 600);
        EXPECT_LT(view.seconds, vorla_test::time_bound(120.0));
        EXPECT_LT(view.peak_rss, vorla_test::rss_bound(1ULL << 30));
        std::string docx;
        for (const auto& b : answer_of(view.out)) docx.push_back(static_cast<char>(b.get<int>()));
        const fs::path shown = dir / (c.doc.stem().string() + "-shown.docx");
        std::ofstream(shown, std::ios::binary) << docx;
        auto [rc, rels] = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(shown.string()) +
                                                  " 'word/_rels/*.rels'");
        EXPECT_EQ(rc, 0);
        EXPECT_NE(rels.find("<Relationships"), std::string::npos) << rels;
        EXPECT_EQ(rels.find("TargetMode=\"External\""), std::string::npos) << rels;
        EXPECT_EQ(srv.connections(), before) << "the viewer's conversion reached the server";
    }
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

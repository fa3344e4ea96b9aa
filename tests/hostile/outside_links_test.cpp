// The clean-up of a converted .docx's relationships to outside the package,
// on relationship lists of unusual shapes (packed with zip): every relationship
// is looked at on its own, wherever it stands, and the package still opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/reading/doc_convert.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace fs = std::filesystem;
namespace pdfconv = telka_desktop_lib::store::pdfconv;

namespace {

constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string rel(const std::string& id, const std::string& type, const std::string& target, bool external,
                bool self_closed = true) {
    std::string r = "<Relationship Id=\"" + id + "\" Type=\"" + kRel + type + "\" Target=\"" + target + "\"" +
                    (external ? " TargetMode=\"External\"" : "");
    return r + (self_closed ? "/>" : ">");
}

}  // namespace

TEST(OutsideLinks, EveryRelationshipIsLookedAtOnItsOwn) {
    struct Case {
        const char* name;
        std::string list;                 // between <Relationships> and </Relationships>
        std::vector<std::string> kept;    // targets left
        std::vector<std::string> gone;    // targets dropped
    };
    const Case cases[] = {
        {"a picture inside a relationship written with an end tag",
         rel("rId1", "styles", "styles.xml", false, false) + rel("rId2", "image", "file:///etc/seal.png", true) +
             "</Relationship>" + rel("rId3", "hyperlink", "https://example.com/notice", true),
         {"styles.xml", "https://example.com/notice"}, {"file:///etc/seal.png"}},
        {"a picture with an end tag before a kept sibling",
         rel("rId1", "image", "http://127.0.0.1:9/a.png", true, false) + "</Relationship>" +
             rel("rId2", "styles", "styles.xml", false),
         {"styles.xml"}, {"http://127.0.0.1:9/a.png"}},
        {"a frame after a start tag that never ends",
         rel("rId1", "settings", "settings.xml", false, false) + rel("rId2", "frame", "file:///home/x.htm", true),
         {"settings.xml"}, {"file:///home/x.htm"}},
    };
    auto dir = vorla_test::make_temp_dir("vorla-outside-links");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "pkg");
        fs::create_directories(dir / "pkg" / "word" / "_rels");
        std::ofstream(dir / "pkg" / "word" / "document.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
               "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>招标公告</w:t></w:r></w:p></w:body></w:document>";
        std::ofstream(dir / "pkg" / "word" / "_rels" / "document.xml.rels")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/"
               "package/2006/relationships\">"
            << c.list << "</Relationships>";
        const fs::path docx = dir / "converted.docx";
        fs::remove(docx);
        auto [zrc, zout] = vorla_test::run_capture("cd " + vorla_test::shell_quote((dir / "pkg").string()) +
                                                   " && zip -q -r " + vorla_test::shell_quote(docx.string()) + " word");
        ASSERT_EQ(zrc, 0) << zout;
        ASSERT_TRUE(pdfconv::drop_outside_links(docx).ok());
        EXPECT_TRUE(pdfconv::check_docx(docx).ok());
        auto [rc, rels] = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(docx.string()) +
                                                  " word/_rels/document.xml.rels");
        ASSERT_EQ(rc, 0);
        for (const auto& t : c.kept) EXPECT_NE(rels.find("Target=\"" + t + "\""), std::string::npos) << t << "\n" << rels;
        for (const auto& t : c.gone) EXPECT_EQ(rels.find(t), std::string::npos) << t << "\n" << rels;
    }
    fs::remove_all(dir);
}

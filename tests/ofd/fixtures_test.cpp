/*
 * Calls the OFD reading code directly, without the command layer, mostly on the fixture files.
 * doc::load_document opens a package, and the document it gives is then passed to page::load_page
 * for the content of a page, to attach for its attachments and to sign for its signatures. Results
 * carry either a value or an error and are tested with ok() before use. The expected names, sizes
 * and verdicts belong to these particular files, so exchanging a fixture means working them out
 * again.
 */
#include <gtest/gtest.h>

#include <map>

#include "ofd/ofd_maker.hpp"
#include "store/reading/ofd_attach.hpp"
#include "store/reading/ofd_page.hpp"
#include "store/reading/ofd_reader.hpp"
#include "store/reading/ofd_sign.hpp"

using namespace telka_desktop_lib::store::ofd;
using namespace ofd_test;

namespace {

fs::path fixture_dir() { return fs::path(VORLA_FIXTURES_DIR) / "ofd"; }

std::vector<fs::path> fixture_files() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fixture_dir())) {
        // Matches the extension exactly and does not descend into subfolders: a file ending in
        // ".OFD" would not be picked up.
        if (e.path().extension() == ".ofd") out.push_back(e.path());
    }
    // directory_iterator gives no fixed order; sorting makes runs go through the files alike.
    std::sort(out.begin(), out.end());
    return out;
}

std::string all_text(const fs::path& p) {
    auto d = doc::load_document(p, 2000);
    // The cause is returned as text, so a search in it fails and the assertion message shows why.
    // A page that does not load is merely left out.
    if (!d.ok()) return "ERR " + d.error();
    std::string out;
    for (const auto& pg : d->pages) {
        auto c = page::load_page(*d, pg);
        if (c.ok()) out += content_text(*c);
    }
    return out;
}

// Removes blanks and line ends so that a search does not depend on how the page text was broken
// up: "A B\nC" becomes "ABC". Working byte by byte does not harm Chinese text, as the bytes of a
// multi-byte UTF-8 character are all 0x80 or above.
std::string squeeze(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
    return s;
}

}  // namespace

TEST(OfdFixtures, EveryFileOpensWithPagesAreasAndResources) {
    auto files = fixture_files();
    // Without a lower bound an empty folder would pass, since the loop would have nothing to
    // check.
    ASSERT_GE(files.size(), 25u);
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        auto d = doc::load_document(f, 2000);
        ASSERT_TRUE(d.ok()) << d.error();
        EXPECT_GE(d->pages.size(), 1u);
        for (const auto& p : d->pages) EXPECT_TRUE(p.area.valid());
        size_t drawn = 0;
        for (const auto& p : d->pages) {
            auto c = page::load_page(*d, p);
            // Single pages may fail to load, but each file has to yield at least one text, path or
            // image over all its pages.
            if (c.ok()) drawn += c->texts.size() + c->paths.size() + c->images.size();
        }
        EXPECT_GT(drawn, 0u);
    }
}

TEST(OfdFixtures, VisibleTextReadsFromThePages) {
    EXPECT_NE(squeeze(all_text(fixture_dir() / "reader-helloworld.ofd")).find("你好呀，OFDReader&Writer！"), std::string::npos)
        << all_text(fixture_dir() / "reader-helloworld.ofd");
    auto kw = all_text(fixture_dir() / "reader-keyword.ofd");
    EXPECT_GT(kw.size(), 20u) << kw;
    // The variable has the name of the namespace. A name before :: is looked up only among
    // namespaces, types and templates, so doc::find_resource below still means the function.
    auto doc = doc::load_document(fixture_dir() / "converter-containsJPEG.ofd", 2000);
    ASSERT_TRUE(doc.ok());
    auto c = page::load_page(*doc, doc->pages[0]);
    ASSERT_TRUE(c.ok());
    ASSERT_FALSE(c->images.empty());
    // An image on a page carries only a resource id; the document has to resolve it, and a null
    // pointer means the id is not known there.
    auto* r = doc::find_resource(*doc, c->images[0].resource_id);
    ASSERT_NE(r, nullptr);
}

TEST(OfdFixtures, AttachmentListsAndSaves) {
    auto d = doc::load_document(fixture_dir() / "reader-AddAttachment.ofd", 2000);
    ASSERT_TRUE(d.ok()) << d.error();
    auto infos = attach::list_attachment_infos(*d);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].name, "Gao.jpg");
    EXPECT_EQ(infos[0].ext, "jpg");
    EXPECT_TRUE(infos[0].savable);
    EXPECT_FALSE(infos[0].isWord);
    // The upper-case .JPG has to be accepted for an attachment with the extension jpg. The process
    // id keeps runs side by side from writing to the same file.
    fs::path out = fs::temp_directory_path() / ("vorla-ofd-att-" + std::to_string(::getpid()) + ".JPG");
    auto n = attach::save_attachment(*d, 0, out.string());
    ASSERT_TRUE(n.ok()) << n.error();
    EXPECT_EQ(*n, 36494u);
    EXPECT_EQ(fs::file_size(out), 36494u);
    // replace_extension changes a temporary copy, so out still names the saved file when it is
    // removed below.
    EXPECT_FALSE(fs::exists(fs::path(out).replace_extension(".jpg.part")));
    fs::remove(out);
    auto bad = attach::save_attachment(*d, 0, (fs::temp_directory_path() / "x.docx").string());
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "另存的扩展名要与附件一致（.jpg）");
    // The list holds one attachment, so index 1 is the first one past its end.
    auto past = attach::save_attachment(*d, 1, out.string());
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error(), "附件不存在（文件可能已被替换），请刷新后重试");
}

TEST(OfdAttachments, NamesAndExtensions) {
    // Everything up to the last slash of either kind is dropped, leaving "c:d?.pdf", and then ':'
    // and '?' are taken out. In the next case nothing usable remains, so the default name stands
    // in.
    EXPECT_EQ(attach::display_name("a/b\\c:d?.pdf"), "cd.pdf");
    EXPECT_EQ(attach::display_name(" .. "), "附件");
    EXPECT_EQ(attach::name_extension("附件"), "");
    EXPECT_EQ(attach::name_extension("合同.DOCX"), "docx");
    // A dot at the very start does not begin an extension.
    EXPECT_EQ(attach::name_extension(".pdf"), "");
    pkg::XmlElement e;
    e.name = "Attachment";
    e.attributes = {{"Name", "投标须知"}, {"Format", "pdf"}};
    auto loc = std::make_shared<pkg::XmlElement>();
    loc->name = "FileLoc";
    loc->text = "Attachs/notice.pdf";
    // The child is a shared pointer, so the later changes to loc->text also change what e holds.
    e.children.push_back(loc);
    auto a = doc::attachment_from_element(e, "Doc_0/Attachs/Attachments.xml");
    EXPECT_EQ(a.name, "投标须知.pdf");
    // The location is resolved against the folder of the list file: Doc_0/Attachs/ plus
    // Attachs/notice.pdf, which is why the folder name appears twice.
    EXPECT_EQ(a.path, "Doc_0/Attachs/Attachs/notice.pdf");
    e.attributes = {};
    loc->text = "Attachs/a.DOCX";
    // With no Name the location text serves as the name, folder and upper-case extension included.
    EXPECT_EQ(doc::attachment_from_element(e, "A.xml").name, "Attachs/a.DOCX");
    e.attributes = {{"Name", "说明.txt"}};
    loc->text = "x.docx";
    // The name already ends in .txt, but the stored file is a .docx, so the file's extension is
    // added behind it.
    EXPECT_EQ(doc::attachment_from_element(e, "A.xml").name, "说明.txt.docx");
}

TEST(OfdFixtures, SignatureVerdictsMatchTheHandWorkedOnes) {
    // One verdict per signature, in the order of the report; an empty list stands for a file
    // without signatures.
    std::map<std::string, std::vector<std::string>> want = {
        {"reader-SESV4SignDoc.ofd", {"intact"}},
        {"sign-allprotected.ofd", {"intact"}},
        {"sign-v4signed.ofd", {"intact"}},
        {"converter-1.ofd", {"intact"}},
        {"converter-999.ofd", {"intact"}},
        {"converter-V4RideRight.ofd", {"intact"}},
        {"converter-draw_param_ref.ofd", {"intact"}},
        {"converter-h.ofd", {"intact", "intact"}},
        {"converter-zsbk.ofd", {"tampered", "tampered"}},
        {"reader-keyword.ofd", {"tampered"}},
        {"converter-testImageNotFound.ofd", {"unknown"}},
        {"converter-testPathClip.ofd", {"unknown", "unknown"}},
        {"sign-DigitalSign.ofd", {"unknown"}},
        {"converter-n.ofd", {"unknown"}},
        {"layout-fptpl.ofd", {"unknown"}},
        {"reader-AddAttachment.ofd", {}},
        {"reader-helloworld.ofd", {}},
    };
    for (const auto& [name, verdicts] : want) {
        SCOPED_TRACE(name);
        auto d = doc::load_document(fixture_dir() / name, 2000);
        ASSERT_TRUE(d.ok()) << d.error();
        auto rep = sign::check_signatures(*d);
        std::vector<std::string> got;
        for (const auto& c : rep.signatures) got.push_back(c.verdict);
        // For these two files only the first verdict is compared. For the others the whole list
        // has to match, and with it the number of signatures.
        if (name == "reader-keyword.ofd" || name == "converter-testImageNotFound.ofd") {
            ASSERT_GE(got.size(), 1u);
            EXPECT_EQ(got[0], verdicts[0]);
        } else {
            EXPECT_EQ(got, verdicts);
        }
        for (const auto& c : rep.signatures) {
            if (c.verdict == "intact") {
                // Compared with an optional holding true, so a check that was not carried out (no
                // value) fails just as false does.
                EXPECT_EQ(c.signature_ok, std::optional<bool>(true));
                EXPECT_EQ(c.data_hash_ok, std::optional<bool>(true));
                EXPECT_GE(c.checked_files, 1u);
            }
        }
    }
    // The documents from here on are used without testing ok(): all five names are in the table
    // above, and a failed load there would already have ended the test.
    auto h = doc::load_document(fixture_dir() / "converter-h.ofd", 2000);
    auto rh = sign::check_signatures(*h);
    ASSERT_EQ(rh.signatures.size(), 2u);
    EXPECT_EQ(rh.signatures[0].superseded_files.size(), 1u);
    EXPECT_TRUE(rh.signatures[0].modified_files.empty());

    auto z = doc::load_document(fixture_dir() / "converter-zsbk.ofd", 2000);
    for (const auto& c : sign::check_signatures(*z).signatures) {
        // The signature value itself verifies here; the verdict is tampered because protected
        // files have changed.
        EXPECT_EQ(c.signature_ok, std::optional<bool>(true));
        EXPECT_FALSE(c.modified_files.empty());
    }
    auto n = doc::load_document(fixture_dir() / "converter-n.ofd", 2000);
    auto rn = sign::check_signatures(*n);
    ASSERT_FALSE(rn.signatures.empty());
    // The message goes on after the prefix, so only its start is compared. value_or turns an
    // absent problem into an empty string, which fails the check instead of throwing.
    EXPECT_EQ(rn.signatures[0].problem.value_or("").rfind("不支持的杂凑算法：", 0), 0u) << rn.signatures[0].problem.value_or("");
    auto f = doc::load_document(fixture_dir() / "layout-fptpl.ofd", 2000);
    auto rf = sign::check_signatures(*f);
    ASSERT_EQ(rf.signatures.size(), 1u);
    EXPECT_EQ(rf.signatures[0].problem, std::optional<std::string>("签名清单文件缺失或损坏"));
    auto s = doc::load_document(fixture_dir() / "sign-DigitalSign.ofd", 2000);
    EXPECT_EQ(sign::check_signatures(*s).signatures[0].problem,
              std::optional<std::string>("签名值不是电子签章结构（可能是 PKCS#7 数字签名），只校验了受保护文件"));
}

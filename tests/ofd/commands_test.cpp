/*
 * Runs the program's OFD commands by name with JSON arguments, against fixture files and against
 * packages and stubs written on the spot. A file is first registered with env_.add_tender_file,
 * and the id it returns is what a command receives. There are two ways in: env_.cli gives an exit
 * code and the printed output, from which answer_of picks the JSON, while env_.call gives ok and a
 * body that is either the answer itself or the refusal message. Most refusals are compared as
 * exact text, so rewording a message means changing it here too.
 */
#include <gtest/gtest.h>

#include "ofd/ofd_maker.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

using namespace vorla_test;
using nlohmann::json;

namespace {

// The command's answer: the last line of the program's output (log lines come before it).
json answer_of(const std::string& out) {
    // Trailing newlines go first, otherwise rfind would stop at the final one and leave an empty
    // string, which json::parse rejects by throwing. For example "log\n[]\n" becomes "log\n[]",
    // the newline is found at 3, and "[]" from 4 on is parsed.
    std::string t = out;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    auto nl = t.rfind('\n');
    return json::parse(nl == std::string::npos ? t : t.substr(nl + 1));
}

fs::path ofd_fixture(const std::string& name) { return fs::path(VORLA_FIXTURES_DIR) / "ofd" / name; }

class OfdCommands : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so every test has its own CommandEnv and
    // registers its own files.
    CommandEnv env_;
};

}  // namespace

TEST_F(OfdCommands, AttachmentsListAndSaveThroughTheCli) {
    int64_t id = env_.add_tender_file(ofd_fixture("reader-AddAttachment.ofd"));
    auto list = env_.cli("tender_ofd_attachments", json{{"id", id}}.dump());
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(answer_of(list.out), json::parse(R"([{"index":0,"name":"Gao.jpg","ext":"jpg","isWord":false,"savable":true}])"));

    fs::path out = env_.root() / "附件" / "Gao.jpg";
    // The folder has to exist before the command runs; its Chinese name also takes a non-ASCII
    // path through the command line.
    fs::create_directories(out.parent_path());
    auto saved = env_.cli("tender_ofd_save_attachment", json{{"id", id}, {"index", 0}, {"savePath", out.string()}}.dump());
    ASSERT_EQ(saved.code, 0) << saved.err;
    // The answer to a save is the number of bytes written, a bare JSON number, checked against the
    // file on disk just below.
    EXPECT_EQ(answer_of(saved.out), 36494);
    EXPECT_EQ(fs::file_size(out), 36494u);

    auto docx = env_.call("tender_ofd_save_attachment", json{{"id", id}, {"index", 0}, {"savePath", (env_.root() / "附件" / "Gao.docx").string()}});
    ASSERT_FALSE(docx.ok);
    EXPECT_EQ(docx.body, "另存的扩展名要与附件一致（.jpg）");
    // An .exe target does not match .jpg either, yet another message is expected: the fragment
    // looked for here does not occur in the extension message above.
    auto exe = env_.call("tender_ofd_save_attachment", json{{"id", id}, {"index", 0}, {"savePath", (env_.root() / "x.exe").string()}});
    ASSERT_FALSE(exe.ok);
    EXPECT_NE(exe.body.find("另存 OFD 附件"), std::string::npos) << exe.body;

    // No file was registered under this id. rfind(prefix, 0) == 0 tests that the message starts
    // with the prefix and leaves the rest of it open.
    auto missing = env_.call("tender_ofd_attachments", json{{"id", 987654}});
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.body.rfind("文件不存在: ", 0), 0u);
}

TEST_F(OfdCommands, NonOfdFilesAnswerEmptyNullOrRefusal) {
    fs::path pdf = env_.root() / "t.pdf";
    // Only a PDF header and end mark with no objects between them, so the three answers below
    // cannot depend on readable PDF pages.
    ofd_test::write_file(pdf, "%PDF-1.4\n%%EOF\n");
    int64_t id = env_.add_tender_file(pdf);
    auto l = env_.call("tender_ofd_attachments", json{{"id", id}});
    ASSERT_TRUE(l.ok) << l.body;
    EXPECT_EQ(l.body, "[]");
    auto s = env_.call("tender_ofd_signatures", json{{"id", id}});
    ASSERT_TRUE(s.ok) << s.body;
    // null means the file is no OFD at all. An OFD without signatures answers with an object
    // holding two empty lists, as SignaturesReportInOrder checks.
    EXPECT_EQ(s.body, "null");
    auto v = env_.call("tender_ofd_save_attachment", json{{"id", id}, {"index", 0}, {"savePath", (env_.root() / "a.pdf").string()}});
    ASSERT_FALSE(v.ok);
    EXPECT_EQ(v.body, "只有 OFD 文件有附件");
}

TEST_F(OfdCommands, SignaturesReportInOrder) {
    int64_t id = env_.add_tender_file(ofd_fixture("converter-h.ofd"));
    auto r = env_.cli("tender_ofd_signatures", json{{"id", id}}.dump());
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = answer_of(r.out);
    ASSERT_EQ(j["signatures"].size(), 2u);
    // The last line is cut out again as raw text, because json sorts object keys by name and so
    // loses the order in which they were written. ordered_json keeps that order, which lets the
    // check below see that id, kind and provider come first.
    std::string last = r.out.substr(0, r.out.find_last_not_of('\n') + 1);
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    EXPECT_EQ(nlohmann::ordered_json::parse(last).dump().rfind(R"({"signatures":[{"id":"s001","kind":"Seal","provider":)", 0), 0u);
    EXPECT_EQ(j["signatures"][0]["verdict"], "intact");
    // A superseded file is reported separately and does not spoil the verdict: the first signature
    // stays intact with one such file listed.
    EXPECT_EQ(j["signatures"][0]["supersededFiles"], json::array({"Doc_0/Signs/Signatures.xml"}));
    EXPECT_EQ(j["signatures"][1]["verdict"], "intact");
    EXPECT_TRUE(j["unprotectedFiles"].is_array());

    int64_t plain = env_.add_tender_file(ofd_fixture("reader-helloworld.ofd"));
    auto p = env_.call("tender_ofd_signatures", json{{"id", plain}});
    ASSERT_TRUE(p.ok) << p.body;
    EXPECT_EQ(p.body, R"({"signatures":[],"unprotectedFiles":[]})");

    // The name ends in .ofd but the content is no ZIP, so the command has to fail with a cause
    // instead of answering null as it does for a PDF.
    fs::path broken = env_.root() / "broken.ofd";
    ofd_test::write_file(broken, "not a zip at all");
    int64_t bad = env_.add_tender_file(broken);
    auto b = env_.call("tender_ofd_signatures", json{{"id", bad}});
    ASSERT_FALSE(b.ok);
    EXPECT_EQ(b.body, "不是有效的 OFD 文件（OFD 应为 ZIP 包，可能已损坏）");
}

// A blank inside one text run is a word break in the read text, however narrow the writer drew it.
TEST_F(OfdCommands, BlanksInsideATextRunStayInTheText) {
    struct Row {
        std::string code;  // the TextCode element as a writer puts it
        std::string want;  // the page text
    };
    // An empty delta leaves the DeltaX attribute out altogether, so the rows cover text with and
    // without explicit advances.
    auto code = [](const std::string& text, const std::string& delta) {
        return "<ofd:TextObject ID=\"9\" Boundary=\"0 0 200 20\" Size=\"4\"><ofd:TextCode X=\"20\" Y=\"30\"" +
               (delta.empty() ? std::string() : " DeltaX=\"" + delta + "\"") + ">" + text + "</ofd:TextCode></ofd:TextObject>";
    };
    // DeltaX lists the advance from each character to the next. In the second row eight characters
    // have seven advances, and the fourth, 1 against a Size of 4, belongs to the blank. "g 8 4" is
    // the OFD shorthand for eight advances of 4.
    const std::vector<Row> rows{
        {code("第一章 招标公告", ""), "第一章 招标公告"},
        {code("第一章 招标公告", "4 4 4 1 4 4 4"), "第一章 招标公告"},    // a blank a quarter em wide
        {code("第二章  投标人须知", "g 8 4"), "第二章 投标人须知"},    // two blanks: one break
        {code(" 附件一 投标函 ", ""), "附件一 投标函"},                // blanks at the ends are no text
        {code("投标人须知前附表", ""), "投标人须知前附表"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        // Each row gets its own file and id, as tender_extract_text can answer a repeated request
        // from its cache.
        fs::path f = env_.root() / ("blank" + std::to_string(i) + ".ofd");
        auto parts = ofd_test::simple_ofd({"x"});
        // The page content is replaced through parts.back(), so this relies on simple_ofd putting
        // the page of a one-page package last.
        parts.back().data = ofd_test::page_xml(rows[i].code);
        ofd_test::write_zip(f, parts);
        int64_t id = env_.add_tender_file(f);
        auto r = env_.cli("tender_extract_text", json{{"fileId", id}}.dump());
        ASSERT_EQ(r.code, 0) << r.err;
        // Only the tail is trimmed below: a leading blank or a doubled one inside the text would
        // still show up as a difference.
        auto text = answer_of(r.out)["doc"]["pages"][0]["text"].get<std::string>();
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        EXPECT_EQ(text, rows[i].want) << rows[i].code;
    }
}

TEST_F(OfdCommands, ExtractTextReadsAndCachesOfdPages) {
    fs::path f = env_.root() / "招标.ofd";
    // Each string becomes the text of one page, hence the page count of 2 below.
    ofd_test::write_zip(f, ofd_test::simple_ofd({"第一章 招标公告", "第二章 投标人须知"}));
    int64_t id = env_.add_tender_file(f);
    auto first = env_.cli("tender_extract_text", json{{"fileId", id}}.dump());
    ASSERT_EQ(first.code, 0) << first.err;
    auto j = answer_of(first.out);
    EXPECT_EQ(j["doc"]["kind"], "ofd");
    EXPECT_EQ(j["doc"]["pageCount"], 2);
    ASSERT_EQ(j["doc"]["pages"].size(), 2u);
    EXPECT_NE(j["doc"]["pages"][0]["text"].get<std::string>().find("招标公告"), std::string::npos) << first.out;
    EXPECT_NE(j["doc"]["pages"][1]["text"].get<std::string>().find("投标人须知"), std::string::npos);
    EXPECT_FALSE(j["fromCache"].get<bool>());
    // Same id, file untouched: fromCache has to turn from false to true while the document stays
    // equal in every field.
    auto second = env_.cli("tender_extract_text", json{{"fileId", id}}.dump());
    ASSERT_EQ(second.code, 0) << second.err;
    auto k = answer_of(second.out);
    EXPECT_TRUE(k["fromCache"].get<bool>());
    EXPECT_EQ(k["doc"], j["doc"]);

    int64_t fixture = env_.add_tender_file(ofd_fixture("reader-helloworld.ofd"));
    auto h = env_.call("tender_extract_text", json{{"fileId", fixture}});
    ASSERT_TRUE(h.ok) << h.body;
    EXPECT_NE(h.body.find("你好呀，OFD"), std::string::npos) << h.body.substr(0, 300);

    // The package is well formed but its document lists zero pages. That counts as an error with
    // its own message, not as a document with empty text.
    fs::path empty = env_.root() / "empty.ofd";
    ofd_test::write_zip(empty, {{"OFD.xml", ofd_test::ofd_xml()}, {"Doc_0/Document.xml", ofd_test::document_xml(0)}});
    int64_t e = env_.add_tender_file(empty);
    auto er = env_.call("tender_extract_text", json{{"fileId", e}});
    ASSERT_FALSE(er.ok);
    EXPECT_EQ(er.body, "该 OFD 没有任何页面（文件可能不完整）");
}

// Compares the bodies as strings, not as parsed JSON, so field order, null and the spelling of
// numbers are fixed as well. A new or moved field has to be entered here.
TEST_F(OfdCommands, AttachmentAndSignatureAnswersWholeText) {
    int64_t id = env_.add_tender_file(ofd_fixture("reader-AddAttachment.ofd"));
    auto list = env_.call("tender_ofd_attachments", json{{"id", id}});
    ASSERT_TRUE(list.ok) << list.body;
    EXPECT_EQ(list.body, R"([{"index":0,"name":"Gao.jpg","ext":"jpg","isWord":false,"savable":true}])");
    int64_t signed_id = env_.add_tender_file(ofd_fixture("converter-h.ofd"));
    auto sig = env_.call("tender_ofd_signatures", json{{"id", signed_id}});
    ASSERT_TRUE(sig.ok) << sig.body;
    EXPECT_EQ(sig.body,
              R"({"signatures":[{"id":"s001","kind":"Seal","provider":"ofdrw-sign","signTime":"2020-07-16 16:04:27",)"
              R"("signer":"Test Certificate","sealName":"OFD R&W 测试用印章","page":1,"checkedFiles":9,"modifiedFiles":[],)"
              R"("missingFiles":[],"supersededFiles":["Doc_0/Signs/Signatures.xml"],"dataHashOk":true,"signatureOk":true,)"
              R"("problem":null,"verdict":"intact"},{"id":"s007","kind":"Seal","provider":"ofdrw-sign",)"
              R"("signTime":"2020-07-16 16:05:36","signer":"Test Certificate","sealName":"OFD R&W 测试用印章","page":1,)"
              R"("checkedFiles":11,"modifiedFiles":[],"missingFiles":[],"supersededFiles":[],"dataHashOk":true,)"
              R"("signatureOk":true,"problem":null,"verdict":"intact"}],"unprotectedFiles":[]})");
}

TEST_F(OfdCommands, SourceViewShowsOfdPagesThroughTheCli) {
    // The command line and this process both show the OFD through its PDF copy.
    telka_desktop_lib::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    // Binding comes after the resource directory is set, and it is an ASSERT because the env_.call
    // requests below need PDFium in this process.
    ASSERT_EQ(telka_desktop_lib::store::pdfium::ensure_bound(), telka_desktop_lib::store::pdfium::PdfiumStatus::Bound);
    int64_t id = env_.add_tender_file(ofd_fixture("sign-v4signed.ofd"));
    auto outline = env_.cli("tender_pdf_outline", json{{"fileId", id}}.dump());
    ASSERT_EQ(outline.code, 0) << outline.err;
    json pages = answer_of(outline.out);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(pages[0]["widthPt"].get<double>(), pages[0]["heightPt"].get<double>());  // a landscape invoice
    EXPECT_NE(pages[0]["text"].get<std::string>().find("重庆增值税电子普通发票"), std::string::npos);

    // Pages are numbered from 1 in the request, while the outline is an array from 0: page 1 here
    // is pages[0] above.
    auto boxes = env_.call("tender_pdf_page_boxes", json{{"fileId", id}, {"page", 1}});
    ASSERT_TRUE(boxes.ok) << boxes.body;
    json b = json::parse(boxes.body);
    // Four numbers for every character of the page's text.
    size_t chars = 0;
    std::string text = pages[0]["text"].get<std::string>();
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped. "重庆" is six bytes but two characters, so it accounts for 8 numbers in the boxes.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    EXPECT_EQ(b.size(), chars * 4);

    auto image = env_.call("tender_pdf_page_image", json{{"fileId", id}, {"page", 1}, {"width", 800}});
    ASSERT_TRUE(image.ok) << image.body;
    // The picture arrives as a JSON array with one number per byte; FF D8 is how a JPEG starts.
    json bytes = json::parse(image.body);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    // The outline has one page, so page 2 is the first number out of range.
    auto beyond = env_.call("tender_pdf_page_image", json{{"fileId", id}, {"page", 2}, {"width", 800}});
    ASSERT_FALSE(beyond.ok);
    EXPECT_EQ(beyond.body, "第 2 页不存在");
}

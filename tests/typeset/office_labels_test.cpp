// List labels as our reader computes them beside the labels LibreOffice shows
// for the same .docx (its ListLabelString per paragraph). Only documents
// without level overrides and with one num per abstract numbering: the reader
// leaves overrides unread and counts each num on its own, where LibreOffice
// applies the overrides and continues a list across nums.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "store/typeset/docx_in.hpp"
#include "support/word_maker.hpp"
#include "typeset/docx_fixture.hpp"

namespace {

namespace di = telka_desktop_lib::store::typeset::docx_in;
namespace fs = std::filesystem;

const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Builds one level definition. The text goes into an attribute unescaped, so it must not hold
// quotes, & or <. In it %1 stands for the number of level 0 and %2 for that of level 1, while ilvl
// itself counts from 0.
std::string olvl(int ilvl, const std::string& fmt, const std::string& text, long long start = 1,
                 const std::string& extra = "") {
    return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"" + std::to_string(start) +
           "\"/><w:numFmt w:val=\"" + fmt + "\"/><w:lvlText w:val=\"" + text + "\"/>" + extra + "</w:lvl>";
}

// A paragraph numbered directly through its own numPr, without a style; num has to match a w:num
// in the numbering part.
std::string opara(int num, int ilvl, const std::string& text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) + "\"/><w:numId w:val=\"" +
           std::to_string(num) + "\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Without numPr the paragraph gets no label, so it can mark where a case begins without advancing
// a list.
std::string plain(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// A complete package: content types and relationships as Word writes them, so
// that LibreOffice finds the numbering part.
std::string office_package(const std::string& body, const std::string& numbering) {
    // The numbering part needs its own Override, since the Default for xml files gives it just the
    // generic XML type.
    const std::string ct =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/numbering.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/></Types>";
    const std::string root =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    // Relationship targets resolve against the folder of the part that owns them: numbering.xml
    // here means word/numbering.xml, whereas the package-level target above has to spell out
    // word/.
    const std::string doc_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
        "Target=\"numbering.xml\"/></Relationships>";
    std::string numb = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering xmlns:w=\"") + kW + "\">" +
                       numbering + "</w:numbering>";
    return ts_fixture::zip_bytes({{"[Content_Types].xml", ct},
                                  {"_rels/.rels", root},
                                  {"word/_rels/document.xml.rels", doc_rels},
                                  {"word/document.xml", vorla_test::word_document(body)},
                                  {"word/numbering.xml", numb}});
}

// One list to compare. The number of entries in levels is also the number of paragraphs the case
// adds after its name.
struct LabelCase {
    const char* name;
    std::string abstract_levels;  // the w:lvl elements of the case's abstract numbering
    std::vector<int> levels;      // the level of each numbered paragraph
};

TEST(OfficeListLabels, MatchLibreOffice) {
    // The probe uses the same /usr/bin/python3 that later runs the script, so a different python
    // on the PATH cannot make the two disagree. Without soffice the probe is not run at all.
    if (!vorla_test::have_program("soffice") || std::system("/usr/bin/python3 -c 'import uno' 2>/dev/null") != 0)
        GTEST_SKIP() << "LibreOffice with Python-UNO missing";
    // Start values are chosen to cross a format's turning point within a few paragraphs: letters
    // from 25 go y, z, aa, and chineseCounting from 9 passes ten at its third paragraph. In the
    // two-level case the levels 0, 1, 1, 0, 1 read 1., 1.1, 1.2, 2., 2.1.
    const std::vector<LabelCase> cases = {
        {"decimal", olvl(0, "decimal", "%1."), {0, 0, 0}},
        {"lowerLetter past z", olvl(0, "lowerLetter", "%1)", 25), {0, 0, 0}},
        {"upperLetter", olvl(0, "upperLetter", "%1."), {0, 0}},
        {"upperRoman", olvl(0, "upperRoman", "%1."), {0, 0, 0, 0}},
        {"lowerRoman from 8", olvl(0, "lowerRoman", "(%1)", 8), {0, 0, 0}},
        {"chineseCounting", olvl(0, "chineseCounting", "%1、"), {0, 0, 0}},
        {"chineseCounting past ten", olvl(0, "chineseCounting", "（%1）", 9), {0, 0, 0, 0}},
        {"ideographTraditional", olvl(0, "ideographTraditional", "%1、"), {0, 0, 0}},
        {"decimalEnclosedCircle", olvl(0, "decimalEnclosedCircle", "%1"), {0, 0}},
        {"start 5", olvl(0, "decimal", "%1.", 5), {0, 0}},
        {"two levels, the deeper restarts", olvl(0, "decimal", "%1.") + olvl(1, "decimal", "%1.%2"), {0, 1, 1, 0, 1}},
        {"three levels mixed",
         olvl(0, "chineseCounting", "%1、") + olvl(1, "chineseCounting", "（%2）") + olvl(2, "decimal", "%3."),
         {0, 1, 2, 2, 1, 2, 0, 1}},
        {"level text with an upper level in another format",
         olvl(0, "upperRoman", "%1.") + olvl(1, "lowerLetter", "%1-%2"),
         {0, 1, 1, 0, 1}},
    };
    // Case i has abstract numbering i+1 and num i+1; a plain paragraph with
    // the case's name stands before its numbered paragraphs.
    std::string numbering, body;
    // Two loops rather than one, because the numbering schema wants the w:abstractNum elements
    // ahead of the w:num elements.
    for (size_t i = 0; i < cases.size(); ++i)
        numbering += "<w:abstractNum w:abstractNumId=\"" + std::to_string(i + 1) + "\">" + cases[i].abstract_levels +
                     "</w:abstractNum>";
    for (size_t i = 0; i < cases.size(); ++i)
        numbering += "<w:num w:numId=\"" + std::to_string(i + 1) + "\"><w:abstractNumId w:val=\"" +
                     std::to_string(i + 1) + "\"/></w:num>";
    std::vector<size_t> first_para;  // index of each case's first numbered paragraph
    // Counts all body paragraphs, the plain ones included, so it doubles as the index of the next
    // one. The first case has its name at 0 and its list at 1 to 3; the second has its name at 4
    // and its list from 5.
    size_t n = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        body += plain(cases[i].name);
        ++n;
        first_para.push_back(n);
        for (int lv : cases[i].levels) {
            body += opara(static_cast<int>(i + 1), lv, "第" + std::to_string(n) + "段");
            ++n;
        }
    }
    std::string bytes = office_package(body, numbering);

    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal. The unique folder keeps parallel runs apart.
    char tmpl[] = "/tmp/ts-labels-XXXXXX";
    fs::path dir = ::mkdtemp(tmpl);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the script starts; the jobs file below relies on the same.
    std::ofstream(dir / "cases.docx", std::ios::binary) << bytes;
    nlohmann::json jobs = nlohmann::json::array({{{"src", (dir / "cases.docx").string()}, {"labels", true}}});
    std::ofstream(dir / "jobs.json") << jobs.dump();
    std::string cmd = "/usr/bin/python3 " + std::string(VORLA_TESTS_DIR) + "/typeset_compare/office_dump.py " +
                      (dir / "jobs.json").string() + " " + (dir / "result.json").string();
    int rc = std::system(cmd.c_str());
    // The result is read and the folder removed before the first ASSERT, as a failing ASSERT
    // returns at once and would leave the folder behind.
    std::string result_text = ts_fixture::read_all(dir / "result.json");
    fs::remove_all(dir);
    ASSERT_EQ(rc, 0);
    auto result = nlohmann::json::parse(result_text);
    ASSERT_EQ(result.size(), 1u);
    ASSERT_TRUE(result[0]["ok"].get<bool>()) << result[0]["error"];
    std::vector<std::string> office = result[0]["labels"].get<std::vector<std::string>>();

    auto m = di::read_docx(bytes);
    ASSERT_TRUE(m.ok()) << m.error();
    std::vector<std::string> ours;
    // Unlabelled paragraphs give an empty string, so positions stay in step with the list from
    // LibreOffice, which also has an entry per paragraph.
    for (const auto& b : m->body)
        if (auto* p = std::get_if<di::DocParagraph>(&b.v)) ours.push_back(p->label ? p->label->text : "");
    // Both lists must have n entries before the slices below are taken; a shorter one would put
    // the iterators past the end.
    ASSERT_EQ(ours.size(), n);
    ASSERT_EQ(office.size(), n);
    for (size_t i = 0; i < cases.size(); ++i) {
        // The half-open range from..to covers the numbered paragraphs and leaves out the name
        // paragraph before them.
        size_t from = first_para[i], to = from + cases[i].levels.size();
        std::vector<std::string> want(office.begin() + from, office.begin() + to);
        std::vector<std::string> got(ours.begin() + from, ours.begin() + to);
        EXPECT_EQ(got, want) << cases[i].name;
        // Without this check a case would pass when neither side had numbered anything, since two
        // lists of empty strings are equal.
        for (const auto& w : want) EXPECT_FALSE(w.empty()) << cases[i].name;  // LibreOffice numbered them all
    }
}

}  // namespace

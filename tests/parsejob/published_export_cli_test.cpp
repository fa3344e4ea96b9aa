// The published tenders of the shared fixtures taken the whole road through
// vorla-cli on a fresh data folder: a company (legal representative 张三) whose
// project team names an authorised agent (李四), the tender parsed against a
// model that finds nothing, its facts applied, the outline suggested, the
// business and price documents written chapter by chapter, and the business
// bid exported as Word and as PDF. The exported files are read as a buyer
// reads them (word/document.xml's paragraphs; pdftotext's lines), and on each:
//   - no Markdown mark ("#", "##" …) of a heading level is left in the text;
//   - no run of underscores stands beside a value the bid filled in;
//   - the 授权委托书 never names the legal representative as his own agent;
//   - no value is written twice beside its label, nor the bidder's own where related parties are asked;
//   - a chapter written from one of the tender's forms never runs on into the
//     heading of another of them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/cli_fixture.hpp"
#include "support/exported_text.hpp"
#include "support/shell.hpp"
#include "support/tender_key.hpp"

namespace published_export_cli_test {

namespace fs = std::filesystem;
using nlohmann::json;
using vorla_test::key_compact;

const char* const kCompany = "测试科技有限公司";
const char* const kLegal = "张三";
const char* const kAgent = "李四";

// A heading as the key names forms: its number ("6.", "（二）", "附件1：", "第三章") and a trailing 格式 left out.
std::string form_heading(const std::string& line) {
    static const std::regex number(
        R"(^(第[一二三四五六七八九十0-9]{1,3}[章节部分篇]|附[件表][一二三四五六七八九十0-9]{0,3}[：:、.．]?|[（(]?[一二三四五六七八九十0-9]{1,3}[)）、.．]?))"),
        suffix(R"((（格式）|\(格式\)|格式)$)");
    return std::regex_replace(std::regex_replace(key_compact(line), number, ""), suffix, "");
}

// Lines of a chapter's body that are the heading of another of the key's forms: the chapter runs on into it.
// `chapters` are the outline's titles in order; a chapter's body is what stands between its heading and the next.
std::vector<std::string> run_ons(const std::vector<std::string>& lines, const std::vector<std::string>& chapters,
                                 const std::vector<vorla_test::KeyForm>& forms) {
    std::vector<std::string> out;
    std::vector<std::string> heads;
    for (const auto& c : chapters) heads.push_back(key_compact(c));
    heads.push_back(key_compact("偏离说明表"));
    int chapter = -1;
    for (const auto& l : lines) {
        const std::string c = key_compact(l);
        if (auto at = std::find(heads.begin(), heads.end(), c); at != heads.end()) {
            chapter = at + 1 == heads.end() ? -1 : static_cast<int>(at - heads.begin());
            continue;
        }
        if (chapter < 0) continue;
        const std::string h = form_heading(l);
        for (const auto& f : forms) {
            const std::string t = key_compact(f.title);
            if (t.size() < 9 || heads[static_cast<std::size_t>(chapter)].find(t) != std::string::npos) continue;
            if (h == t) out.push_back(chapters[static_cast<std::size_t>(chapter)] + " → " + l);
        }
    }
    return out;
}

class PublishedExportCli : public vorla_test::CliFixture {
protected:
    void SetUp() override {
        if (vorla_test::shared_tenders_dir().empty()) GTEST_SKIP() << "the published tenders are not in the shared fixtures";
        if (vorla_test::run_capture("command -v pdftotext unzip >/dev/null 2>&1").first != 0)
            GTEST_SKIP() << "pdftotext or unzip is not installed";
        CliFixture::SetUp();
    }
};

struct Exported {
    std::vector<std::pair<std::string, std::string>> forms;  // chapter title → HTML, of the chapters written from a form
    std::vector<std::string> values;     // the values the bid fills in
};

TEST_F(PublishedExportCli, ExportedWordAndPdfCarryNoMarkNoUnderscoresBesideValuesAndTheRightAgent) {
    json company{{"name", kCompany}, {"creditCode", "91330100MA2XXXXX1X"}, {"legalPerson", kLegal}, {"regCapital", ""},
                 {"address", "杭州市西湖区文三路100号"}, {"businessScope", ""}, {"licenseImage", ""}};
    auto co = ok("company_create", {{"input", company}});
    ok("company_set_default", {{"id", co}});
    auto agent = ok("staff_create", {{"companyId", co},
                                     {"input", {{"name", kAgent}, {"title", "销售经理"}, {"idCard", "330106199001011234"},
                                                {"socialSecurity", ""}, {"certInfo", ""}, {"contractInfo", ""}}}});
    const char* dump = std::getenv("VORLA_EXPORT_DUMP");
    int n = 0;
    for (const char* file : {"t01.pdf", "t02.pdf", "t04.docx", "t05.doc", "t06.doc", "t07.doc"}) {
        SCOPED_TRACE(file);
        const vorla_test::TenderKey* key = nullptr;
        for (const auto& k : vorla_test::tender_keys())
            if (k.file == file) key = &k;
        ASSERT_NE(key, nullptr);
        auto project = ok("tender_create_project", {{"input", vorla_test::project_input("真实招标 " + std::to_string(++n))}});
        ok("tender_set_company", {{"id", project}, {"companyId", co}});
        ok("bid_team_save", {{"projectId", project}, {"slots", json::array({{{"role", "授权代表"}, {"staffId", agent}}})}});
        auto saved = ok("tender_save_file", {{"projectId", project}, {"fileKind", "tender"},
                                             {"srcPath", (vorla_test::shared_tenders_dir() / file).string()}});
        auto file_id = saved["file"]["id"];
        ok("tender_parse_file", {{"fileId", file_id}, {"confirmScanned", true}, {"confirmCost", true},
                                 {"onProgress", "__CHANNEL__:1"}});
        ok("tender_apply_facts", {{"fileId", file_id}, {"fields", {"code", "name"}}});
        // The parse's items as stored, and the business ones in the deviation table the export carries.
        std::vector<std::string> stored;
        for (const auto& r : ok("tender_list_parse_results", {{"projectId", project}})) stored.push_back(r["content"]);
        ok("deviation_import_from_parse", {{"projectId", project}, {"dtype", "business"}});
        auto s = ok("bid_outline_suggest", {{"projectId", project}});
        ASSERT_FALSE(s["business"].empty()) << s.dump();

        Exported e;
        e.values = {kCompany, kLegal, kAgent, "杭州市西湖区文三路100号", "91330100MA2XXXXX1X"};
        for (const auto& p : ok("tender_list_projects", json::object()))
            if (p["id"] == project)
                for (const char* k : {"name", "code"})
                    if (p[k].is_string() && key_compact(p[k].get<std::string>()).size() >= 6) e.values.push_back(p[k]);
        for (const char* type : {"business", "price"}) {
            if (s[type].empty()) continue;
            auto doc = ok("bid_get_or_create", {{"projectId", project}, {"docType", type}});
            json outline = json::array();
            for (const auto& t : s[type]) outline.push_back({{"title", t}});
            ok("bid_save_outline", {{"id", doc["id"]}, {"outlineJson", outline.dump()}});
            for (std::size_t i = 0; i < s[type].size(); ++i) {
                auto out = ok("bid_gen_section", {{"projectId", project}, {"docType", type}, {"sectionIndex", i},
                                                  {"onProgress", "__CHANNEL__:1"}});
                if (out.is_object() && out["llmCalls"] == 0 && out["sectionHtml"].is_string())
                    e.forms.emplace_back(s[type][i], out["sectionHtml"]);
            }
        }
        // Each document exported as Word and as PDF, and read back.
        std::vector<std::pair<std::string, std::vector<std::string>>> texts = {{"stored", stored}};
        for (const char* type : {"business", "price"}) {
            if (s[type].empty()) continue;
            const fs::path docx = env_.root() / (std::string(file) + "-" + type + ".docx");
            const fs::path pdf = env_.root() / (std::string(file) + "-" + type + ".pdf");
            ok("bid_export_word", {{"projectId", project}, {"docType", type}, {"savePath", docx.string()}, {"draft", true}});
            ok("bid_export_pdf", {{"projectId", project}, {"docType", type}, {"savePath", pdf.string()}, {"draft", true}});
            ASSERT_TRUE(fs::exists(docx) && fs::exists(pdf)) << type;
            std::vector<std::string> chapters = s[type];
            // A heading is a paragraph outside the tables (Word), a line of its own beside the rows (PDF).
            std::vector<std::string> word, outside;
            for (const auto& p : vorla_test::docx_paragraphs(docx)) {
                word.push_back(p.text);
                if (!p.in_table) outside.push_back(p.text);
            }
            texts.emplace_back(std::string(type) + " Word", word);
            texts.emplace_back(std::string(type) + " PDF", vorla_test::pdf_lines(pdf));
            ASSERT_FALSE(word.empty() || texts.back().second.empty()) << type << ": the exported files read empty";
            for (const auto& r : run_ons(outside, chapters, key->forms)) ADD_FAILURE() << type << " Word runs on into " << r;
            for (const auto& r : run_ons(vorla_test::pdf_lines(pdf, true), chapters, key->forms))
                ADD_FAILURE() << type << " PDF runs on into " << r;
        }
        if (dump) {
            std::ofstream o(fs::path(dump) / (std::string(file) + ".txt"));
            o << s.dump(1) << "\n";
            for (const auto& [what, lines] : texts) {
                o << "\n== " << what << "\n";
                for (const auto& l : lines) o << l << "\n";
            }
            for (const auto& [t, h] : e.forms) o << "\n== form " << t << "\n" << h << "\n";
        }
        for (const auto& [what, lines] : texts) {
            auto f = vorla_test::inspect_export(lines, e.values, kLegal, what.ends_with("Word"));
            std::printf("%s %s: %zu lines, %zu marks, %zu underscores beside a value, %zu agent\n", file, what.c_str(),
                        lines.size(), f.marks.size(), f.underscores.size(), f.agent.size());
            for (const auto& m : f.marks) ADD_FAILURE() << what << " keeps a heading mark: " << m;
            for (const auto& u : f.underscores) ADD_FAILURE() << what << " has underscores beside a value: " << u;
            for (const auto& a : f.agent) ADD_FAILURE() << what << " names the legal representative as the agent: " << a;
            for (const auto& t : f.twice) ADD_FAILURE() << what << " writes a value twice: " << t;
            for (const auto& o : f.others) ADD_FAILURE() << what << " gives the bidder's value where related parties are asked: " << o;
        }
    }
}

}  // namespace published_export_cli_test

// Tenders in the shapes other buyers write: the sets of tests/support/tender_sets/ (a folder a
// set, each tender a text file with its key beside it, a README saying what the set exercises),
// made at test time by tests/support/outside_tenders.py with python-docx and LibreOffice; and the
// road a bid writer takes with each of them through vorla-cli on a fresh data folder, graded
// against that key.
//
//   auto corpus = vorla_test::make_outside_corpus(dir, "heldout2");  // empty without python-docx or soffice
//   OutsideRoad road(env, cli_path);                        // a company, its legal representative, an agent
//   for (const auto& t : corpus.tenders) rows.push_back(road.grade(t, corpus.dir / t.file));
//   print_outside_table(rows);
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {
class FakeModelServer;
}

namespace vorla_test {

class CommandEnv;

struct OutsideList {
    std::string head;
    std::vector<std::string> items;
};

struct OutsideForm {
    std::string title;
    bool price = false;
};

struct OutsideBlank {
    std::string before;  // the text just before the value in the filled form ("" when none)
    std::string want;    // company, legal, agent, agentPost, address, creditCode, projectName, projectCode,
                         // purchaser, agency, addressee (purchaser or agency)
    std::string after;   // the text just after the value, when `before` is empty or ambiguous
};

struct OutsideBlankForm {
    std::string form;                 // a phrase of the form's name
    std::vector<OutsideBlank> blanks;
    std::vector<std::string> beyond;  // phrases of what follows the form in the tender
};

struct OutsideTender {
    std::string name, file, shape;
    std::vector<std::string> parts;  // the package's further files beside `file` (forms, a contract), in order
    std::vector<std::pair<std::string, std::string>> facts;  // key, normalised value ("" not stated)
    std::vector<OutsideList> veto;
    std::vector<std::string> not_veto, star;
    std::vector<OutsideForm> forms;
    std::vector<std::string> also;       // names of a form's own parts: listed, they are no junk
    std::vector<std::string> not_forms;  // complaint templates and the like: never listed
    std::string header;                  // the running header, "" when none
    std::vector<OutsideBlankForm> blanks;
    std::string fact(const std::string& key) const;
};

struct OutsideCorpus {
    std::filesystem::path dir;
    std::vector<OutsideTender> tenders;  // empty when the tools are missing
    std::string error;
};

// Writes the set named `set` (a folder of tests/support/tender_sets/: "outside", the tenders the
// rules were mended on, or a held-out set "heldout", "heldout2", …) into `dir` and reads its key.
OutsideCorpus make_outside_corpus(const std::filesystem::path& dir, const std::string& set = "outside");

// The sets of tests/support/tender_sets/: "outside" first, then "heldout", "heldout2", … in their
// number's order, then any other folder by name.
std::vector<std::string> outside_sets();

struct OutsideRow {
    std::string name, shape, error;
    int stated = 0, facts_right = 0, facts_wrong = 0, facts_missing = 0, not_stated = 0, proposed = 0;
    int veto = 0, veto_of = 0, bad = 0, star = 0, star_of = 0;
    int forms = 0, forms_of = 0, price = 0, price_of = 0, junk = 0, not_forms = 0;
    int blanks = 0, blanks_right = 0, blanks_wrong = 0, forms_written = 0, forms_ended = 0, header = 0;
    bool exported = false;  // the business bid exported as PDF and as Word
    int export_faults = 0;  // heading marks, underscores beside a value, the legal representative as agent, in either file
    std::vector<std::string> notes;  // every miss, for a look by eye
};

// The bid writer's road, on one data folder: a company (测试科技有限公司, legal representative
// 张三) whose project team names an authorised agent (李四, 销售经理), a model that finds nothing.
class OutsideRoad {
public:
    OutsideRoad(CommandEnv& env, test_support::FakeModelServer& srv, std::string cli);
    // Project, tender file, parse, facts applied, outline suggested, the business and price
    // documents written chapter by chapter, the business bid exported as PDF and as Word and read back.
    OutsideRow grade(const OutsideTender& t, const std::filesystem::path& file);

private:
    CommandEnv& env_;
    test_support::FakeModelServer& srv_;
    std::string cli_;
    std::string company_;
    long long company_id_ = 0, agent_id_ = 0;
    int n_ = 0;
};

// The grading table (markdown) and, below it, the notes of every miss.
std::string outside_table(const std::vector<OutsideRow>& rows, bool notes = true);

}  // namespace vorla_test

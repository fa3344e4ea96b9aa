// The seven published tenders of the shared fixtures, each parsed through
// vorla-cli on a fresh data folder against a model that finds nothing: the key
// facts stored with each file are the rule layer's, right where the tender
// states them and absent where it does not; the parse report names the rule
// layer as their reader; and the qualification check holds certificates
// against the tender's deadline while the project has none of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "store/reading/pdfium.hpp"
#include "support/cli_fixture.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_fact_key.hpp"
#include "support/tender_key.hpp"

namespace {

using nlohmann::json;

class RealTendersCli : public vorla_test::CliFixture {
protected:
    void SetUp() override {
        if (vorla_test::shared_tenders_dir().empty()) GTEST_SKIP() << "the published tenders are not in the shared fixtures";
        CliFixture::SetUp();
    }
};

TEST_F(RealTendersCli, KeyFactsReportLabelsAndTheCheckDate) {
    int n = 0;
    for (const auto& t : vorla_test::tender_fact_key()) {
        SCOPED_TRACE(t.file);
        auto project = ok("tender_create_project", {{"input", vorla_test::project_input("真实招标 " + std::to_string(++n))}});
        ASSERT_TRUE(project.is_number());
        auto saved = ok("tender_save_file", {{"projectId", project}, {"fileKind", "tender"},
                                             {"srcPath", (vorla_test::shared_tenders_dir() / t.file).string()}});
        ASSERT_TRUE(saved.is_object());
        auto file_id = saved["file"]["id"];
        auto parsed = env_.cli("tender_parse_file", json{{"fileId", file_id}, {"confirmScanned", true},
                                                         {"confirmCost", true}, {"onProgress", "__CHANNEL__:1"}}
                                                        .dump());
        bool stated = false;
        for (const auto& f : t.facts) stated = stated || !f.value.empty();
        if (!stated) {
            // No usable text: the parse says so and nothing is proposed.
            EXPECT_NE(parsed.code, 0);
            EXPECT_NE(parsed.err.find("未抽取到文本"), std::string::npos) << parsed.err;
        } else {
            ASSERT_EQ(parsed.code, 0) << parsed.err;
        }

        std::map<std::string, json> facts;
        for (const auto& f : ok("tender_list_files", {{"projectId", project}})) {
            std::string text = f["factsJson"];
            if (text.empty()) continue;
            auto kf = json::parse(text);
            for (const auto& k : kf["facts"]) facts[k["key"]] = k;
        }
        for (const auto& want : t.facts) {
            if (want.value.empty()) {
                EXPECT_EQ(facts.count(want.key), 0u) << want.key << " proposed: " << facts[want.key].dump();
                continue;
            }
            ASSERT_EQ(facts.count(want.key), 1u) << want.key << " missing";
            EXPECT_EQ(facts[want.key]["value"], want.value) << want.key << ": " << facts[want.key].dump();
            EXPECT_EQ(facts[want.key]["source"], "rule") << want.key;
        }
        if (!stated) continue;

        // The report names the rule layer for what it read.
        auto report = env_.root() / ("report-" + std::to_string(n) + ".md");
        ok("tender_export_report", {{"projectId", project}, {"format", "md"}, {"savePath", report.string()}});
        std::ifstream in(report);
        std::stringstream md;
        md << in.rdbuf();
        std::size_t basic_lines = 0;
        std::istringstream lines(md.str());
        for (std::string line; std::getline(lines, line);) {
            bool basic_fact = false;
            for (const auto& [key, f] : facts)
                if (line.starts_with("- **" + f["label"].get<std::string>() + "**")) basic_fact = true;
            if (!basic_fact) continue;
            ++basic_lines;
            EXPECT_TRUE(line.ends_with("〔规则识别〕")) << line;
        }
        EXPECT_EQ(basic_lines, facts.size()) << md.str();

        // Certificates are held against the tender's deadline, not today.
        auto qual = ok("bid_qual_report", {{"projectId", project}});
        EXPECT_EQ(qual["checkDate"], facts["bidDeadline"]["value"].get<std::string>().substr(0, 10));
    }
}

}  // namespace

// The published tenders of the shared fixtures parsed end to end against the
// fake model service, whose replies carry what real models give: an item with
// the Word heading mark it copied ("# ▲1.…"), the broken-off end of a wrapped
// head, denied wording, a score sheet's invalidity and a quote with its blanks
// and full-width forms changed. Stored items and the deviation rows imported
// from them hold no heading mark and none of those; every veto / ★ item's
// quote stands on its page as written.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_key.hpp"

namespace {

using namespace telka_desktop_lib;
using nlohmann::json;
using test_support::FakeModelServer;
using test_support::Reply;
using vorla_test::CommandEnv;

std::string junk_reply() {
    json six{{"basic", json::array()},        {"qualification", json::array()}, {"scoring", json::array()},
             {"docReq", json::array()},        {"materials", json::array()},
             {"invalid", json::array({
                             {{"title", "# ▲1.供货单位"}, {"content", "# ▲1.供货单位按照供应合同规定的质量标准进行配送。"}},
                             {{"title", "否决其投标"}, {"content", "会应当否决其投标："}},
                             {{"title", "不做废标"}, {"content", "平均价 90%的投标报价不进入第二次平均价的计算，但不做废标。"}},
                             {{"title", "打分表无效"}, {"content", "如某个单项的评分超过所规定的分值范围，则该张打分表无效。"}},
                             {{"title", "签署盖章"},
                              {"content", "投标文件未按照招标文件要求签署、盖章的，投标无效"},
                              {"source_quote", "投标文件未按照招标文件要求签署,盖章的;"}},
                         })}};
    return six.dump();
}

bool mark_at_line_start(const std::string& s) {
    for (auto line : store::rules::collect_split(s)) {
        auto t = util::trim_ws(line);
        if (t.starts_with("# ") || t.starts_with("## ") || t.starts_with("### ")) return true;
    }
    return false;
}

}  // namespace

TEST(SharedTenderParse, StoredItemsAndDeviationRowsHoldNoMarkAndNoJunk) {
    auto dir = vorla_test::shared_tenders_dir();
    if (dir.empty()) GTEST_SKIP() << "shared/fixtures/tenders is not there";
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
    CommandEnv env;
    FakeModelServer srv;
    json cfg{{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-chat"},
             {"apiKey", "sk-test"},  {"proxyMode", "off"},        {"contextWindow", 128000}};
    ASSERT_TRUE(env.call("byok_set_config", json{{"input", cfg}}).ok);
    srv.set_default("chat/completions", [](const test_support::Request&) {
        return Reply::json(200, test_support::openai_chat_body(junk_reply()));
    });
    for (const char* name : {"t01.pdf", "t04.docx", "t05.doc", "t06.doc", "t07.doc"}) {
        auto file_id = env.add_tender_file(dir / name);
        auto r = env.parse_tender_file(file_id);
        ASSERT_TRUE(r.ok) << name << ": " << r.body;
        std::int64_t project = env.project_of_file(file_id);
        auto items = env.call("tender_list_parse_results", json{{"projectId", project}});
        ASSERT_TRUE(items.ok) << items.body;
        auto doc = store::extract::extract_document(dir / name);
        ASSERT_TRUE(doc.ok());
        std::size_t invalid = 0;
        for (const auto& it : json::parse(items.body)) {
            // Every veto / ★ item's quote stands word for word on its page.
            std::string quote = it.value("sourceQuote", "");
            if (it["category"] == "invalid" && !quote.empty() && it["sourcePage"].is_number()) {
                bool verbatim = false;
                for (const auto& p : doc->pages)
                    verbatim = verbatim || (p.page == it["sourcePage"].get<std::uint32_t>() && p.text.find(quote) != std::string::npos);
                EXPECT_TRUE(verbatim) << name << ": " << it.dump();
            }
            for (const char* k : {"title", "content", "sourceQuote"})
                EXPECT_FALSE(mark_at_line_start(it.value(k, ""))) << name << ": " << it.dump();
            if (it["category"] != "invalid") continue;
            ++invalid;
            EXPECT_TRUE(store::rules::clause_rejection(it["content"].get<std::string>()).empty()) << name << ": " << it.dump();
        }
        EXPECT_GT(invalid, 0u) << name;
        for (const char* dtype : {"invalid", "business", "technical"}) {
            ASSERT_TRUE(env.call("deviation_import_from_parse", json{{"projectId", project}, {"dtype", dtype}}).ok) << name;
            auto rows = env.call("deviation_list", json{{"projectId", project}, {"dtype", dtype}});
            ASSERT_TRUE(rows.ok) << rows.body;
            for (const auto& row : json::parse(rows.body))
                for (const auto& [k, v] : row.items())
                    if (v.is_string()) EXPECT_FALSE(mark_at_line_start(v.get<std::string>())) << name << " " << dtype << ": " << row.dump();
        }
    }
}

// A procurement tender written by LibreOffice and saved as PDF, .docx and
// .doc, parsed through vorla-cli against a model that finds nothing: the key
// facts and the veto list the rules give are what a bid writer reads on it.
#include <gtest/gtest.h>

#include <map>

#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_corpus.hpp"

namespace {

using namespace telka_desktop_lib;
using nlohmann::json;
using test_support::FakeModelServer;
using test_support::Reply;
using vorla_test::CommandEnv;

class CorpusCli : public ::testing::Test {
protected:
    void SetUp() override {
        store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
        json input{{"provider", "custom"}, {"baseUrl", srv_.base_url()}, {"model", "fake-chat"},
                   {"apiKey", "sk-test"}, {"proxyMode", "off"}, {"contextWindow", 16000}};
        auto r = env_.call("byok_set_config", json{{"input", input}});
        ASSERT_TRUE(r.ok) << r.body;
        json empty{{"basic", json::array()},   {"qualification", json::array()}, {"scoring", json::array()},
                   {"invalid", json::array()}, {"docReq", json::array()},        {"materials", json::array()}};
        srv_.set_default("chat/completions", [body = empty.dump()](const test_support::Request&) {
            return Reply::json(200, test_support::openai_chat_body(body));
        });
    }
    CommandEnv env_;
    FakeModelServer srv_;
};

TEST_F(CorpusCli, FactsAndVetoListOnEachFormat) {
    auto corpus = vorla_test::make_tender_corpus(env_.root() / "corpus");
    if (corpus.pdf.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const auto& truth = vorla_test::tender_corpus_truth();
    for (const auto& file : {corpus.pdf, corpus.docx, corpus.doc}) {
        ASSERT_FALSE(file.empty());
        SCOPED_TRACE(file.filename().string());
        auto id = env_.add_tender_file(file);
        json args{{"fileId", id}, {"confirmScanned", false}, {"confirmCost", true}, {"onProgress", "__CHANNEL__:1"}};
        auto done = env_.cli("tender_parse_file", args.dump());
        ASSERT_EQ(done.code, 0) << done.err;

        auto project = std::stoll(env_.one("SELECT project_id FROM tender_file WHERE id=" + std::to_string(id)));
        auto files = env_.cli("tender_list_files", json{{"projectId", project}}.dump());
        ASSERT_EQ(files.code, 0) << files.err;
        std::map<std::string, std::string> facts;
        for (const auto& f : json::parse(files.out)) {
            if (f["id"].get<std::int64_t>() != id) continue;
            auto kf = json::parse(f["factsJson"].get<std::string>());
            for (const auto& k : kf["facts"]) facts[k["key"].get<std::string>()] = k["value"].get<std::string>();
        }
        for (const auto& want : truth.facts) EXPECT_EQ(facts[want.key], want.value) << want.key;
        for (const auto& [key, value] : facts)
            for (const auto& bad : truth.absent) EXPECT_NE(value, bad) << key;

        auto results = env_.cli("tender_list_parse_results", json{{"projectId", project}}.dump());
        ASSERT_EQ(results.code, 0) << results.err;
        std::vector<std::string> vetoes;
        for (const auto& r : json::parse(results.out)) {
            if (r["category"] != "invalid") continue;
            // Every invalid-bid item the rules made is on the list a bid writer checks (the
            // conditions under a veto heading too, whatever their own keyword).
            auto extra = json::parse(r["extraJson"].get<std::string>(), nullptr, false);
            if (extra.is_object() && extra.contains("markKind")) vetoes.push_back(r["content"].get<std::string>());
        }
        for (const auto& item : truth.veto_items) {
            bool found = false;
            for (const auto& v : vetoes) found = found || v.find(item) != std::string::npos;
            EXPECT_TRUE(found) << "veto item missing: " << item;
        }
        for (const auto& v : vetoes)
            for (const auto& no : truth.not_veto) EXPECT_EQ(v.find(no), std::string::npos) << v;
    }
}

// The same tender read as a bid writer reads it for the response: no running header in the text, the format
// chapter found by its body heading (not its contents line), the prescribed forms as the business outline, and
// 投标函, 授权委托书, 开标一览表 written from the tender's own forms without the model.
TEST_F(CorpusCli, BusinessOutlineAndFormsOnEachFormat) {
    auto corpus = vorla_test::make_tender_corpus(env_.root() / "corpus-forms");
    if (corpus.pdf.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string header = "某某市第一人民医院医疗设备采购项目招标文件";
    struct Chapter {
        std::string title, line;  // the chapter, and a line of its form the written section must hold
    };
    const std::vector<Chapter> forms{{"第1章 投标函", "致：某某市第一人民医院"},
                                     {"第3章 授权委托书", "为我方代理人"},
                                     {"第4章 开标一览表", "投标总价（元）"}};
    for (const auto& file : {corpus.pdf, corpus.docx, corpus.doc}) {
        ASSERT_FALSE(file.empty());
        SCOPED_TRACE(file.filename().string());
        auto id = env_.add_tender_file(file);
        auto text = env_.cli("tender_extract_text", json{{"fileId", id}}.dump());
        ASSERT_EQ(text.code, 0) << text.err;
        auto answer = json::parse(text.out);  // named: a range over a temporary's member dangles
        for (const auto& page : answer["doc"]["pages"])
            EXPECT_EQ(page["text"].get<std::string>().find(header), std::string::npos) << page["text"];

        auto project = std::stoll(env_.one("SELECT project_id FROM tender_file WHERE id=" + std::to_string(id)));
        auto suggest = env_.cli("bid_outline_suggest", json{{"projectId", project}}.dump());
        ASSERT_EQ(suggest.code, 0) << suggest.err;
        EXPECT_EQ(json::parse(suggest.out)["business"],
                  json::array({"第1章 投标函", "第2章 法定代表人身份证明", "第3章 授权委托书", "第4章 商务偏离表",
                               "第5章 资格证明文件", "第6章 中小企业声明函", "第7章 投标保证金缴纳凭证"}));

        auto doc = env_.cli("bid_get_or_create", json{{"projectId", project}, {"docType", "business"}}.dump());
        ASSERT_EQ(doc.code, 0) << doc.err;
        json outline = json::array();
        for (const auto& f : forms) outline.push_back({{"title", f.title}});
        auto saved = env_.cli("bid_save_outline",
                              json{{"id", json::parse(doc.out)["id"]}, {"outlineJson", outline.dump()}}.dump());
        ASSERT_EQ(saved.code, 0) << saved.err;
        srv_.clear_journal();
        for (size_t i = 0; i < forms.size(); ++i) {
            auto gen = env_.cli("bid_gen_section", json{{"projectId", project}, {"docType", "business"},
                                                        {"sectionIndex", i}, {"onProgress", "__CHANNEL__:1"}}
                                                       .dump());
            ASSERT_EQ(gen.code, 0) << gen.err;
            auto out = json::parse(gen.out);
            EXPECT_EQ(out["llmCalls"], 0) << forms[i].title;
            EXPECT_NE(out["sectionHtml"].get<std::string>().find(forms[i].line), std::string::npos)
                << forms[i].title << ": " << out["sectionHtml"];
        }
        EXPECT_EQ(srv_.count("chat/completions"), 0u);
    }
}

}  // namespace

// The seven published tenders of the shared fixtures through vorla-cli on a
// fresh data folder, read as a bid writer reads them for the response: the
// suggested outline names the key's forms (the price forms in the price
// document's list, at most one entry outside the key), and every chapter
// written from the tender's own form without the model ends at its own end:
// it never holds the heading of another of the key's forms (t05's 授权委托书
// used to run on into 联合协议 and 分包意向协议). t05's business bid, exported as
// a PDF, shows the same.
#include <gtest/gtest.h>

#include <regex>

#include "support/cli_fixture.hpp"
#include "support/lo_tender.hpp"
#include "support/tender_key.hpp"

namespace {

using nlohmann::json;
using test_support::Reply;
using vorla_test::key_compact;

class RealTenderFormsCli : public vorla_test::CliFixture {
protected:
    void SetUp() override {
        if (vorla_test::shared_tenders_dir().empty()) GTEST_SKIP() << "the published tenders are not in the shared fixtures";
        CliFixture::SetUp();
        if (HasFatalFailure()) return;
        srv_.set_default("chat/completions", [](const test_support::Request&) {
            return Reply::json(200, test_support::openai_chat_body("<p>由模型撰写的章节。</p>"));
        });
    }
    // The chapters of one document written one by one; answers each written from the tender's form.
    std::vector<std::pair<std::string, std::string>> write(json project, const std::string& type, const json& titles) {
        auto doc = ok("bid_get_or_create", {{"projectId", project}, {"docType", type}});
        json outline = json::array();
        for (const auto& t : titles) outline.push_back({{"title", t}});
        ok("bid_save_outline", {{"id", doc["id"]}, {"outlineJson", outline.dump()}});
        std::vector<std::pair<std::string, std::string>> forms;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            auto out = ok("bid_gen_section", {{"projectId", project}, {"docType", type}, {"sectionIndex", i},
                                              {"onProgress", "__CHANNEL__:1"}});
            if (out.is_object() && out["llmCalls"] == 0) forms.emplace_back(titles[i], out["sectionHtml"]);
        }
        return forms;
    }
};

// The texts of a chapter's paragraphs and headings, blanks left out.
std::vector<std::string> paragraphs(const std::string& html) {
    static const std::regex tag(R"(<(p|h[1-6])[^>]*>(.*?)</\1>)");
    std::vector<std::string> out;
    for (std::sregex_iterator it(html.begin(), html.end(), tag), end; it != end; ++it)
        out.push_back(key_compact(std::regex_replace((*it)[2].str(), std::regex("<[^>]*>"), "")));
    return out;
}

bool names(const std::string& entry, const vorla_test::KeyForm& f) {
    return key_compact(entry).find(key_compact(f.title)) != std::string::npos;
}

TEST_F(RealTenderFormsCli, OutlineListsTheKeysFormsAndEachFormEndsAtItsEnd) {
    int n = 0;
    for (const auto& key : vorla_test::tender_keys()) {
        if (!key.readable) continue;
        SCOPED_TRACE(key.file);
        auto project = ok("tender_create_project", {{"input", vorla_test::project_input("真实招标 " + std::to_string(++n))}});
        auto saved = ok("tender_save_file", {{"projectId", project}, {"fileKind", "tender"},
                                             {"srcPath", (vorla_test::shared_tenders_dir() / key.file).string()}});
        ok("tender_extract_text", {{"fileId", saved["file"]["id"]}});

        auto s = ok("bid_outline_suggest", {{"projectId", project}});
        std::vector<std::string> listed;
        for (const char* list : {"business", "qualification", "technical", "price"})
            for (const auto& t : s[list]) listed.push_back(t);
        for (const auto& f : key.forms) {
            bool found = false;
            for (const auto& t : f.price ? s["price"] : json(listed)) found = found || names(t, f);
            EXPECT_TRUE(found) << (f.price ? "price form " : "form ") << f.title << " not listed\n" << s.dump();
        }
        int junk = 0;
        for (const auto& t : s["business"]) {
            bool named = false;
            for (const auto& f : key.forms) named = named || names(t, f);
            junk += !named;
        }
        EXPECT_LE(junk, 1) << s["business"].dump();

        // Each chapter written from its form holds no other form's heading.
        auto forms = write(project, "business", s["business"]);
        auto price = write(project, "price", s["price"]);
        forms.insert(forms.end(), price.begin(), price.end());
        EXPECT_GE(forms.size(), 2u) << "chapters written from the tender's forms";
        for (const auto& [chapter, html] : forms)
            for (const auto& para : paragraphs(html))
                for (const auto& f : key.forms) {
                    if (names(chapter, f) || key_compact(f.title).size() < 9) continue;
                    EXPECT_NE(para, key_compact(f.title)) << chapter << " runs on into " << f.title;
                }

        if (key.file != "t05.doc") continue;
        // t05's 授权委托书 ends before its annexes 联合协议 and 分包意向协议, in the bid as exported.
        auto pdf = env_.root() / "t05-business.pdf";
        auto exported = env_.cli("bid_export_pdf", json{{"projectId", project}, {"docType", "business"},
                                                       {"savePath", pdf.string()}, {"showcase", {{"watermark", "自查"}}}}
                                                      .dump());
        ASSERT_EQ(exported.code, 0) << exported.err;
        std::string text;
        for (const auto& page : vorla_test::pdftotext_raw_pages(pdf)) text += key_compact(page);
        // The contents page names the chapters first: the chapter is found by its body.
        auto at = text.find(key_compact("现授权委托本单位在职职工"));
        ASSERT_NE(at, std::string::npos) << text.substr(0, 2000);
        EXPECT_NE(text.rfind(key_compact("法定代表人授权委托书"), at), std::string::npos);
        auto next = text.find(key_compact("联合协议"), at);
        ASSERT_NE(next, std::string::npos) << "联合协议 is a chapter of its own";
        // Up to the next chapter's heading, the 授权委托书's own lines: no 联合体 member, no subcontractor.
        std::string between = text.substr(at, next - at);
        for (const char* other : {"联合体", "分包"}) EXPECT_EQ(between.find(key_compact(other)), std::string::npos) << between;
    }
}

}  // namespace

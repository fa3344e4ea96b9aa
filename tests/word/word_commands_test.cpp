// The Word commands end to end over a real database: the extract command on a
// stored .docx (answered, then from the cache), the preview bytes and the probe.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/temp_home.hpp"
#include "support/word_maker.hpp"

namespace word_cmds {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(WordCommands, ExtractTextOfStoredDocxAndCacheIt) {
    vorla_test::CommandEnv env;
    fs::path src = env.root() / "招标文件.docx";
    vorla_test::write_docx(src, vorla_test::word_document(
                                    "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>投标人须知</w:t></w:r></w:p>"
                                    "<w:p><w:r><w:t>投标截止时间为开标当日。</w:t></w:r></w:p>"));
    int64_t id = env.add_tender_file(src);
    auto first = env.call("tender_extract_text", {{"fileId", id}});
    ASSERT_TRUE(first.ok) << first.body;
    auto j = json::parse(first.body);
    EXPECT_EQ(j["doc"]["kind"], "docx");
    EXPECT_EQ(j["doc"]["pages"][0]["page"], 1);
    EXPECT_EQ(j["doc"]["pages"][0]["text"], "# 投标人须知\n投标截止时间为开标当日。\n");
    EXPECT_EQ(j["doc"]["ocrPages"], json::array());
    EXPECT_FALSE(j["fromCache"].get<bool>());
    auto second = env.call("tender_extract_text", {{"fileId", id}});
    ASSERT_TRUE(second.ok) << second.body;
    auto j2 = json::parse(second.body);
    EXPECT_TRUE(j2["fromCache"].get<bool>());
    EXPECT_EQ(j2["doc"]["pages"], j["doc"]["pages"]);

    auto bytes = env.call("tender_source_docx", {{"fileId", id}});
    ASSERT_TRUE(bytes.ok) << bytes.body;
    auto arr = json::parse(bytes.body);
    ASSERT_EQ(arr.size(), fs::file_size(src));
    EXPECT_EQ(arr[0], 'P');
    EXPECT_EQ(arr[1], 'K');
}

TEST(WordCommands, SourceDocxRefusesOtherKinds) {
    vorla_test::CommandEnv env;
    fs::path src = env.root() / "scan.pdf";
    vorla_test::write_file(src, "%PDF-1.4\n%%EOF\n");
    int64_t id = env.add_tender_file(src);
    auto r = env.call("tender_source_docx", {{"fileId", id}});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body, "这份文件不是 Word 格式");
}

TEST(WordCommands, ConverterProbeShape) {
    vorla_test::CommandEnv env;
    auto r = env.call("pdf_converter_probe", {{"refresh", nullptr}});
    ASSERT_TRUE(r.ok) << r.body;
    auto j = json::parse(r.body);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    std::vector<std::string> want = {"available", "progId", "name", "candidates", "hint", "ofdProgId",
                                     "ofdAvailable", "ofdHint", "builtin"};
    // nlohmann::json sorts keys; the order itself is checked on the raw text.
    size_t pos = 0;
    for (const auto& k : want) {
        size_t at = r.body.find("\"" + k + "\":", pos);
        ASSERT_NE(at, std::string::npos) << k;
        pos = at;
    }
    EXPECT_EQ(j["available"].get<bool>(), !j["builtin"].get<bool>());
    // The whole text: the keys above in that order, each candidate's keys in theirs.
    nlohmann::ordered_json whole;
    for (const auto& k : want) {
        if (k != "candidates") {
            whole[k] = j[k];
            continue;
        }
        whole[k] = nlohmann::ordered_json::array();
        for (const auto& c : j[k]) {
            nlohmann::ordered_json row;
            for (const char* ck : {"progId", "name", "progIdResolved", "instantiable", "version", "error", "elapsedMs"})
                row[ck] = c.at(ck);
            whole[k].push_back(std::move(row));
        }
    }
    EXPECT_EQ(r.body, whole.dump());
    if (!j["available"].get<bool>()) {
        EXPECT_NE(j["hint"].get<std::string>().find("检测明细："), std::string::npos);
    }
}

}  // namespace word_cmds

// A 70 KB Word file whose tables nest 666,000 deep (27 MB of markup): the text
// command refuses it at once, with a small memory bound and the store intact.
TEST(WordHostile, DeeplyNestedTablesAreRefusedQuickly) {
    vorla_test::CommandEnv env;
    std::string body;
    const size_t levels = 666000;
    body.reserve(levels * 41 + 16);
    for (size_t k = 0; k < levels; ++k) body += "<w:tbl><w:tr><w:tc>";
    body += "<w:p><w:r><w:t>底</w:t></w:r></w:p>";
    for (size_t k = 0; k < levels; ++k) body += "</w:tc></w:tr></w:tbl>";
    std::filesystem::path docx = env.root() / "嵌套.docx";
    vorla_test::write_docx(docx, vorla_test::word_document(body));
    body.clear();
    body.shrink_to_fit();
    EXPECT_LT(std::filesystem::file_size(docx), 200u * 1024);
    int64_t id = env.add_tender_file(docx);
    auto r = env.cli_bounded(2ULL << 30, "tender_extract_text", nlohmann::json{{"fileId", id}}.dump());
    EXPECT_GT(r.code, 0) << r.err;
    EXPECT_NE((r.out + r.err).find("DOCX 表格嵌套超过 32 层，疑似恶意构造，已拒绝解析"), std::string::npos)
        << r.out << r.err;
    EXPECT_LT(r.seconds, vorla_test::time_bound(30.0));
    EXPECT_LT(r.peak_rss, vorla_test::rss_bound(640ULL << 20));  // the 27 MB part is held a few times over while it is read
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

// A web page of 8.8 MB saved as .doc: LibreOffice takes minutes over HTML of
// that size, and the conversion used to run out its whole time limit and then
// blame a LibreOffice dialog that a headless conversion never shows. The
// reading and the viewer's copy now refuse it at once, naming what it is and
// its size. Through vorla-cli on a fresh data folder, timed and measured.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/seed.hpp"

TEST(WebDoc, ALargeWebPageSavedAsDocIsRefusedAtOnceWithItsCause) {
    namespace fs = std::filesystem;
    using nlohmann::json;
    vorla_test::CommandEnv env(vorla_test::CommandEnv::Options{false});
    const fs::path doc = env.root() / "招标文件.doc";
    {
        std::ofstream out(doc, std::ios::binary);
        out << "<html><head><meta charset=\"utf-8\"><title>招标文件</title></head><body>\n";
        for (std::size_t i = 0, size = 0; size < 8800u * 1024; ++i) {
            const std::string p = "<p class=\"MsoNormal\"><span style=\"font-family:宋体\">第" + std::to_string(i) +
                                  "条 投标人应当按照招标文件的要求编制投标文件，并对招标文件提出的实质性要求和条件作出响应。</span></p>\n";
            out << p;
            size += p.size();
        }
        out << "</body></html>\n";
    }
    auto project = env.cli("tender_create_project", json{{"input", vorla_test::project_input("某学校改造工程", "ZB-1")}}.dump());
    ASSERT_EQ(project.code, 0) << project.err;
    auto saved = env.cli("tender_save_file", json{{"projectId", json::parse(project.out)}, {"fileKind", "tender"},
                                                  {"srcPath", doc.string()}}
                                                 .dump());
    ASSERT_EQ(saved.code, 0) << saved.err;
    const int64_t id = json::parse(saved.out)["file"]["id"].get<int64_t>();
    for (const char* command : {"tender_extract_text", "tender_source_docx"}) {
        SCOPED_TRACE(command);
        auto r = env.cli_bounded(3ULL << 30, command, json{{"fileId", id}}.dump());
        std::cerr << command << ": " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
        EXPECT_GT(r.code, 0) << r.out.substr(0, 300);
        EXPECT_NE(r.err.find("实为网页文件（HTML，8.6 MB）"), std::string::npos) << r.err.substr(0, 1000);
        EXPECT_NE(r.err.find("另存为 .docx"), std::string::npos) << r.err.substr(0, 1000);
        EXPECT_EQ(r.err.find("提示"), std::string::npos) << r.err.substr(0, 1000);
        EXPECT_LT(r.seconds, vorla_test::time_bound(5.0));
        EXPECT_LT(r.peak_rss, vorla_test::rss_bound(256ULL << 20));
    }
}

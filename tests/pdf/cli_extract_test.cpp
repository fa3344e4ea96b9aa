// vorla-cli on a real PDF: standard output carries exactly the answer, while the
// reading's log lines go to standard error and the application log.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

namespace cli_extract_test {

namespace fs = std::filesystem;

// A page with a running header and a page number, repeated so that the layout
// pass removes them and reports it in the log.
std::string pdf_with_running_header() {
    std::vector<vorla_test::PdfPage> pages(3);
    for (int i = 0; i < 3; ++i) {
        pages[i].texts.push_back({72, 800, 10, "项目招标文件页眉", true});
        for (int k = 0; k < 5; ++k)
            pages[i].texts.push_back({72, 700.0 - 20 * k, 12, "正文第" + std::to_string(k) + "行", true});
        pages[i].texts.push_back({280, 40, 10, std::to_string(i + 1), false});
    }
    return vorla_test::make_pdf(pages);
}

}  // namespace cli_extract_test

TEST(CliExtract, StandardOutputIsExactlyOneJsonValue) {
    using namespace telka_desktop_lib::store;
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    vorla_test::CommandEnv env;
    auto src = env.root() / "tender.pdf";
    vorla_test::write_file(src, cli_extract_test::pdf_with_running_header());
    int64_t id = env.add_tender_file(src);

    std::vector<std::string> vars = {std::string("HOME=") + std::getenv("HOME"),
                                     std::string("XDG_DATA_HOME=") + std::getenv("XDG_DATA_HOME")};
    auto r = vorla_test::run_program({VORLA_CLI_PATH, "tender_extract_text", "{\"fileId\":" + std::to_string(id) + "}"},
                                     vars);
    ASSERT_EQ(r.code, 0) << r.err;
    // One JSON value and its line feed, nothing before or after.
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out.substr(0, 300);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["doc"]["pageCount"], 3);
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    // The layout report is logged, on standard error and in the log file.
    ASSERT_GT(j["doc"]["layout"]["droppedCount"].get<int>(), 0);
    EXPECT_NE(r.err.find("版面重建"), std::string::npos) << r.err;
    auto dir = telka_desktop_lib::store::app_data_dir();
    ASSERT_TRUE(dir.ok());
    EXPECT_NE(vorla_test::read_file(*dir / "logs" / "vorla.log").find("版面重建"), std::string::npos);
}

// A long answer goes to standard output in pieces as it is written: the text is
// the one the window gets for the same file, fresh and from the cache.
TEST(CliExtract, LongAnswerInPiecesIsTheWindowsText) {
    using namespace telka_desktop_lib::store;
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    // About 140 KB of answer: three pieces of 64 KiB.
    std::vector<vorla_test::PdfPage> pages(40);
    for (int i = 0; i < 40; ++i) {
        for (int k = 0; k < 40; ++k)
            pages[i].texts.push_back({40, 800.0 - 19 * k, 9, "第" + std::to_string(i + 1) + "页第" + std::to_string(k) +
                                                              "行：投标人应按招标文件的要求编制投标文件并\"签章\"", true});
    }
    vorla_test::CommandEnv env;
    auto src = env.root() / "long.pdf";
    vorla_test::write_file(src, vorla_test::make_pdf(pages));
    int64_t cli_id = env.add_tender_file(src), window_id = env.add_tender_file(src);
    std::vector<std::string> vars = {std::string("HOME=") + std::getenv("HOME"),
                                     std::string("XDG_DATA_HOME=") + std::getenv("XDG_DATA_HOME")};
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "from the cache" : "fresh");
        auto r = vorla_test::run_program(
            {VORLA_CLI_PATH, "tender_extract_text", "{\"fileId\":" + std::to_string(cli_id) + "}"}, vars);
        ASSERT_EQ(r.code, 0) << r.err;
        auto window = env.call("tender_extract_text", "{\"fileId\":" + std::to_string(window_id) + "}");
        ASSERT_TRUE(window.ok) << window.body;
        EXPECT_GT(window.body.size(), 2u * 64 * 1024);
        EXPECT_EQ(nlohmann::json::parse(window.body)["fromCache"].get<bool>(), cached);
        EXPECT_EQ(r.out, window.body + "\n");
    }
}

// bid_export_pdf and bid_export_ofd on a fixture bid: refusals, the answer and
// its log entry with a stand-in typesetter, and vorla-cli runs with and without
// LibreOffice, including one cut short by a file-size limit.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "store/pdfconv/pdfconv.hpp"
#include "support/command_env.hpp"
#include "support/seed.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace pdfexport_command {

namespace fs = std::filesystem;
namespace pdfconv = telka_desktop_lib::store::pdfconv;
namespace typeset = telka_desktop_lib::store::typeset;
using nlohmann::json;
using telka_desktop_lib::Result;

constexpr const char* kLayoutNoteText =
    "本机没有可用的 LibreOffice，这份文件的分页由本软件内置排版生成：与用 Word 打开同一份 docx 相比，个别页的分页可能略有"
    "出入，递交前请核对页码。装上 LibreOffice 后再导出，页码即与 Word 完全一致。";

// The 30 paragraphs and the table of 40 rows make the bid long enough for the LibreOffice test to
// expect at least two pages. Later tests also search for its headings and the first list item, so
// those strings must stay in step.
std::string bid_html() {
    std::string html = "<h2>一、技术方案</h2><h3>（一）总体说明</h3>";
    for (int i = 1; i <= 30; ++i)
        html += "<p>1." + std::to_string(i) + " 本节说明第" + std::to_string(i) +
                "项工作的实施方法、质量控制与进度安排，保证工程按期保质完成。</p>";
    html += "<table><tr><th>序号</th><th>设备</th><th>数量</th></tr>";
    for (int i = 1; i <= 40; ++i)
        html += "<tr><td>" + std::to_string(i) + "</td><td>提升泵 " + std::to_string(i) + " 型</td><td>2 台</td></tr>";
    html += "</table><h2>二、售后服务</h2><ol><li>七天二十四小时响应</li><li>每年两次巡检</li></ol>";
    return html;
}

// Every font pdffonts lists for the PDF is embedded as a subset.
void expect_fonts_embedded(const fs::path& pdf) {
    auto [rc, fonts] = vorla_test::run_capture("pdffonts " + vorla_test::shell_quote(pdf.string()));
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_EQ(rc, 0) << fonts;
    std::istringstream lines(fonts);
    std::string line;
    // The first two lines of pdffonts are the column titles and a rule, so the check starts with
    // the third. The two "yes" stand for the emb and sub columns.
    for (int n = 0; std::getline(lines, line);)
        if (++n > 2) EXPECT_NE(line.find(" yes yes "), std::string::npos) << line;
}

// Seeds a home with one project, a bidder and a technical bid, then lets tests export it in two
// ways. env_->call runs a command inside the test process, where the conversion services can be
// replaced; env_->cli runs the real program as a child, which those replacements do not reach.
// Both are given tmp_ as TMPDIR, so leftovers() can look for work folders in one place.
class ExportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        telka_desktop_lib::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        env_ = std::make_unique<vorla_test::CommandEnv>();
        out_ = env_->root() / "out";
        tmp_ = env_->root() / "tmp";
        fs::create_directories(out_);
        fs::create_directories(tmp_);
        // The old value is copied before setenv, because the pointer from getenv may no longer
        // hold it afterwards. An empty optional records that TMPDIR was not set, which differs
        // from being set to an empty value.
        if (const char* t = std::getenv("TMPDIR")) old_tmp_ = t;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        project_ = vorla_test::create_project(*env_, "城北泵站", "ZB-2026-07");
        // A bidder: a formal export refuses a cover that still holds its placeholder.
        vorla_test::set_bidder(*env_, project_, vorla_test::create_company(*env_, "城北水务工程有限公司"));
        vorla_test::create_bid(*env_, project_, "technical", bid_html());
    }
    void TearDown() override {
        pdfconv::reset_conv_services();
        if (old_tmp_) ::setenv("TMPDIR", old_tmp_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    // Makes the export take its built-in route without a real typesetter. The probe reports no
    // office program, and the typesetter returns the given notes, so a test can follow them into
    // the answer. It has to be called before the command runs.
    void no_office_fake_typesetter(std::vector<std::string> notes) {
        pdfconv::conv_services().probe = [] {
            pdfconv::ConverterProbe p;
            p.hint = "本机没有可用的 LibreOffice";
            p.builtin = true;
            return p;
        };
        // `notes` is captured by value because the lambda runs long after this helper has
        // returned.
        pdfconv::conv_services().typeset = [notes](std::string_view docx,
                                                   const fs::path& out) -> Result<typeset::TypesetReport> {
            // A .docx is a zip package and starts with "PK", so this shows that the typesetter is
            // handed the packed document and not its HTML or a path.
            EXPECT_EQ(docx.substr(0, 2), "PK");
            fs::copy_file(fs::path(VORLA_FIXTURES_DIR) / "ofd" / "reader-helloworld.ofd", out,
                          fs::copy_options::overwrite_existing);
            typeset::TypesetReport r;
            r.notes = notes;
            r.pages = 1;
            return r;
        };
    }
    json args(const fs::path& save, json extra = json::object()) {
        json a{{"projectId", project_}, {"docType", "technical"}, {"savePath", save.string()}};
        // Entries in `extra` replace the defaults of the same name, so {"docType", "commercial"}
        // exports the other bid; new names such as "showcase" are added.
        for (auto& [k, v] : extra.items()) a[k] = v;
        return a;
    }
    // Asks for the log through the command interface and keeps the rows whose action is an exact
    // match, in the order in which the command returned them.
    std::vector<json> log_rows(const std::string& action) {
        auto log = env_->call("op_log_list", json{{"projectId", project_}});
        EXPECT_TRUE(log.ok) << log.body;
        std::vector<json> out;
        for (const auto& row : json::parse(log.body))
            if (row["action"] == action) out.push_back(row);
        return out;
    }
    // Lists what is left in tmp_ under the four work-folder prefixes. Other entries are ignored,
    // so files that an office program puts there under its own names do not fail a test.
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(tmp_))
            for (const char* prefix : {"vorla-pdf-", "vorla-ofd-", "vorla-typeset-", "vorla-pdfconv-"})
                if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }
    // The child gets an environment of its own, so TMPDIR has to be passed explicitly; without it
    // leftovers() would search a folder the child was not told to use.
    std::vector<std::string> cli_env() {
        auto e = vorla_test::home_env(env_->home());
        e.push_back("TMPDIR=" + tmp_.string());
        return e;
    }

    std::unique_ptr<vorla_test::CommandEnv> env_;
    fs::path out_, tmp_;
    std::optional<std::string> old_tmp_;
    int64_t project_ = 0;
};

TEST_F(ExportCommands, RefusalsComeBeforeAnyWork) {
    no_office_fake_typesetter({});
    struct Case {
        const char* command;
        std::string file;
        json extra;
        std::string starts;
    };
    // Each command accepts only its own file extension, so a .pdf path is refused by the OFD
    // export. A watermark of spaces and a tab counts as empty, and a showcase object without the
    // watermark key fails earlier, as an invalid argument.
    const std::vector<Case> cases = {
        {"bid_export_pdf", "a.docx", json::object(), "投标文件 PDF 导出"},
        {"bid_export_ofd", "a.pdf", json::object(), "投标文件 OFD 导出"},
        {"bid_export_pdf", "b.pdf", json{{"showcase", {{"watermark", "  \t "}}}}, "展示版必须填写水印文字"},
        {"bid_export_pdf", "c.pdf", json{{"showcase", {{"raster", true}}}}, "invalid args `showcase`"},
    };
    for (const auto& c : cases) {
        auto r = env_->call(c.command, args(out_ / c.file, c.extra));
        ASSERT_FALSE(r.ok) << c.command << " " << c.file;
        EXPECT_EQ(r.body.rfind(c.starts, 0), 0u) << r.body;
        EXPECT_FALSE(fs::exists(out_ / c.file));
    }
    std::string w41;
    // The limit counts characters, not bytes: 41 of these are 123 bytes in UTF-8 and are refused,
    // while the 40 used in the next test are 120 bytes and pass.
    for (int i = 0; i < 41; ++i) w41 += "样";
    auto over = env_->call("bid_export_pdf", args(out_ / "d.pdf", json{{"showcase", {{"watermark", w41}}}}));
    ASSERT_FALSE(over.ok);
    EXPECT_EQ(over.body, "水印文字请控制在 40 个字以内");
    // A refused export leaves no log entry and no work folder, so refusal has to come before
    // either is made.
    EXPECT_TRUE(log_rows("pdf.export").empty());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExportCommands, BuiltInPdfAnswerAndLogEntry) {
    no_office_fake_typesetter({"嵌套表格（按文字排）：2 处"});
    fs::path target = out_ / "技术标.pdf";
    auto r = env_->call("bid_export_pdf", args(target));
    ASSERT_TRUE(r.ok) << r.body;
    auto res = json::parse(r.body);
    // The key order as sent.
    EXPECT_LT(r.body.find("\"dropped\""), r.body.find("\"converter\""));
    // These comparisons run on the raw text because the parsed object sorts its keys. A key that
    // is absent gives npos, the largest value, and fails the line where it stands on the left;
    // layoutNote never does, but its value is compared below.
    EXPECT_LT(r.body.find("\"converter\""), r.body.find("\"bytes\""));
    EXPECT_LT(r.body.find("\"bytes\""), r.body.find("\"wordPages\""));
    EXPECT_LT(r.body.find("\"wordPages\""), r.body.find("\"pdfPages\""));
    EXPECT_LT(r.body.find("\"pdfPages\""), r.body.find("\"pagesMatch\""));
    EXPECT_LT(r.body.find("\"pagesMatch\""), r.body.find("\"elapsedMs\""));
    EXPECT_LT(r.body.find("\"elapsedMs\""), r.body.find("\"watermarked\""));
    EXPECT_LT(r.body.find("\"watermarked\""), r.body.find("\"layoutNote\""));
    EXPECT_EQ(res["converter"], "内置排版");
    EXPECT_EQ(res["wordPages"], 0);
    // No office program counted pages, so wordPages is 0 and there is nothing to compare with: the
    // verdict is null, not false.
    EXPECT_TRUE(res["pagesMatch"].is_null());
    EXPECT_EQ(res["watermarked"], false);
    EXPECT_EQ(res["layoutNote"], kLayoutNoteText);
    EXPECT_FALSE(res.contains("selfcheckPath"));
    EXPECT_EQ(res["bytes"].get<uint64_t>(), fs::file_size(target));
    ASSERT_FALSE(res["dropped"].empty());
    EXPECT_EQ(res["dropped"].back(), "嵌套表格（按文字排）：2 处");
    // The last entry is the typesetter's note and the ones before it come from building the
    // document. The log entry counts only the latter: with three entries in the answer it records
    // 2.
    size_t build_notes = res["dropped"].size() - 1;

    auto rows = log_rows("pdf.export");
    ASSERT_EQ(rows.size(), 1u);
    std::string log_target = rows[0]["target"];
    // The version number between this prefix and the file name is left open.
    EXPECT_EQ(log_target.rfind("技术标 v", 0), 0u) << log_target;
    EXPECT_TRUE(log_target.ends_with(" · 技术标.pdf")) << log_target;
    json expect_detail = {{"converter", "内置排版"},
                          {"bytes", res["bytes"]},
                          {"wordPages", 0},
                          {"pdfPages", res["pdfPages"]},
                          {"pagesMatch", nullptr},
                          {"watermark", false},
                          {"dropped", build_notes}};
    std::string detail = rows[0]["detailJson"];
    // Comparing parsed objects ignores key order and spacing; the three text checks below cover
    // those, since the detail is stored as a compact string.
    EXPECT_EQ(json::parse(detail), expect_detail);
    EXPECT_EQ(detail.find(' '), std::string::npos);
    EXPECT_EQ(detail.rfind("{\"converter\":\"内置排版\",\"bytes\":", 0), 0u) << detail;
    EXPECT_NE(detail.find(",\"pagesMatch\":null,\"watermark\":false,\"dropped\":"), std::string::npos) << detail;
    EXPECT_TRUE(leftovers().empty());

    // A showcase within the limit is watermarked; the draft flag is not looked at.
    std::string w40;
    for (int i = 0; i < 40; ++i) w40 += "样";
    // An unknown key inside showcase is ignored, unlike the missing watermark key, which the
    // refusal test expects to be an error.
    auto show = env_->call("bid_export_pdf",
                           args(out_ / "show.pdf", json{{"showcase", {{"watermark", w40}, {"other", 1}}}, {"draft", true}}));
    ASSERT_TRUE(show.ok) << show.body;
    EXPECT_EQ(json::parse(show.body)["watermarked"], true);
}

TEST_F(ExportCommands, BuiltInOfdAnswerPrefixesTheConversionNotes) {
    no_office_fake_typesetter({"嵌套表格（按文字排）：1 处"});
    fs::path target = out_ / "技术标.ofd";
    auto r = env_->call("bid_export_ofd", args(target));
    ASSERT_TRUE(r.ok) << r.body;
    auto res = json::parse(r.body);
    EXPECT_EQ(res["converter"], "内置排版");
    // The page count goes by another name here, and pdfPages must be absent so that a reader
    // cannot take one for the other.
    EXPECT_EQ(res["ofdPages"], 1);
    EXPECT_FALSE(res.contains("pdfPages"));
    // The typesetter's note gets a prefix in this answer, whereas the PDF export passes the same
    // kind of note on unchanged.
    EXPECT_EQ(res["dropped"].back(), "OFD 转换：嵌套表格（按文字排）：1 处");
    EXPECT_EQ(res["layoutNote"], kLayoutNoteText);
    EXPECT_EQ(res["watermarked"], false);
    auto rows = log_rows("ofd.export");
    ASSERT_EQ(rows.size(), 1u);
    std::string detail = rows[0]["detailJson"];
    EXPECT_NE(detail.find("\"wordPages\":0,\"ofdPages\":1,\"pagesMatch\":null"), std::string::npos) << detail;
    EXPECT_TRUE(pdfconv::check_ofd_output(target, "x").ok());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExportCommands, CliWithLibreOffice) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    fs::path target = out_ / "lo.pdf";
    auto r = env_->cli("bid_export_pdf", args(target).dump(), cli_env());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    auto res = json::parse(r.out);
    EXPECT_EQ(res["converter"], "LibreOffice");
    EXPECT_FALSE(res.contains("layoutNote"));
    EXPECT_GE(res["wordPages"].get<int64_t>(), 2);
    // pdfinfo counts the pages independently of the program, and sed reduces its output to the
    // bare number.
    auto [rc, info] =
        vorla_test::run_capture("pdfinfo " + vorla_test::shell_quote(target.string()) + " | sed -n 's/^Pages: *//p'");
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(std::stoll(info), res["wordPages"].get<int64_t>());
    EXPECT_EQ(res["pdfPages"], res["wordPages"]);
    EXPECT_EQ(res["pagesMatch"], true);
    EXPECT_EQ(res["bytes"].get<uint64_t>(), fs::file_size(target));
    auto [qrc, qout] = vorla_test::run_capture("qpdf --check " + vorla_test::shell_quote(target.string()) + " 2>&1");
    EXPECT_EQ(qrc, 0) << qout;
    auto [trc, text] = vorla_test::run_capture("pdftotext " + vorla_test::shell_quote(target.string()) + " - ");
    EXPECT_LT(text.find("技术方案"), text.find("售后服务")) << text;
    // The footer's total is the PDF's own page count.
    std::string total = "共" + info.substr(0, info.find_first_of("\n")) + "页";
    std::string squeezed;
    for (char ch : text)
        if (ch != ' ') squeezed.push_back(ch);
    // pdftotext may put spaces between the digits and the Chinese characters, so they are removed
    // before the search.
    EXPECT_NE(squeezed.find(total), std::string::npos) << total << "\n" << text;
    EXPECT_TRUE(leftovers().empty());

    // A file-size limit cuts the next export short: the earlier PDF stays whole.
    std::string before = vorla_test::read_file(target);
    // A POSIX shell counts this limit in 512-byte blocks, so 20 blocks are 10 KiB, too little for
    // the export's files. With exec the program takes the place of the shell, and the exit code
    // tested below is its own.
    std::string cmd = "ulimit -f 20; exec " + vorla_test::shell_quote(VORLA_CLI_PATH) + " bid_export_pdf " +
                      vorla_test::shell_quote(args(target).dump());
    auto env = vorla_test::home_env(env_->home());
    env.push_back("TMPDIR=" + tmp_.string());
    auto cut = vorla_test::run_program({"/bin/sh", "-c", cmd}, env);
    EXPECT_NE(cut.code, 0) << cut.out;
    // The cut export names the same target, so equal bytes show that the target is not opened for
    // writing before the new file is complete.
    EXPECT_EQ(vorla_test::read_file(target), before);
}

// The one-shot export of a bid: its OFD after its PDF takes the office PDF the
// PDF export made (the same .docx bytes) instead of starting LibreOffice
// again; a changed bid makes its own. The kept PDF is the user's only (0600).
TEST_F(ExportCommands, TheOfdAfterThePdfOfTheSameBidTakesItsOfficePdf) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    auto env = cli_env();
    fs::path cache = env_->root() / "cache";
    // A cache folder of its own starts empty, so the first export has nothing to reuse and the
    // file found later must come from it.
    env.push_back("XDG_CACHE_HOME=" + cache.string());
    const std::string reused = "未再启动 LibreOffice";
    auto pdf = env_->cli("bid_export_pdf", args(out_ / "shot.pdf").dump(), env);
    ASSERT_EQ(pdf.code, 0) << pdf.out << pdf.err;
    EXPECT_EQ(pdf.err.find(reused), std::string::npos) << pdf.err;
    // The search goes by the name of the parent folder, which leaves open where in the cache tree
    // that folder lies.
    std::vector<fs::path> kept;
    for (const auto& e : fs::recursive_directory_iterator(cache))
        if (e.path().parent_path().filename() == "office-pdf") kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::status(kept[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(kept[0].parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // The kept file is byte for byte the PDF the user received, so the later OFD is made from the
    // same pages.
    EXPECT_EQ(vorla_test::read_file(kept[0]), vorla_test::read_file(out_ / "shot.pdf"));

    auto ofd = env_->cli("bid_export_ofd", args(out_ / "shot.ofd").dump(), env);
    ASSERT_EQ(ofd.code, 0) << ofd.out << ofd.err;
    EXPECT_NE(ofd.err.find(reused), std::string::npos) << ofd.err;
    auto res = json::parse(ofd.out);
    auto pdf_res = json::parse(pdf.out);
    // The office page count has to be kept along with the PDF, since the second run does not start
    // the program that counted it.
    EXPECT_EQ(res["wordPages"], pdf_res["wordPages"]);
    EXPECT_EQ(res["ofdPages"], pdf_res["pdfPages"]);

    // Another body: another .docx, so LibreOffice makes its PDF.
    vorla_test::create_bid(*env_, project_, "technical", "<h2>第一章 技术方案</h2><p>改过的正文。</p>");
    auto changed = env_->cli("bid_export_ofd", args(out_ / "changed.ofd").dump(), env);
    ASSERT_EQ(changed.code, 0) << changed.out << changed.err;
    EXPECT_EQ(changed.err.find(reused), std::string::npos) << changed.err;
    EXPECT_TRUE(leftovers().empty());
}

// The first export of a process starts the office program for its job without
// waiting for the probe (the program started once more just to print its
// version): the two run side by side, and the version is asked once although
// the warm start and the conversion both want the probe's answer.
TEST_F(ExportCommands, TheOfficeJobStartsBesideTheProbeWhichRunsOnce) {
    auto [wrc, real] = vorla_test::run_capture("command -v soffice");
    if (wrc != 0) GTEST_SKIP() << "LibreOffice is not installed";
    // The wrapper needs the full path of the real program. Its own folder comes first in PATH, so
    // calling plain `soffice` would start the wrapper again. The cut removes the newline and
    // anything after the first line.
    real = real.substr(0, real.find('\n'));
    const fs::path bin = env_->root() / "slow-probe-bin", log = env_->root() / "soffice.log";
    fs::create_directories(bin);
    // Its version answer takes a second, so a job that waited for it starts after its end.
    vorla_test::write_file(bin / "soffice",
                           "#!/bin/sh\n"
                           "echo \"$(date +%s.%N) start $*\" >> " + vorla_test::shell_quote(log.string()) + "\n"
                           "case \" $* \" in *\" --version \"*) sleep 1;; esac\n"
                           "" + vorla_test::shell_quote(real) + " \"$@\"\n"
                           "rc=$?\n"
                           "echo \"$(date +%s.%N) end $*\" >> " + vorla_test::shell_quote(log.string()) + "\n"
                           "exit $rc\n");
    // Without the execute bit the PATH search would pass over the script and find the real
    // program.
    fs::permissions(bin / "soffice", fs::perms::owner_all);
    auto env = cli_env();
    env.push_back("PATH=" + bin.string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    auto r = env_->cli("bid_export_pdf", args(out_ / "side.pdf").dump(), env);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(json::parse(r.out)["converter"], "LibreOffice");
    std::optional<double> version_end, job_start;
    int versions = 0;
    std::istringstream lines(vorla_test::read_file(log));
    for (std::string line; std::getline(lines, line);) {
        // atof reads the leading seconds with their fraction and stops at the space, so the rest
        // of the log line does no harm.
        const double at = std::atof(line.c_str());
        const bool version = line.find(" --version") != std::string::npos;
        if (version && line.find(" start ") != std::string::npos) ++versions;
        if (version && line.find(" end ") != std::string::npos) version_end = at;
        // Only the first start with --accept= counts, so a later start of the office program
        // cannot move job_start.
        if (line.find(" --accept=") != std::string::npos && line.find(" start ") != std::string::npos && !job_start)
            job_start = at;
    }
    EXPECT_EQ(versions, 1) << vorla_test::read_file(log);
    // Both times have to be present before they are dereferenced; a log without either line ends
    // the test here.
    ASSERT_TRUE(version_end && job_start) << vorla_test::read_file(log);
    // If the version call starts at 100.0, it ends at 101.0 or later. A job started at 100.2
    // passes, while one that waited for the answer starts after that end and fails.
    EXPECT_LT(*job_start, *version_end) << vorla_test::read_file(log);
    EXPECT_TRUE(leftovers().empty());
}

// The office route to OFD: every font of LibreOffice's PDF that is installed
// is found by its PostScript name and carried in the OFD, and the OFD's text
// draws with those files when it is turned back into a PDF.
TEST_F(ExportCommands, CliOfdThroughLibreOfficeCarriesTheInstalledFonts) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    auto [frc, families] = vorla_test::run_capture("fc-list : family");
    if (families.find("Noto Serif CJK") == std::string::npos || families.find("Liberation Serif") == std::string::npos)
        GTEST_SKIP() << "Noto CJK or Liberation fonts are not installed";
    // Chinese text next to bold and italic Latin text makes the PDF use several faces, so more
    // than one font has to be carried over.
    vorla_test::create_bid(*env_, project_, "commercial",
                           "<h2>一、投标报价</h2><p>投标总价为人民币壹佰贰拾万元整（¥1,200,000.00），含税。</p>"
                           "<p><b>Warranty: 36 months</b> from acceptance; <i>response within 2 hours</i>.</p>");
    fs::path target = out_ / "lo.ofd";
    auto r = env_->cli("bid_export_ofd", args(target, {{"docType", "commercial"}}).dump(), cli_env());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    auto res = json::parse(r.out);
    EXPECT_NE(res["converter"].get<std::string>().find("LibreOffice"), std::string::npos) << r.out;
    for (const auto& note : res["dropped"]) EXPECT_EQ(note.get<std::string>().find("字体未嵌入"), std::string::npos) << note;
    // Noto CJK installed with CFF outlines cannot be subset: the OFD carries a
    // TrueType face of its kind instead, another typeface than the PDF's, and says so.
    auto [crc, cff] = vorla_test::run_capture("fc-list :fontformat=CFF family");
    // The expected number of replacement notes depends on how the font is installed on this
    // machine: one note with CFF outlines, none otherwise.
    const bool noto_cff = crc == 0 && cff.find("Noto Serif CJK") != std::string::npos;
    size_t named = 0;
    for (const auto& note : res["dropped"]) {
        const auto n = note.get<std::string>();
        if (n.rfind("OFD 转换：字体已替换：", 0) == 0 && n.find("Noto Serif CJK") != std::string::npos) ++named;
    }
    EXPECT_EQ(named, noto_cff ? 1u : 0u) << r.out;
    auto [lrc, list] = vorla_test::run_capture("unzip -Z1 " + vorla_test::shell_quote(target.string()));
    ASSERT_EQ(lrc, 0) << list;
    size_t font_files = 0;
    // Each occurrence of ".ttf" in the list of package entries counts as one font file; searching
    // on from p + 1 keeps the same match from being found twice.
    for (size_t p = list.find(".ttf"); p != std::string::npos; p = list.find(".ttf", p + 1)) ++font_files;
    EXPECT_GE(font_files, 2u) << list;  // a Chinese face and a Latin one at least

    // OFD -> PDF: every font is embedded, and none is an installed stand-in.
    int64_t id = env_->add_tender_file(target);
    fs::path back = out_ / "back.pdf";
    auto b = env_->cli("tender_ofd_to_pdf", json{{"id", id}, {"savePath", back.string()}}.dump(), cli_env());
    ASSERT_EQ(b.code, 0) << b.out << b.err;
    // The output can hold other text before the answer, so parsing starts at the last place where
    // an object opens with "pages".
    auto back_res = json::parse(b.out.substr(b.out.rfind("{\"pages\":")));
    ASSERT_FALSE(back_res["fonts"].empty()) << b.out;
    // The suffix marks a font taken from the OFD itself, so a face picked from the installed fonts
    // would fail here.
    for (const auto& f : back_res["fonts"])
        EXPECT_NE(f.get<std::string>().find("（OFD 自带）"), std::string::npos) << b.out;
    expect_fonts_embedded(back);
    auto [trc, text] = vorla_test::run_capture("pdftotext " + vorla_test::shell_quote(back.string()) + " - ");
    EXPECT_NE(text.find("投标总价"), std::string::npos) << text;
    EXPECT_NE(text.find("Warranty"), std::string::npos) << text;
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExportCommands, CliWithoutAnOfficeProgram) {
    auto bare = env_->root() / "bare-bin";
    fs::create_directories(bare);
    auto env = cli_env();
    // The empty folder is the whole PATH of the child, so no office program can be found there
    // even if one is installed. The tools called below run with the test's own PATH.
    env.push_back("PATH=" + bare.string());
    fs::path target = out_ / "builtin.pdf";
    // The target already exists with other content, so the checks on the finished PDF also show
    // that an earlier export is replaced.
    vorla_test::write_file(target, "earlier export");
    auto r = env_->cli("bid_export_pdf", args(target).dump(), env);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    auto res = json::parse(r.out);
    EXPECT_EQ(res["converter"], "内置排版");
    EXPECT_EQ(res["wordPages"], 0);
    EXPECT_TRUE(res["pagesMatch"].is_null());
    EXPECT_EQ(res["layoutNote"], kLayoutNoteText);
    // The built-in PDF passes qpdf, embeds its fonts and holds the body text.
    auto [qrc, qout] = vorla_test::run_capture("qpdf --check " + vorla_test::shell_quote(target.string()));
    EXPECT_EQ(qrc, 0) << qout;
    expect_fonts_embedded(target);
    auto [trc, text] = vorla_test::run_capture("pdftotext -q " + vorla_test::shell_quote(target.string()) + " -");
    EXPECT_EQ(trc, 0);
    EXPECT_NE(text.find("售后服务"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("七天二十四小时响应"), std::string::npos) << text.substr(0, 400);
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}

}  // namespace pdfexport_command

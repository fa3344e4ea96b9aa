// The office program's PDF kept for the next export of the same bytes: used
// again for the same .docx (the same file, byte for byte: LibreOffice stamps
// every PDF it writes with its time and an id), made anew for another .docx,
// an old or loosely permitted entry, owner-only files, and a key that follows
// what changes the PDF.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "store/pdfconv/pdf_cache.hpp"
#include "store/pdfconv/pdfconv.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace pdfexport_cache {

namespace fs = std::filesystem;
namespace pdfconv = telka_desktop_lib::store::pdfconv;

std::optional<std::string> saved_env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

class OfficePdfCache : public ::testing::Test {
protected:
    void SetUp() override {
        if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
        dir_ = vorla_test::make_temp_dir("pdf-cache");
        for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "TMPDIR"}) saved_.emplace_back(name, saved_env(name));
        ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        fs::create_directories(dir_ / "tmp");
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        pdfconv::reset_conv_services();
        for (auto [name, sections] : {std::pair<const char*, int>{"a.docx", 2}, {"b.docx", 3}}) {
            auto [rc, out] = vorla_test::run_capture(
                "/usr/bin/python3 " +
                vorla_test::shell_quote(std::string(VORLA_SOURCE_DIR) + "/tests/pdfexport/tools/make_docx.py") + " " +
                vorla_test::shell_quote((dir_ / name).string()) + " " + std::to_string(sections) + " 2>&1");
            if (rc != 0) GTEST_SKIP() << "python-docx is not available: " << out;
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // One PDF job of the real office program; the PDF's bytes.
    std::string job(const fs::path& docx, const std::string& out_name) {
        fs::path target = dir_ / out_name;
        auto r = pdfconv::run_office_job("pdf", docx, target, 300);
        EXPECT_TRUE(r.ok()) << r.error();
        if (!r.ok()) return {};
        EXPECT_GE(r->word_pages, 2);
        return vorla_test::read_file(target);
    }
    std::vector<fs::path> entries() {
        std::vector<fs::path> out;
        auto dir = pdfconv::office_pdf_cache_dir();
        std::error_code ec;
        if (dir && fs::is_directory(*dir, ec))
            for (const auto& e : fs::directory_iterator(*dir)) out.push_back(e.path());
        return out;
    }
    fs::path dir_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(OfficePdfCache, SameBytesReuseThePdfOtherBytesDoNot) {
    std::string first = job(dir_ / "a.docx", "1.pdf");
    ASSERT_EQ(first.substr(0, 5), "%PDF-");
    // Owner-only: the folder 0700, the entry 0600.
    auto dir = pdfconv::office_pdf_cache_dir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->parent_path().parent_path(), dir_ / "cache");
    struct stat st {};
    ASSERT_EQ(::stat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(entries().size(), 1u);
    ASSERT_EQ(::stat(entries()[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The same bytes under another name: that very file.
    fs::copy_file(dir_ / "a.docx", dir_ / "a-copy.docx");
    EXPECT_EQ(job(dir_ / "a-copy.docx", "2.pdf"), first);
    EXPECT_EQ(entries().size(), 1u);

    // Another .docx: a PDF of its own, kept beside the first.
    std::string other = job(dir_ / "b.docx", "3.pdf");
    EXPECT_NE(other, first);
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(OfficePdfCache, OldOrOpenEntriesAreNotUsed) {
    std::string first = job(dir_ / "a.docx", "1.pdf");
    ASSERT_EQ(entries().size(), 1u);
    struct Case {
        const char* name;
        void (*spoil)(const fs::path&);
    };
    const Case cases[] = {
        {"readable by others", [](const fs::path& p) { ::chmod(p.c_str(), 0644); }},
        {"older than its lifetime",
         [](const fs::path& p) {
             fs::last_write_time(p, fs::file_time_type::clock::now() - pdfconv::kOfficePdfLifetime -
                                        std::chrono::minutes(1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(entries().at(0));
        // A new PDF, which takes the spoilt entry's place.
        std::string again = job(dir_ / "a.docx", std::string(c.name) + ".pdf");
        EXPECT_EQ(again.substr(0, 5), "%PDF-");
        EXPECT_NE(again, first);
        ASSERT_EQ(entries().size(), 1u);
        EXPECT_EQ(vorla_test::read_file(entries()[0]), again);
        struct stat st {};
        ASSERT_EQ(::stat(entries()[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        first = again;
    }
}

TEST_F(OfficePdfCache, TheSweepRemovesOldEntriesAndKeepsTheNewestFew) {
    auto dir = pdfconv::office_pdf_cache_dir();
    ASSERT_TRUE(dir);
    job(dir_ / "a.docx", "1.pdf");  // makes the folder
    ASSERT_EQ(entries().size(), 1u);
    fs::remove(entries()[0]);
    auto now = fs::file_time_type::clock::now();
    // Five fresh entries a minute apart, one old one, an interrupted write, and a file of another kind.
    for (int i = 0; i < 5; ++i) {
        fs::path p = *dir / (std::string(64, static_cast<char>('a' + i)) + "-p2-t0.pdf");
        vorla_test::write_file(p, "%PDF-");
        fs::last_write_time(p, now - std::chrono::minutes(i));
    }
    fs::path old = *dir / (std::string(64, 'z') + "-p2-t0.pdf");
    vorla_test::write_file(old, "%PDF-");
    fs::last_write_time(old, now - pdfconv::kOfficePdfLifetime - std::chrono::minutes(1));
    fs::path tmp = *dir / ".tmp-interrupted";
    vorla_test::write_file(tmp, "%PD");
    fs::last_write_time(tmp, now - pdfconv::kOfficePdfLifetime - std::chrono::minutes(1));
    fs::path other = *dir / "notes.txt";
    vorla_test::write_file(other, "x");
    EXPECT_EQ(pdfconv::sweep_office_pdfs(), 4u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fs::exists(*dir / (std::string(64, static_cast<char>('a' + i)) + "-p2-t0.pdf")),
                  static_cast<std::size_t>(i) < pdfconv::kOfficePdfEntries)
            << i;
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(OfficePdfCache, TheKeyFollowsWhatChangesThePdf) {
    auto key = [&](const fs::path& docx, const std::string& job) {
        auto k = pdfconv::office_pdf_key(docx, job);
        EXPECT_TRUE(k);
        return k.value_or("");
    };
    std::string base = key(dir_ / "a.docx", "pdf job");
    EXPECT_EQ(base.size(), 64u);
    fs::copy_file(dir_ / "a.docx", dir_ / "same.docx");
    EXPECT_EQ(key(dir_ / "same.docx", "pdf job"), base);
    EXPECT_NE(key(dir_ / "b.docx", "pdf job"), base);
    EXPECT_NE(key(dir_ / "a.docx", "another script"), base);
    // A font folder of the user's appears, then changes.
    fs::create_directories(dir_ / "data" / "fonts");
    std::string with_fonts = key(dir_ / "a.docx", "pdf job");
    EXPECT_NE(with_fonts, base);
    fs::create_directories(dir_ / "data" / "fonts" / "noto");
    fs::last_write_time(dir_ / "data" / "fonts", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_NE(key(dir_ / "a.docx", "pdf job"), with_fonts);
    // No key for a file that cannot be read.
    EXPECT_FALSE(pdfconv::office_pdf_key(dir_ / "missing.docx", "pdf job"));
}

// Process ids of this machine whose command line mentions `needle`.
std::vector<std::string> processes_naming(const std::string& needle) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmd = vorla_test::read_file(e.path() / "cmdline");
        if (cmd.find(needle) != std::string::npos) out.push_back(pid);
    }
    return out;
}

// The office program started while an export builds its .docx: taken by the
// next PDF job, or ended when the export goes without one; either way no
// program and no work folder is left.
TEST_F(OfficePdfCache, AWarmStartIsTakenOrEndedWithNothingLeft) {
    const std::string tmp = (dir_ / "tmp").string();
    for (bool take : {false, true}) {
        SCOPED_TRACE(take ? "taken by a job" : "never taken");
        {
            pdfconv::OfficeWarmStart warm;
            for (int i = 0; i < 200 && processes_naming(tmp).size() < 2; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(processes_naming(tmp).empty());
            if (take) EXPECT_EQ(job(dir_ / "a.docx", "warm.pdf").substr(0, 5), "%PDF-");
        }
        EXPECT_TRUE(processes_naming(tmp).empty());
        EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    }
}

}  // namespace pdfexport_cache

// Legacy .doc files: the header sniff, the package check, the converter probe
// and time limit, conversion through LibreOffice, and the preview bytes.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "store/reading/doc_convert.hpp"
#include "store/reading/docx.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/legacy_doc.hpp"
#include "support/temp_home.hpp"
#include "support/word_maker.hpp"

namespace ex = telka_desktop_lib::store::extract;
namespace pc = telka_desktop_lib::store::pdfconv;
namespace job = telka_desktop_lib::store::job;

namespace legacy_doc {

namespace fs = std::filesystem;

constexpr const char* kNotWord = "不是有效的 Word 文档（.doc 文件头既不是 Word 97-2003 格式，也不是 RTF / 网页）";

// Sets an environment variable for the scope and puts the old value back.
class EnvScope {
public:
    EnvScope(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvScope() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

job::JobHandle<job::StepProgress> plain_job() {
    job::JobHandle<job::StepProgress> j;
    j.cancel = std::make_shared<std::atomic<bool>>(false);
    return j;
}

std::string doc_text(const ex::ExtractedDoc& d) {
    std::string s;
    for (const auto& p : d.pages) s += p.text;
    return s;
}

size_t leftover_dirs(const fs::path& tmp, const std::string& prefix) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(tmp)) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    }
    return n;
}

class LegacyDoc : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vorla_test::make_temp_dir("vorla-legacy");
        tmp_ = dir_ / "tmp";
        fs::create_directories(tmp_);
        tmp_scope_.emplace("TMPDIR", tmp_.string());
    }
    void TearDown() override {
        tmp_scope_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path file(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        vorla_test::write_file(p, bytes);
        return p;
    }
    fs::path dir_, tmp_;
    std::optional<EnvScope> tmp_scope_;
};

TEST_F(LegacyDoc, HeaderSniff) {
    struct Case { std::string bytes; bool ok; };
    std::string cfb = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::vector<Case> cases = {
        {cfb + "anything", true},
        {cfb.substr(0, 7), false},
        {"\xEF\xBB\xBF\n\n  {\\RTF1\\ansi}", true},
        {"\xEF\xBB\xBF\xEF\xBB\xBF<?XML version=\"1.0\"?>", true},
        {"<!DOCTYPE HTML><html></html>", true},
        {"\t<HTML><body>x</body></HTML>", true},
        {"MIME-Version: 1.0\r\n", true},
        {"<head><title>x</title></head>", false},
        {"<!DOCTYPE svg>", false},
        {" \xEF\xBB\xBF<html>", false},
        {std::string("\xFF\xFE<\0h\0t\0m\0l\0", 12), false},
        {"%PDF-1.7\n", false},
        {"", false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        fs::path p = file("c" + std::to_string(i) + ".doc", cases[i].bytes);
        auto st = pc::sniff_doc_header(p);
        EXPECT_EQ(st.ok(), cases[i].ok) << i;
        if (!cases[i].ok && !st.ok()) {
            EXPECT_EQ(st.error(), kNotWord) << i;
        }
    }
    auto missing = pc::sniff_doc_header(dir_ / "none.doc");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("打不开 .doc 文件: ", 0), 0u);
}

TEST_F(LegacyDoc, DocxPackageCheck) {
    vorla_test::write_docx(dir_ / "ok.docx", vorla_test::word_document(""));
    EXPECT_TRUE(pc::check_docx(dir_ / "ok.docx").ok());
    auto notzip = pc::check_docx(file("cfb.docx", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 more"));
    EXPECT_EQ(notzip.error(), "不是有效的 Word 文档（.docx 应当是一个 ZIP 包）");
    vorla_test::write_zip(dir_ / "case.docx", {{"Word/Document.xml", "<x/>"}});
    EXPECT_EQ(pc::check_docx(dir_ / "case.docx").error(), "不是有效的 Word 文档（缺少 word/document.xml）");
    EXPECT_EQ(pc::check_docx(dir_ / "none.docx").error().rfind("打不开要转换的 Word 文件: ", 0), 0u);
}

TEST_F(LegacyDoc, TimeLimitFromTheEnvironment) {
    struct Case { std::optional<std::string> v; uint64_t secs; };
    for (const Case& c : std::vector<Case>{{"5", 10}, {"+600", 600}, {" 90 ", 90}, {"99999", 1800}, {"-5", 180},
                                           {"abc", 180}, {"", 180}, {std::nullopt, 180},
                                           {"99999999999999999999999", 180}}) {
        EnvScope e("VORLA_PDF_TIMEOUT_SEC", c.v);
        EXPECT_EQ(pc::job_timeout_secs(), c.secs) << c.v.value_or("<unset>");
    }
}

TEST_F(LegacyDoc, ProbeResultShapes) {
    pc::ConverterCandidate word{"Word.Application", "", true, true, "16.0", "", 900};
    pc::ConverterCandidate wps{"KWPS.Application", "", true, true, "12.1", "", 800};
    auto both = pc::probe_from_candidates({word, wps});
    EXPECT_EQ(both.prog_id, "Word.Application");
    EXPECT_EQ(both.name, "Microsoft Word");
    EXPECT_EQ(both.ofd_prog_id, "KWPS.Application");
    EXPECT_TRUE(both.ofd_available);
    EXPECT_FALSE(both.builtin);

    auto only_word = pc::probe_from_candidates({word, {"KWPS.Application", "", false, false, "", "", 0}});
    EXPECT_FALSE(only_word.ofd_prog_id);
    EXPECT_TRUE(only_word.ofd_available);
    EXPECT_EQ(only_word.ofd_hint, "");

    auto only_wps = pc::probe_from_candidates({{"Word.Application", "", false, false, "", "", 0}, wps});
    EXPECT_EQ(only_wps.prog_id, "KWPS.Application");
    EXPECT_EQ(only_wps.name, "WPS 文字");
    EXPECT_EQ(only_wps.ofd_prog_id, "KWPS.Application");

    auto none = pc::probe_from_candidates({{"Word.Application", "", true, false, "", "0x80080005 Server execution failed", 5},
                                          {"KWPS.Application", "", false, false, "", "", 0},
                                          {"soffice", "", false, false, "", "", 0}});
    EXPECT_FALSE(none.available);
    EXPECT_TRUE(none.builtin);
    EXPECT_FALSE(none.ofd_available);
    std::string last = none.hint.substr(none.hint.rfind('\n') + 1);
    EXPECT_EQ(last, "检测明细：Microsoft Word（Word.Application：0x80080005）；WPS 文字（KWPS.Application：未安装）；"
                    "LibreOffice（soffice：未安装）");
    EXPECT_EQ(std::count(none.hint.begin(), none.hint.end(), '\n'), 2);
    EXPECT_NE(none.ofd_hint.find("OFD 将由本软件内置排版生成"), std::string::npos);
    // What serves on this platform is named and advised, in both hints.
    EXPECT_EQ(none.hint.rfind("本机没有可用的 LibreOffice：PDF 将由本软件内置排版生成", 0), 0u) << none.hint;
    for (const auto& h : {none.hint, none.ofd_hint}) {
        EXPECT_NE(h.find("请安装 LibreOffice（含 Writer 组件"), std::string::npos) << h;
        EXPECT_EQ(h.find("请安装 Microsoft Word"), std::string::npos) << h;
        EXPECT_EQ(h.find("WPS Office"), std::string::npos) << h;
    }

    auto failed = pc::probe_failure("boom");
    EXPECT_EQ(failed.hint, "无法检测本机的 LibreOffice：boom");
    EXPECT_EQ(failed.ofd_hint, failed.hint);
    EXPECT_TRUE(failed.builtin);
}

TEST_F(LegacyDoc, TimeLimitKillsTheWholeProcessGroup) {
    fs::path work = dir_ / "work";
    fs::create_directories(work);
    fs::path pidfile = dir_ / "child.pid";
    auto t0 = std::chrono::steady_clock::now();
    auto st = pc::run_process({"sh", "-c", "sleep 60 & echo $! > '" + pidfile.string() + "'; wait"}, {}, work, 1, "转换");
    auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().rfind("转换超时（转换，已等待 1 秒）。已终止转换进程", 0), 0u) << st.error();
    EXPECT_LT(took, std::chrono::seconds(10));
    std::string pid_text = vorla_test::read_file(pidfile);
    ASSERT_FALSE(pid_text.empty());
    pid_t grandchild = static_cast<pid_t>(std::stol(pid_text));
    // The background sleep was in the group: it is gone (or a zombie reaped by init shortly).
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i) {
        std::string stat = vorla_test::read_file("/proc/" + std::to_string(grandchild) + "/stat");
        gone = stat.empty() || stat.find(") Z") != std::string::npos;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(gone);
    auto missing = pc::run_process({"no-such-program-vorla"}, {}, work, 5, "检测");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("无法启动 no-such-program-vorla（检测）：", 0), 0u) << missing.error();
}

TEST_F(LegacyDoc, PdfNamedDocIsRefusedBeforeAnyConverter) {
    fs::path p = file("招标.doc", "%PDF-1.4\n1 0 obj<<>>endobj\n");
    auto r = ex::extract_document(p);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kNotWord);
    EXPECT_EQ(leftover_dirs(tmp_, "vorla-"), 0u);
    auto v = ex::docx_bytes_for_view(p);
    EXPECT_EQ(v.error(), kNotWord);
}

TEST_F(LegacyDoc, DocxNamedDocReadsWithoutConverter) {
    fs::path empty_bin = dir_ / "bin";
    fs::create_directories(empty_bin);
    EnvScope path("PATH", empty_bin.string());
    pc::probe_converters(true);
    vorla_test::write_docx(dir_ / "招标文件.doc", vorla_test::word_document("<w:p><w:r><w:t>伪装的新格式</w:t></w:r></w:p>"));
    auto r = ex::extract_document(dir_ / "招标文件.doc");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().kind, "docx");
    EXPECT_EQ(doc_text(r.value()), "伪装的新格式\n");
    auto bytes = ex::docx_bytes_for_view(dir_ / "招标文件.doc");
    ASSERT_TRUE(bytes.ok());
    std::string raw = vorla_test::read_file(dir_ / "招标文件.doc");
    EXPECT_EQ(std::string(bytes.value().begin(), bytes.value().end()), raw);
}

TEST_F(LegacyDoc, PreviewBytesByExtension) {
    vorla_test::write_docx(dir_ / "标书.DOCX", vorla_test::word_document(""));
    auto ok = ex::docx_bytes_for_view(dir_ / "标书.DOCX");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().size(), fs::file_size(dir_ / "标书.DOCX"));
    EXPECT_EQ(ex::docx_bytes_for_view(file("a.pdf", "%PDF")).error(), "这份文件不是 Word 格式");
    EXPECT_EQ(ex::docx_bytes_for_view(file(".doc", "x")).error(), "这份文件不是 Word 格式");
    EXPECT_EQ(ex::docx_bytes_for_view(dir_ / "gone.docx").error().rfind("读取招标文件信息失败: ", 0), 0u);
}

TEST_F(LegacyDoc, RealDocThroughLibreOfficeAndWithoutIt) {
    vorla_test::write_file(dir_ / "src.fodt", vorla_test::flat_odt("<text:h text:outline-level=\"1\">投标须知</text:h>"
                                                                 "<text:p>旧版文档正文</text:p>"));
    fs::path doc = vorla_test::soffice_convert(dir_ / "src.fodt", "doc:MS Word 97", dir_ / "out");
    if (doc.empty()) GTEST_SKIP() << "LibreOffice not available";
    ASSERT_TRUE(pc::sniff_doc_header(doc).ok());

    auto probe = pc::probe_converters(true);
    ASSERT_TRUE(probe.available) << probe.hint;
    EXPECT_EQ(probe.name, "LibreOffice");
    ASSERT_EQ(probe.candidates.size(), 1u);
    EXPECT_FALSE(probe.candidates[0].version.empty());

    std::vector<job::StepProgress> events;
    auto j = plain_job();
    j.progress = std::make_shared<std::function<void(job::StepProgress)>>([&](job::StepProgress e) { events.push_back(e); });
    auto r = ex::read_legacy_doc(doc, j);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().kind, "docx");
    std::string t = doc_text(r.value());
    EXPECT_NE(t.find("# 投标须知\n"), std::string::npos) << t;
    EXPECT_NE(t.find("旧版文档正文"), std::string::npos) << t;
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].percent, 2u);
    EXPECT_EQ(events[0].message, "正在用本机 LibreOffice 转换旧版 .doc…");
    EXPECT_EQ(leftover_dirs(tmp_, "vorla-"), 0u);

    auto view = ex::docx_bytes_for_view(doc);
    ASSERT_TRUE(view.ok()) << view.error();
    EXPECT_EQ(std::string(view.value().begin(), view.value().begin() + 2), "PK");

    {
        fs::path empty_bin = dir_ / "nobin";
        fs::create_directories(empty_bin);
        EnvScope path("PATH", empty_bin.string());
        auto none = pc::probe_converters(true);
        EXPECT_FALSE(none.available);
        auto refused = ex::read_legacy_doc(doc, plain_job());
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().rfind("旧版 .doc 需要本机 LibreOffice 转换后才能读取（本机没有可用的 LibreOffice：", 0), 0u)
            << refused.error();
        EXPECT_NE(refused.error().find("。也可以先在 Word / WPS 里另存为 .docx 再上传"), std::string::npos);
        auto shown = ex::docx_bytes_for_view(doc);
        ASSERT_FALSE(shown.ok());
        EXPECT_EQ(shown.error().rfind("旧版 .doc 需要本机 LibreOffice 转换后才能显示（", 0), 0u);
        EXPECT_EQ(leftover_dirs(tmp_, "vorla-doc-"), 0u);
        EXPECT_EQ(leftover_dirs(tmp_, "vorla-"), 0u);
    }
    pc::probe_converters(true);
}

TEST_F(LegacyDoc, CancelledBeforeStart) {
    auto j = plain_job();
    j.cancel->store(true);
    auto r = ex::read_legacy_doc(file("x.doc", "{\\rtf1 x}"), j);
    EXPECT_EQ(r.error(), "__VORLA_JOB_CANCELLED__");
}

}  // namespace legacy_doc

// First `tender_extract_text` of a tender whose CJK text uses embedded TrueType
// (CID) subsets, as Word and WPS write them (LibreOffice with WenQuanYi Zen Hei
// makes one), at 60, 300 and 2,000 pages: a fresh `vorla-cli` process per call,
// beside `pdftotext -layout` and `mutool draw -F txt` on the same file in the
// same run. Prints wall seconds and peak resident memory of each, and our time
// divided by pdftotext's (goal: at most 1.0, memory flat in the page count).
//
//   build/pdf_cid_bench [pages…]      (default 60 300 2000)
//   PDF_CID_BENCH_KEEP=dir keeps the generated PDFs there for profiling.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

namespace fs = std::filesystem;

namespace {

std::string cell(const std::string& t) {
    return "<table:table-cell table:style-name=\"Cell\"><text:p>" + t + "</text:p></table:table-cell>";
}

// A tender of `pages` pages of body text with a running header, a page-number
// footer and a ruled table on every tenth page, all set in WenQuanYi Zen Hei.
std::string tender_fodt(int pages) {
    std::string s = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="WenQuanYi Zen Hei" svg:font-family="'WenQuanYi Zen Hei'"/></office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name="WenQuanYi Zen Hei" style:font-name-asian="WenQuanYi Zen Hei" fo:font-size="11pt" style:font-size-asian="11pt" fo:language="zh" fo:country="CN"/></style:default-style>
</office:styles>
<office:automatic-styles>
<style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="15cm" table:align="left"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
<style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style><style:header-footer-properties fo:min-height="0.8cm" fo:margin-bottom="0.8cm"/></style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0.8cm" fo:margin-top="0.8cm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="PL"><style:header><text:p>某某市政道路工程施工招标文件</text:p></style:header><style:footer><text:p>第 <text:page-number text:select-page="current">1</text:page-number> 页</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>
)";
    for (int p = 1; p <= pages; ++p) {
        s += std::string("<text:p") + (p > 1 ? " text:style-name=\"PB\"" : "") + ">第" + std::to_string(p) + "节 投标人须知</text:p>\n";
        int paras = p % 10 == 5 ? 12 : 18;
        for (int k = 1; k <= paras; ++k) {
            s += "<text:p>第" + std::to_string(k) + "条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求和项目经理资格均应满足第" +
                 std::to_string(p) + "节的规定 ABC-" + std::to_string(k * 7) + "。</text:p>\n";
        }
        if (p % 10 == 5) {
            s += "<table:table table:name=\"T" + std::to_string(p) + "\" table:style-name=\"Tbl\"><table:table-column table:number-columns-repeated=\"3\"/>";
            s += "<table:table-row>" + cell("序号") + cell("材料名称") + cell("数量") + "</table:table-row>";
            s += "<table:table-row>" + cell("1") + cell("普通硅酸盐水泥") + cell("200吨") + "</table:table-row>";
            s += "<table:table-row>" + cell("2") + cell("热轧带肋钢筋") + cell("35吨") + "</table:table-row></table:table>\n";
        }
    }
    s += "</office:text></office:body></office:document>\n";
    return s;
}

struct Run {
    double secs = 0;
    long peak_kib = 0;
    int code = -1;
};

// Runs argv with extra environment; wall time and the child's peak resident memory.
Run timed(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Run r;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        std::vector<char*> av;
        for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        ::execvp(av[0], av.data());
        _exit(127);
    }
    int st = 0;
    struct rusage ru {};
    ::wait4(pid, &st, 0, &ru);
    r.secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peak_kib = ru.ru_maxrss;
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {60, 300, 2000};
    int most = 0;
    for (int n : sizes) most = std::max(most, n);

    fs::path exe = fs::read_symlink("/proc/self/exe");
    fs::path cli = exe.parent_path() / "vorla-cli";
    vorla_test::CommandEnv env;
    fs::path dir = env.root();
    vorla_test::write_file(dir / "cid.fodt", tender_fodt(most));
    int st = 0;
    vorla_test::run_cmd("soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                            " --headless --convert-to pdf --outdir " + dir.string() + " " + (dir / "cid.fodt").string() +
                            " >/dev/null 2>&1",
                        &st);
    fs::path full = dir / "cid.pdf";
    if (st != 0 || !fs::exists(full)) {
        std::fprintf(stderr, "LibreOffice could not write the PDF (libreoffice-writer-nogui, fonts-wqy-zenhei)\n");
        return 1;
    }
    std::string fonts = vorla_test::run_cmd("pdffonts -l 3 " + full.string() + " 2>/dev/null");
    std::printf("fonts of the generated tender (first pages):\n%s\n", fonts.c_str());
    std::string pages_out = vorla_test::run_cmd("qpdf --show-npages " + full.string());
    std::printf("generated %s pages\n", pages_out.c_str());

    auto home = vorla_test::home_env(env.home());
    std::printf("%6s %-26s %9s %10s %8s\n", "pages", "reader", "seconds", "peak MiB", "ratio");
    for (int n : sizes) {
        fs::path pdf = dir / ("cid" + std::to_string(n) + ".pdf");
        vorla_test::run_cmd("qpdf --empty --pages " + full.string() + " 1-" + std::to_string(n) + " -- " + pdf.string(), &st);
        std::vector<std::pair<std::string, std::vector<std::string>>> modes = {
            {"vorla (workers auto)", {}}, {"vorla (in-process)", {"VORLA_PDF_WORKERS=0"}}};
        Run pt = timed({"pdftotext", "-layout", pdf.string(), "/dev/null"}, {});
        Run mu = timed({"mutool", "draw", "-F", "txt", "-o", "/dev/null", pdf.string()}, {});
        for (auto& [name, extra] : modes) {
            int64_t id = env.add_tender_file(pdf);  // a fresh row: the first call extracts
            auto e = home;
            e.insert(e.end(), extra.begin(), extra.end());
            Run ours = timed({cli.string(), "tender_extract_text", "{\"fileId\":" + std::to_string(id) + "}"}, e);
            std::printf("%6d %-26s %9.3f %10.1f %8.2f%s\n", n, name.c_str(), ours.secs, ours.peak_kib / 1024.0,
                        pt.secs > 0 ? ours.secs / pt.secs : 0.0, ours.code == 0 ? "" : "  (failed)");
        }
        std::printf("%6d %-26s %9.3f %10.1f %8.2f\n", n, "pdftotext -layout", pt.secs, pt.peak_kib / 1024.0, 1.0);
        std::printf("%6d %-26s %9.3f %10.1f %8.2f%s\n", n, "mutool draw -F txt", mu.secs, mu.peak_kib / 1024.0,
                    pt.secs > 0 ? mu.secs / pt.secs : 0.0, mu.code == 0 ? "" : "  (failed)");
    }
    if (const char* keep = std::getenv("PDF_CID_BENCH_KEEP"); keep && *keep) {
        fs::create_directories(keep);
        for (int n : sizes) fs::copy_file(dir / ("cid" + std::to_string(n) + ".pdf"), fs::path(keep) / ("cid" + std::to_string(n) + ".pdf"),
                                          fs::copy_options::overwrite_existing);
    }
    return 0;
}
